// Small helpers shared by the fuzz targets.
#ifndef KOLA_FUZZ_FUZZ_SUPPORT_H_
#define KOLA_FUZZ_FUZZ_SUPPORT_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// Takes bytes from the front of the input; zeros once it is used up.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return size_ > 0 ? (--size_, *data_++) : 0; }
  int pick(int n) { return byte() % n; }
  double real() {  // a value of any sign and magnitude, seldom odd
    const int kind = pick(8);
    const double mantissa = (byte() * 256 + byte()) / 65536.0;
    switch (kind) {
      case 0: return 0.0;
      case 1: return -mantissa;
      case 2: return mantissa * std::pow(10.0, pick(9) - 4);
      case 3: return -mantissa * std::pow(10.0, pick(9) - 4);
      default: return mantissa * std::pow(10.0, pick(5) - 2);
    }
  }
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(data_), size_);
    size_ = 0;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Text that must never reach a report, screen or file.
inline bool has_nan_or_inf(std::string_view text) {
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    char a = text[i] | 0x20, b = text[i + 1] | 0x20, c = text[i + 2] | 0x20;
    if ((a == 'n' && b == 'a' && c == 'n') || (a == 'i' && b == 'n' && c == 'f'))
      return true;
  }
  return false;
}

// Stops the target, showing the text, when it holds NaN or Inf.
inline void require_no_nan_or_inf(const char* what, const std::string& text) {
  if (!has_nan_or_inf(text)) return;
  std::fprintf(stderr, "NaN or Inf in %s:\n%s\n", what, text.c_str());
  std::abort();
}

// Runs the target in a scratch folder of its own.
inline void enter_scratch_folder() {
  static bool done = false;
  if (done) return;
  char templ[] = "/tmp/kola-fuzz.XXXXXX";
  if (mkdtemp(templ) == nullptr || chdir(templ) != 0) std::abort();
  done = true;
}

}  // namespace fuzz

#endif  // KOLA_FUZZ_FUZZ_SUPPORT_H_
