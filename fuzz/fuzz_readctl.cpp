// READCTL on arbitrary bytes: it either stops with a run-time error report or
// gives settings that a run can use, which WRITECTL writes back (or refuses)
// so that they read back to the same file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/control_file.h"
#include "fuzz_support.h"
#include "textio/errors.h"

namespace {
void put_file(const char* name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_scratch_folder();
  put_file("IN.CTL", data, size);
  frontend::RunSettings s;
  try {
    s = frontend::READCTL("IN.CTL");
  } catch (const textio::FatalInput& e) {
    if (e.exit_code() != textio::FatalInput::kBadInput) std::abort();
    return 0;
  }
  for (int k = 1; k <= 7; ++k) {
    if (s.params.flag(k) != 0 && s.params.flag(k) != 1) std::abort();
    if (!std::isfinite(s.params.value(k))) std::abort();
  }
  if (s.METHOD < 1 || s.METHOD > 6 || s.MFIT < 0 || s.MFIT > 3 || s.NPTS < 3 ||
      !std::isfinite(s.W1))
    std::abort();

  if (frontend::WRITECTL(s, "A.CTL")) return 0;  // refused: nothing to compare
  frontend::RunSettings again = frontend::READCTL("A.CTL");
  if (frontend::WRITECTL(again, "B.CTL")) std::abort();
  const std::string a = file_text("A.CTL");
  if (a != file_text("B.CTL")) std::abort();
  return 0;
}
