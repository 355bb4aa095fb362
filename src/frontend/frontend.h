// The interactive front end: the menu, the creation dialogue, the listing
// and editing screens, and the command screen.
#ifndef KOLA_FRONTEND_FRONTEND_H_
#define KOLA_FRONTEND_FRONTEND_H_

#include <string>

#include "frontend/run_settings.h"
#include "textio/channels.h"

namespace frontend {

// Runs one command line through the command interpreter and waits for it.
class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  virtual void run(const std::string& command_line) = 0;
};

// What the front end touches outside itself. Files are named relative to the
// working folder.
struct Devices {
  textio::Console& console;
  CommandInterpreter& interpreter;
};

// Returns when the user chooses to run the analysis. The quit options end the
// program by throwing textio::ProgramEnd after the stop text; end of keyboard
// input throws textio::FatalInput (exit code 1). IFIRST is 0 at program
// start; the menu sets it to 1, after which creation, reading and listing are
// skipped.
void FRONTEND(Devices& devices, RunSettings& settings, int& IFIRST);

}  // namespace frontend

#endif  // KOLA_FRONTEND_FRONTEND_H_
