// Descriptors, processes and signals, through the real executable in a
// scratch folder: a keyboard that never ends its line, a printer command
// that never ends, closed standard streams, a command that leaves the
// keyboard non-blocking, and a save ended by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hardening_support.h"
#include "hollern_fixture.h"
#include "kola_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using hollern::ControlFile;
using hollern::joined;
using hollern::kPastListing;
using hollern::kQuit;
using kola_test::ProcessResult;
using kola_test::ScratchFolder;

void prepare(const ScratchFolder& folder,
             const std::string& control = ControlFile().text()) {
  folder.write("HOLLERN.DAT", hollern::data());
  folder.write("KOLA.CTL", control);
}

// kola started by the shell after `redirect` (e.g. ">&-"), with the keys
// on standard input.
ProcessResult run_redirected(kola_test::ProcessOptions options,
                             const std::string& redirect) {
  options.args = {"-c", "exec \"$0\" " + redirect,
                  kola_test::kola_executable().string()};
  return kola_test::run_process("/bin/sh", options);
}

// ---- Case 6: a keyboard line past the bound ----

TEST(Keyboard, WithoutLineEndsIsTheEndOfInput) {
  ScratchFolder folder;
  prepare(folder);
  const ProcessResult run = run_redirected(
      hollern::options_in(folder.path(), {}, std::chrono::milliseconds(10000)),
      "< /dev/zero");
  EXPECT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exited_with(1)) << hollern::describe(run);
  EXPECT_NE(run.err.find("kola: the keyboard input ended at the listing of "
                         "the control file"),
            std::string::npos)
      << hollern::describe(run);
}

// ---- Case 8: the printer command ----

// A command that never reads and never ends: after the bound it is told,
// ended, and the run goes on as for a failed printer. Once the printout
// fits the pipe (the wait for its end is bounded), once it does not (the
// writes are).
TEST(PrinterCommand, ThatNeverEndsIsEndedAfterTheBound) {
  struct Case {
    int line;
    const char* npts;  // line 10 of KOLA.CTL
  };
  const Case kCases[] = {
      {__LINE__, "   1.00000   20"},
      {__LINE__, "   1.00000 3000"},  // a printout of some 200 KB
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder folder;
    prepare(folder, ControlFile().with(10, c.npts).text());
    kola_test::ProcessOptions options = hollern::options_in(
        folder.path(), joined({kPastListing, {"2", "P"}, kQuit}),
        std::chrono::milliseconds(20000));
    options.set_env = {{"KOLA_PRINTER", "sleep 300"},
                       {"KOLA_PRINTER_TIMEOUT", "1"}};
    options.unset_env = {"COMSPEC"};
    const auto start = Clock::now();
    const ProcessResult run = kola_test::run_kola(options);
    const auto took = Clock::now() - start;
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    // Told at once, where the answer left the screen (no echo in a pipe),
    // and again at the end of the run.
    EXPECT_NE(run.out.find("SELECT:PRINTER COMMAND sleep 300 DID NOT FINISH"),
              std::string::npos)
        << hollern::describe(run);
    EXPECT_NE(run.out.find("THE REPORT OF THIS RUN IS NOT COMPLETE: A FILE "
                           "COULD NOT BE WRITTEN\r\n" +
                           std::string(13, ' ') +
                           "PRINTER COMMAND sleep 300 DID NOT FINISH\r\n"),
              std::string::npos);
    EXPECT_LT(took, std::chrono::seconds(10 * kola_test::time_limit_scale()));
  }
}

// What the command writes goes to standard error, never into the screen.
TEST(PrinterCommand, OutputGoesToStandardError) {
  ScratchFolder folder;
  prepare(folder);
  kola_test::ProcessOptions options = hollern::options_in(
      folder.path(), joined({kPastListing, {"2", "P"}, kQuit}));
  options.set_env = {{"KOLA_PRINTER", "cat"}};
  options.unset_env = {"COMSPEC"};
  const ProcessResult run = kola_test::run_kola(options);
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  EXPECT_EQ(run.out.find("END OF PROBLEM"), std::string::npos)
      << hollern::describe(run);
  EXPECT_NE(run.err.find("    END OF PROBLEM"), std::string::npos);
}

// ---- Case 9: closed standard streams ----

// A closed standard output or error never becomes a report file: the
// console text and the printer command's words go nowhere instead.
TEST(ClosedStandardStreams, NeverReceiveAFileOfTheRun) {
  {
    SCOPED_TRACE("standard output closed; the plot unit asks on the console");
    ScratchFolder folder;
    prepare(folder, ControlFile().with(3, std::string(12, ' ')).text());
    const ProcessResult run = run_redirected(
        hollern::options_in(
            folder.path(),
            joined({kPastListing, {"2", "F", "MYRET.OUT"}, kQuit})),
        ">&-");
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    const std::string report = folder.read("HOLLERN.OUT");
    EXPECT_TRUE(hollern::whole_report(report));
    EXPECT_EQ(report.find("UNIT 5"), std::string::npos);
    EXPECT_EQ(report.find("LIST OF PROGRAM OPTIONS"), std::string::npos);
    EXPECT_FALSE(folder.read("MYRET.OUT").empty());
  }
  {
    SCOPED_TRACE("standard error closed; the printer command writes to it");
    ScratchFolder folder;
    prepare(folder);
    kola_test::ProcessOptions options = hollern::options_in(
        folder.path(), joined({kPastListing, {"2", "B"}, kQuit}));
    options.set_env = {{"KOLA_PRINTER", "cat"}};
    const ProcessResult run = run_redirected(options, "2>&-");
    EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
    const std::string report = folder.read("HOLLERN.OUT");
    const std::size_t end = report.find("END OF PROBLEM");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(report.find("END OF PROBLEM", end + 1), std::string::npos)
        << "the printout inside the report";
  }
}

// ---- Case 10: the command screen ----

// A command that leaves the keyboard non-blocking: the next read still
// waits for the line. The keys after the command come a second later.
TEST(CommandScreen, CommandLeavingTheKeyboardNonBlocking) {
  ScratchFolder folder;
  prepare(folder);
  folder.write(
      "FIRST",
      hollern::keys(joined({kPastListing, {"5", KOLA_SET_NONBLOCKING}})));
  folder.write("LATER", hollern::keys({"", "n", "4"}));
  kola_test::ProcessOptions options =
      hollern::options_in(folder.path(), {}, std::chrono::milliseconds(10000));
  options.input.clear();
  options.args = {"-c", "{ cat FIRST; sleep 1; cat LATER; } | \"$0\"",
                  kola_test::kola_executable().string()};
  const ProcessResult run = kola_test::run_process("/bin/sh", options);
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  EXPECT_TRUE(run.out.ends_with("Stop - Program terminated.\r\n"));
}

// ---- Case 13: a save ended by a signal ----

std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("KOLA.CTL.tmp")) found.push_back(name);
  }
  return found;
}

// Starts kola in `folder` with its keyboard from the file `keys`, its
// screen thrown away, and fsync held back for three seconds.
pid_t start_slow_save(const fs::path& folder, const std::string& keys) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("ASAN_OPTIONS=") &&
        !entry.starts_with("LD_PRELOAD=")) {
      env.push_back(entry);
    }
  }
  env.push_back(std::string("LD_PRELOAD=") + KOLA_SLOW_FSYNC);
  env.push_back("KOLA_TEST_FSYNC_DELAY_MS=3000");
  // The preload comes before the sanitizers' runtime.
  env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string exe = kola_test::kola_executable().string();
  const std::string dir = folder.string();
  const std::string input = (folder / keys).string();
  char* argv[] = {exe.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(exe.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return pid;
}

TEST(SaveEndedBySignal, LeavesNoTemporaryFile) {
  const std::string old_file = ControlFile().text();
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal_number));
    ScratchFolder folder;
    prepare(folder, old_file);
    // Item 12 set to 7, then option 3.
    folder.write("keys", hollern::keys({"", "", "12", "7", "", "3"}));
    const pid_t pid = start_slow_save(folder.path(), "keys");
    ASSERT_GT(pid, 0);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (temporaries(folder.path()).empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(temporaries(folder.path()).empty()) << "no save under way";
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << "status " << status;
    EXPECT_EQ(temporaries(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(folder.read("KOLA.CTL"), old_file);
  }
}

// A process id that no process has now: a child that has ended.
pid_t gone_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// At start, a temporary whose process is gone is removed; one of a process
// that still runs is not.
TEST(SaveEndedBySignal, TemporaryOfAGoneProcessIsRemovedAtStart) {
  ScratchFolder folder;
  prepare(folder);
  const std::string stale = "KOLA.CTL.tmp" + std::to_string(gone_pid()) + "_0";
  const std::string live = "KOLA.CTL.tmp" + std::to_string(::getpid()) + "_3";
  folder.write(stale, ControlFile().text().substr(0, 100));
  folder.write(live, ControlFile().text().substr(0, 100));
  const ProcessResult run = kola_test::run_kola(
      hollern::options_in(folder.path(), {"", "", "", "4"}));
  EXPECT_TRUE(run.exited_with(0)) << hollern::describe(run);
  EXPECT_EQ(temporaries(folder.path()), std::vector<std::string>{live});
}

}  // namespace
