#include "textio/terminal.h"

#include <cstdio>
#include <iostream>

namespace textio {

void StdioTerminal::write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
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
