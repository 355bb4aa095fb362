// Helpers for the front-end tests: screen lines built from record columns,
// the fixed texts every screen shares, and a scratch working folder.
#ifndef KOLA_FRONTEND_DIALOGUE_TESTING_H_
#define KOLA_FRONTEND_DIALOGUE_TESTING_H_


#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/frontend.h"
#include "textio/testing.h"
#include "textio/testing.h"

namespace frontend::testing {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kClear = "\x1b[2J";

// A record with each text placed from its record column (1-based, column 1
// being the carriage control), as the screen shows it: without column 1.
inline std::string row(
    std::initializer_list<std::pair<int, std::string_view>> pieces) {
  std::string record;
  for (const auto& [column, text] : pieces) {
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (record.size() < at + text.size()) record.resize(at + text.size(), ' ');
    record.replace(at, text.size(), text);
  }
  return record.empty() ? record : record.substr(1);
}

// A text padded with blanks to `width`.
inline std::string pad(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

// Screen lines joined by CR LF, without a line end after the last.
inline std::string lines(std::initializer_list<std::string_view> screen) {
  std::string out;
  bool first = true;
  for (std::string_view line : screen) {
    if (!first) out += kCrLf;
    out += line;
    first = false;
  }
  return out;
}

// The options menu as drawn after the clear-screen sequence, up to its
// prompt, which is left open for the answer.
inline std::string menu_screen() {
  // clang-format off
  return std::string(kClear) + lines({
      "**********************************************************************",
      "*                                                                    *",
      "*                      LIST OF PROGRAM OPTIONS                       *",
      "*                                                                    *",
      "**********************************************************************",
      "",
      "     1:  EDIT CONTROL FILE",
      "     2:  RUN PROGRAM, OPTION TO PRINT OUTPUT FILE",
      "     3:  UPDATE FILE AND QUIT TO DOS",
      "     4:  QUIT TO DOS WITHOUT UPDATE",
      "     5:  VIEW FILE ON SCREEN OR PERFORM DOS COMMAND",
      "",
      "   ENTER SELECTION (1 - 5): ",
  });
  // clang-format on
}

// What ENDRUN writes after a keyboard read.
inline std::string stop_text() {
  return std::string(kClear) + std::string(kCrLf) +
         "Stop - Program terminated." + std::string(kCrLf);
}

// "(/,29X,'HIT RETURN TO CONTINUE')" and the line end before its read, when
// the line before it is still open.
inline std::string hit_return_after_open_line() {
  return std::string(kCrLf) + std::string(kCrLf) + std::string(28, ' ') +
         "HIT RETURN TO CONTINUE" + std::string(kCrLf);
}
// The same after a prompt continued by \ or on a fresh line: the empty
// record adds no line of its own.
inline std::string hit_return_after_continued_line() {
  return std::string(kCrLf) + std::string(28, ' ') + "HIT RETURN TO CONTINUE" +
         std::string(kCrLf);
}

// A scratch working folder for the duration of a test.
using textio::ScratchFolder;

inline void write_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A terminal that echoes each typed line with its line end, as a real
// terminal shows it, so the screen can be compared with a screen example.
class EchoingTerminal final : public textio::Terminal {
 public:
  explicit EchoingTerminal(std::vector<std::string> lines)
      : keyboard_(std::move(lines)) {}
  void write(std::string_view bytes) override { keyboard_.write(bytes); }
  std::optional<std::string> read_line() override {
    std::optional<std::string> line = keyboard_.read_line();
    if (line) keyboard_.write(*line + "\r\n");
    return line;
  }
  const std::string& output() const { return keyboard_.output(); }
  std::size_t remaining() const { return keyboard_.remaining(); }

 private:
  textio::ScriptedTerminal keyboard_;
};

// Records the command lines it is given instead of running them.
class RecordingInterpreter final : public CommandInterpreter {
 public:
  void run(const std::string& command_line) override {
    lines.push_back(command_line);
  }
  std::vector<std::string> lines;
};

}  // namespace frontend::testing

#endif  // KOLA_FRONTEND_DIALOGUE_TESTING_H_
