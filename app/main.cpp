// kola: analysis of soil hydraulic properties.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "batch/version.h"
#include "driver/run.h"
#include "frontend/dos_screen.h"
#include "frontend/frontend.h"
#include "textio/channels.h"
#include "textio/console_text.h"
#include "textio/errors.h"
#include "textio/file_identity.h"
#include "textio/printer.h"
#include "textio/temporary_files.h"
#include "textio/terminal.h"
#include "textio/units.h"

namespace {

// The message may quote KOLA.CTL; standard error is the terminal too.
void say_on_standard_error(const std::string& message) {
  std::fputs(textio::shown_on_console(message).c_str(), stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

constexpr const char* kUsage =
    "Usage: kola [FILE ...]\n"
    "Analysis of soil hydraulic properties: fits retention and conductivity\n"
    "or diffusivity models to measured data. kola is a console program\n"
    "driven by KOLA.CTL in the working folder; without one it asks for\n"
    "every setting and writes it. The FILE arguments name the files of\n"
    "report units written before they were connected.\n"
    "\n"
    "  kola --help     this text\n"
    "  kola --version  the version\n"
    "\n"
    "For scripts and many samples, see kolafit --help.\n";

// A temporary file that a save killed half-way left beside KOLA.CTL (beside
// the file it leads to, when it is a link).
void remove_stale_control_file_temporaries() {
  const std::string control(textio::kControlFileName);
  std::string file;
  if (textio::file_behind_link(control, file) != 0) file = control;
  textio::remove_stale_temporaries(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a report file must never become the screen.
  textio::open_closed_standard_streams();
  // Alone on the command line, --help and --version answer and end; any
  // other argument is a file name, as it always was.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::fputs(("kola " + std::string(batch::kVersion) + "\n").c_str(), stdout);
    return 0;
  }
  remove_stale_control_file_temporaries();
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
