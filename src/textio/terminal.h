// The real keyboard and screen: standard input and standard output.
#ifndef KOLA_TEXTIO_TERMINAL_H_
#define KOLA_TEXTIO_TERMINAL_H_

#include <optional>
#include <string>
#include <string_view>

#include "textio/channels.h"

namespace textio {

class StdioTerminal final : public Terminal {
 public:
  // Written through and flushed at once, so a prompt is on the screen before
  // the keyboard is read.
  void write(std::string_view bytes) override;
  // One line of standard input without its line end (LF, or CR LF);
  // nullopt at the end of input.
  std::optional<std::string> read_line() override;
};

}  // namespace textio

#endif  // KOLA_TEXTIO_TERMINAL_H_
