#include "frontend/dos_screen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "frontend/keyboard.h"
#include "textio/console_helpers.h"
#include "textio/layout.h"
#include "textio/terminal.h"

extern char** environ;

namespace frontend {
namespace {

constexpr textio::Layout kBox{
    "(70('*'),/,1X,'*',68X,'*',/,1X,'*',T32,'DOS COMMANDS',T71,'*',/,1X,'*',"
    "68X,'*',/,1X,70('*'),/)"};
constexpr textio::Layout kFileNames{
    "(6X,5('-'),'FILE NAMES',5('-'),/,T8,'OBSERVED DATA',T46,': ',A12,/,T8,"
    "'OUTPUT',T46,': ',A12,/,T8,'CONTROL FILE',T46,': KOLA.CTL')"};
constexpr textio::Layout kPlotNames{
    "(1X,T8,'PLOT FILE FOR RETENTION CURVE',T46,': ',A12,/,T8,'PLOT FILE FOR "
    "CONDUCTIVITY/DIFFUSIVITY: ',A12,/)"};
constexpr textio::Layout kInstructions{
    "(/,7X,'WRITE THE ABOVE OR ANY OTHER FILE TO THE SCREEN BY TYPING THE "
    "COMMAND',/,/,17X,'\"VIEW filename\"',/,/,7X,'TYPE ANY DOS COMMAND "
    "(EXCEPT FOR PRINT)',/,/,7X,'TO PRINT THE OUTPUT FILE,',' HIT RETURN "
    "TWICE, TYPE ','\"N\"',', AND SELECT OPTION 2',/)"};
constexpr textio::Layout kMore{
    "(1X,T8,'DO YOU WISH TO VIEW MORE FILES OR PERFORM OTHER DOS COMMANDS? "
    "(Y/N): ',\\)"};
constexpr textio::Layout kTooLong{
    "(1X,'COMMAND LINE LONGER THAN 128 CHARACTERS, NOT RUN')"};
constexpr textio::Layout kHoldsNul{
    "(1X,'COMMAND LINE HOLDS A NUL CHARACTER, NOT RUN')"};

constexpr std::string_view kPrompt = "      ENTER A COMMAND:  \r\n";

// Starts the program with the arguments and waits for it. False when it
// could not be started at all.
bool spawn_and_wait(const char* program, bool search_path, char* const argv[],
                    const posix_spawnattr_t* attr) {
  pid_t pid = 0;
  const int rc = search_path
                     ? posix_spawnp(&pid, program, nullptr, attr, argv, environ)
                     : posix_spawn(&pid, program, nullptr, attr, argv, environ);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

void SystemInterpreter::run(const std::string& command_line) {
  std::fflush(nullptr);

  // The command owns the keyboard while it runs, as under system(): the
  // program ignores the interrupt keys and puts the terminal back after.
  // A command that leaves the keyboard non-blocking must not make the next
  // read look like the end of input.
  const textio::StandardStreamFlags saved_flags;
  termios saved_tty{};
  const bool tty =
      ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_tty) == 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {};
  struct sigaction old_quit {};
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t child_mask;
  sigset_t old_mask;
  sigemptyset(&child_mask);
  sigaddset(&child_mask, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &child_mask, &old_mask);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &old_mask);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string line = command_line;  // argv wants writable strings
  std::string slash_c = "/c";
  bool started = false;
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0') {
    std::string program = comspec;
    char* const argv[] = {program.data(), slash_c.data(), line.data(), nullptr};
    started = spawn_and_wait(program.c_str(), true, argv, &attr);
  }
  if (!started) {
    // There is no command.com here: the POSIX shell stands in for it.
    std::string sh = "sh";
    std::string dash_c = "-c";
    char* const argv[] = {sh.data(), dash_c.data(), line.data(), nullptr};
    spawn_and_wait("/bin/sh", false, argv, &attr);
  }

  posix_spawnattr_destroy(&attr);
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  if (tty) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_tty);
}

void command_pause(textio::Console& console, CommandInterpreter& interpreter) {
  console.end_open_line();
  console.write_raw(kPrompt);
  std::string line = keyboard_line(console, "the command prompt");
  const std::size_t end = line.find_last_not_of(" \t");
  line.resize(end == std::string::npos ? 0 : end + 1);
  if (line.size() > kMaxCommandLine) {
    // Cut at 128 it would be another command; it is not run at all.
    console.write(kTooLong);
    return;
  }
  if (line.size() >= 2 && line.find('\0') != std::string::npos) {
    // The interpreter would get the line only up to the NUL.
    console.write(kHoldsNul);
    return;
  }
  if (line.size() >= 2) interpreter.run(line);
  // Whatever the command wrote, the next record starts on a line of its own.
  console.put(textio::Rendered{{""}, false});
}

void DOSSCREEN(textio::Console& console, CommandInterpreter& interpreter,
               const std::string& INFILE, const std::string& OUTFILE,
               const std::string& RETFILE, const std::string& CONFILE) {
  for (;;) {
    textio::CLEARSCREEN(console);
    console.write(kBox);
    console.write(kFileNames, INFILE, OUTFILE);
    console.write(kPlotNames, RETFILE, CONFILE);
    console.write(kInstructions);
    command_pause(console, interpreter);
    textio::HITRETURN(console);
    console.write(kMore);
    // Read through (A1): the first character, blank when the line is empty.
    const std::string answer = keyboard_line(console, "the command screen");
    if (answer.empty() || (answer[0] != 'Y' && answer[0] != 'y')) return;
  }
}

}  // namespace frontend
