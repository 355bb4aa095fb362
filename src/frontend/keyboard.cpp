/*
 * Turns the end of keyboard input into one fatal exception, so callers of keyboard_line always get
 * a line.
 */
#include "frontend/keyboard.h"

#include <optional>

#include "textio/errors.h"

namespace frontend {

void keyboard_input_ended(std::string_view where) {
  throw textio::FatalInput(
      "kola: the keyboard input ended at " + std::string(where),
      textio::FatalInput::kInputEnded);
}

std::string keyboard_line(textio::Console& console, std::string_view where) {
  std::optional<std::string> line = console.next_line();
  if (!line) keyboard_input_ended(where);
  return std::move(*line);
}

bool holds_carriage_return(std::string_view text) {
  // A line feed counts as well; an empty text gives false.
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace frontend
