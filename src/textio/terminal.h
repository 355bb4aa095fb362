// The real keyboard and screen: standard input and standard output.
#ifndef KOLA_TEXTIO_TERMINAL_H_
#define KOLA_TEXTIO_TERMINAL_H_

#include <optional>
#include <string>
#include <string_view>

#include "textio/channels.h"

namespace textio {

// On a terminal the clear-screen sequence ESC [ 2J is followed by ESC [ H:
// a terminal clears without moving the cursor, where the console the screens
// were drawn for also puts it in the top left corner. Through a pipe the
// program's bytes go out as they are.
std::string with_cursor_home(std::string_view bytes);

class StdioTerminal final : public Terminal {
 public:
  StdioTerminal();  // homes the cursor after a clear when stdout is a tty
  explicit StdioTerminal(bool home_after_clear)
      : home_after_clear_(home_after_clear) {}

  // Written through and flushed at once, so a prompt is on the screen before
  // the keyboard is read.
  void write(std::string_view bytes) override;
  // One line of standard input without its line end (LF, CR, or CR LF);
  // nullopt at the end of input.
  std::optional<std::string> read_line() override;

 private:
  bool home_after_clear_;
  bool after_cr_ = false;  // the last line ended at CR: a LF next is its pair
};

}  // namespace textio

#endif  // KOLA_TEXTIO_TERMINAL_H_
