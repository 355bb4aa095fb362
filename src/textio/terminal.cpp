#include "textio/terminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace textio {

namespace {
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
}  // namespace

std::string with_cursor_home(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + kCursorHome.size());
  for (std::size_t at = 0;;) {
    const std::size_t clear = bytes.find(kClearScreen, at);
    if (clear == std::string_view::npos) {
      out.append(bytes.substr(at));
      return out;
    }
    out.append(bytes.substr(at, clear + kClearScreen.size() - at));
    out.append(kCursorHome);
    at = clear + kClearScreen.size();
  }
}

StdioTerminal::StdioTerminal() : home_after_clear_(isatty(STDOUT_FILENO) == 1) {}

void StdioTerminal::write(std::string_view bytes) {
  if (home_after_clear_ && bytes.find(kClearScreen) != std::string_view::npos) {
    const std::string homed = with_cursor_home(bytes);
    std::fwrite(homed.data(), 1, homed.size(), stdout);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  std::fflush(stdout);
}

std::optional<std::string> StdioTerminal::read_line() {
  std::string line;
  if (!std::getline(std::cin, line)) {
    // A last line without its line end still counts.
    if (line.empty()) return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace textio
