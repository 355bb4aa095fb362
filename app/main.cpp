// kola: analysis of soil hydraulic properties.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "driver/run.h"
#include "frontend/dos_screen.h"
#include "frontend/frontend.h"
#include "textio/channels.h"
#include "textio/errors.h"
#include "textio/printer.h"
#include "textio/terminal.h"
#include "textio/units.h"

namespace {

void say_on_standard_error(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // A file that outgrows the size limit is a write error the run reports,
  // not a signal that ends the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  textio::StdioTerminal terminal;
  textio::Console console(terminal);
  frontend::SystemInterpreter interpreter;
  frontend::Devices front{console, interpreter};
  // The arguments name the files of report units written before they were
  // connected.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  textio::Units units(console, std::move(arguments),
                      textio::printer_command_from_environment());
  try {
    driver::run_program(front, units);
  } catch (const textio::ProgramEnd& end) {
    return end.exit_code();
  } catch (const textio::FatalInput& fatal) {
    console.end_open_line();
    say_on_standard_error(fatal.what());
    return fatal.exit_code();
  } catch (const std::exception& failure) {
    // Not expected; still a message rather than an abort.
    console.end_open_line();
    say_on_standard_error(std::string("kola: stopped: ") + failure.what());
    return 3;
  }
}
