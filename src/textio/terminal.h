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
  // nullopt at the end of input. A line longer than kLongestLine is taken
  // as the end of input too, and so is everything after it: a keyboard
  // never sends that much, and memory must not grow without bound.
  std::optional<std::string> read_line() override;

 private:
  bool home_after_clear_;
  bool after_cr_ = false;  // the last line ended at CR: a LF next is its pair
  bool ended_ = false;
};

// Opens /dev/null onto each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later becomes its keyboard or its screen.
// Called first thing in main.
void open_closed_standard_streams();

// The file status flags (O_NONBLOCK, O_APPEND, ...) of standard input,
// output and error when the object was made, put back when it goes: a
// command that leaves the keyboard non-blocking would make the next read
// look like the end of input.
class StandardStreamFlags {
 public:
  StandardStreamFlags();
  ~StandardStreamFlags();
  StandardStreamFlags(const StandardStreamFlags&) = delete;
  StandardStreamFlags& operator=(const StandardStreamFlags&) = delete;

 private:
  int flags_[3];  // -1: not open
};

}  // namespace textio

#endif  // KOLA_TEXTIO_TERMINAL_H_
