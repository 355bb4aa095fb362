// DOSSCREEN: the screen of menu option 5, its command pause, and the command
// interpreter of this platform.
#ifndef KOLA_FRONTEND_DOS_SCREEN_H_
#define KOLA_FRONTEND_DOS_SCREEN_H_

#include <cstddef>
#include <string>

#include "frontend/frontend.h"
#include "textio/channels.h"

namespace frontend {

// The longest command line that is run; a longer one is refused whole.
inline constexpr std::size_t kMaxCommandLine = 128;

// The interpreter named by COMSPEC, started as `$COMSPEC /c <line>`, when
// COMSPEC is set and can be run; otherwise /bin/sh -c <line>. The line is
// one argument, unchanged. Waits for the command; its exit status is
// ignored. Standard output is flushed first; the terminal settings and the
// file status flags of the standard streams are restored afterwards.
class SystemInterpreter final : public CommandInterpreter {
 public:
  void run(const std::string& command_line) override;
};

// Writes the prompt on a line of its own, reads one command line and hands
// it, without trailing blanks and tabs, to the interpreter when it is two
// characters or longer. A line longer than kMaxCommandLine is not run; the
// user is told; so is one holding a NUL character, which would reach the
// interpreter cut. Afterwards the output line counts as open.
void command_pause(textio::Console& console, CommandInterpreter& interpreter);

// The screen with the four file names, one command, the pause, and the
// question whether to go on; repeats while the answer is Y or y.
void DOSSCREEN(textio::Console& console, CommandInterpreter& interpreter,
               const std::string& INFILE, const std::string& OUTFILE,
               const std::string& RETFILE, const std::string& CONFILE);

}  // namespace frontend

#endif  // KOLA_FRONTEND_DOS_SCREEN_H_
