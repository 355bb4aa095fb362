// Test doubles for the keyboard and screen. Header only, for every folder's
// tests.
#ifndef KOLA_TEXTIO_TESTING_H_
#define KOLA_TEXTIO_TESTING_H_

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/channels.h"

namespace textio {

// A keyboard that types the given lines in order, then reports the end of
// input; a screen that records every byte written, in order.
class ScriptedTerminal final : public Terminal {
 public:
  ScriptedTerminal() = default;
  explicit ScriptedTerminal(std::vector<std::string> lines)
      : script_(lines.begin(), lines.end()) {}

  void write(std::string_view bytes) override { output_.append(bytes); }
  std::optional<std::string> read_line() override {
    ++reads_;
    if (script_.empty()) return std::nullopt;
    std::string line = std::move(script_.front());
    script_.pop_front();
    return line;
  }

  // Every byte written so far.
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }
  // Lines still to be typed, and reads asked for (those past the end too).
  std::size_t remaining() const { return script_.size(); }
  std::size_t reads() const { return reads_; }
  void type(std::string line) { script_.push_back(std::move(line)); }

 private:
  std::deque<std::string> script_;
  std::string output_;
  std::size_t reads_ = 0;
};

// A console on a scripted terminal.
struct ScriptedConsole {
  explicit ScriptedConsole(std::vector<std::string> lines = {})
      : terminal(std::move(lines)) {}
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;
  const std::string& output() const { return terminal.output(); }

  ScriptedTerminal terminal;
  Console console{terminal};
};

// A fresh temporary folder that is the working folder while the object
// lives, so tests never write the repository. Removed with its files.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kola-test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
inline std::string file_bytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes to a file, replacing it.
inline void write_file_bytes(const std::filesystem::path& name,
                             std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace textio

#endif  // KOLA_TEXTIO_TESTING_H_
