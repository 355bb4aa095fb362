// Writes that fail: a full disk (a file-size limit), a folder the user may
// not write, and a kill at any moment while option 3 rewrites KOLA.CTL. The
// user is told of every write that failed, and KOLA.CTL is always either the
// old file or the new one, whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frontend/control_file.h"
#include "hardening_support.h"
#include "kola_process.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kNobody = 65534;

std::string hollern_data() {
  return textio::file_bytes(fs::path(KOLA_SOURCE_DIR) / "examples" / "hollern" /
                            "HOLLERN.DAT");
}

// KOLA.CTL for a fit of the real Hollern clay with the property table, as
// WRITECTL writes it; `maxit` is line 6's last field.
std::string control_file(const std::string& maxit = "   20",
                         const std::string& retfile = "RETPLT.OUT  ") {
  return "HOLLERN.DAT \r\n"
         "HOLLERN.OUT \r\n" +
         retfile +
         "\r\n"
         "CONPLT.OUT  \r\n"
         "HOLLERN CLAY                                                \r\n"
         "    3    4    0    1    1    5" +
         maxit +
         "\r\n"
         "WCR  WCS  ALPHAN    M    L    KS   \r\n"
         "    .00000    .55000    .05000   1.08000    .00000    .50000"
         "1500.00000\r\n"
         "    0    1    1    1    0    0    1\r\n"
         "   1.00000   20\r\n";
}

std::string keys(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Through the three listing screens, item 12 set to 7, then option 3; the
// pause of a failed update, and option 4 to leave.
const std::vector<std::string> kUpdate = {"", "", "12", "7", "", "3", "", "4"};
// Through the listing screens, a run with the report to the output file,
// the pause of a failed write, and option 4.
const std::vector<std::string> kRun = {"", "", "", "2", "F", "", "", "4"};

kola_test::ProcessOptions options_in(const kola_test::ScratchFolder& folder,
                                     const std::vector<std::string>& lines) {
  kola_test::ProcessOptions options;
  options.folder = folder.path();
  options.input = keys(lines);
  options.unset_env = {"KOLA_PRINTER"};
  options.time_limit = std::chrono::milliseconds(30000);
  return options;
}

// kola under a file-size limit of `blocks` 512-byte blocks, with SIGXFSZ
// ignored or left at its default (which ends a process that writes beyond
// the limit unless the process sees to it itself).
kola_test::ProcessResult run_with_size_limit(kola_test::ProcessOptions options,
                                             int blocks, bool ignore_xfsz) {
  const std::string script = "ulimit -f " + std::to_string(blocks) + "; " +
                             (ignore_xfsz ? "trap '' XFSZ; " : "") +
                             "exec \"$0\"";
  options.args = {"-c", script, kola_test::kola_executable().string()};
  return kola_test::run_process("/bin/sh", options);
}

std::string describe(const kola_test::ProcessResult& run) {
  return "exit " + std::to_string(run.exit_code) + ", signal " +
         std::to_string(run.signal) + (run.timed_out ? ", TIMED OUT" : "") +
         "\n--- screen:\n" + kola_test::visible(run.out) +
         "\n--- standard error:\n" + kola_test::visible(run.err);
}

// Whether the screen shows `heading` with `name` in the lines that follow
// it (the listing screens show the file names too, so anywhere is not
// enough).
bool told(const std::string& screen, const std::string& heading,
          const std::string& name) {
  const std::size_t at = screen.find(heading);
  return at != std::string::npos &&
         screen.substr(at, 400).find(name) != std::string::npos;
}

std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : hardening::file_names(folder)) {
    if (name.rfind("KOLA.CTL", 0) == 0 && name != "KOLA.CTL") {
      found.push_back(name);
    }
  }
  return found;
}

// A report beyond the limit: the run is told incomplete, with the file's
// name, and the menu comes back.
void expect_failed_report_told(bool ignore_xfsz) {
  kola_test::ScratchFolder folder;
  folder.write("HOLLERN.DAT", hollern_data());
  folder.write("KOLA.CTL", control_file());
  // 2 KiB: the control file fits, the report of a fit does not.
  const kola_test::ProcessResult run =
      run_with_size_limit(options_in(folder, kRun), 4, ignore_xfsz);
  EXPECT_TRUE(run.exited_with(0)) << describe(run);
  EXPECT_TRUE(
      told(run.out, "THE REPORT OF THIS RUN IS NOT COMPLETE", "HOLLERN.OUT"))
      << describe(run);
  EXPECT_EQ(hardening::forbidden_text(run.out), std::nullopt);
  EXPECT_EQ(folder.read("KOLA.CTL"), control_file());
}

// Option 3 where not one byte may be written: told, old file kept whole.
void expect_failed_update_told(bool ignore_xfsz) {
  kola_test::ScratchFolder folder;
  folder.write("HOLLERN.DAT", hollern_data());
  folder.write("KOLA.CTL", control_file());
  const kola_test::ProcessResult run =
      run_with_size_limit(options_in(folder, kUpdate), 0, ignore_xfsz);
  EXPECT_TRUE(run.exited_with(0)) << describe(run);
  EXPECT_TRUE(told(run.out, "CONTROL FILE KOLA.CTL NOT UPDATED:", "KOLA.CTL"))
      << describe(run);
  EXPECT_EQ(folder.read("KOLA.CTL"), control_file());
  EXPECT_EQ(temporaries(folder.path()), std::vector<std::string>{});
}

TEST(FullDisk, FailedReportIsToldAndTheProgramGoesOn) {
  expect_failed_report_told(true);
}

TEST(FullDisk, FailedUpdateIsToldAndKeepsTheOldControlFile) {
  expect_failed_update_told(true);
}

// With SIGXFSZ at its default the first write beyond the limit ends kola by
// that signal, without a word, and an update leaves its temporary file.
// Disabled until kola ignores SIGXFSZ itself.
TEST(FullDisk, SizeLimitSignalDoesNotEndTheProgramSilently) {
  {
    SCOPED_TRACE("report");
    expect_failed_report_told(false);
  }
  {
    SCOPED_TRACE("update");
    expect_failed_update_told(false);
  }
}

// A plot file name that is taken by a folder cannot be written either.
TEST(FailedWrite, PlotFileThatCannotBeWrittenIsTold) {
  kola_test::ScratchFolder folder;
  folder.write("HOLLERN.DAT", hollern_data());
  folder.write("KOLA.CTL", control_file());
  fs::create_directory(folder.path() / "RETPLT.OUT");
  // One more pause: the plot file "already exists".
  const std::vector<std::string> lines = {"",  "", "", "2", "",
                                          "F", "", "", "4"};
  const kola_test::ProcessResult run =
      kola_test::run_kola(options_in(folder, lines));
  EXPECT_TRUE(run.exited_with(0)) << describe(run);
  EXPECT_TRUE(
      told(run.out, "THE REPORT OF THIS RUN IS NOT COMPLETE", "RETPLT.OUT"))
      << describe(run);
}

// The superuser ignores permission bits: the child then runs as nobody.
// Returns false when that is not possible here.
bool run_unprivileged(kola_test::ProcessOptions& options,
                      kola_test::ProcessResult& run) {
  if (::geteuid() != 0) {
    run = kola_test::run_kola(options);
    return true;
  }
  if (::access("/usr/bin/setpriv", X_OK) != 0) return false;
  options.args = {"--reuid=" + std::to_string(kNobody),
                  "--regid=" + std::to_string(kNobody), "--clear-groups",
                  kola_test::kola_executable().string()};
  run = kola_test::run_process("/usr/bin/setpriv", options);
  return run.started && run.exit_code != 127;
}

TEST(ReadOnlyFolder, FailedWritesAreToldAndTheControlFileStays) {
  // The creation dialogue answered for the real data set; the pause of the
  // failed creation; the three listing screens; option 4.
  std::vector<std::string> create = {"HOLLERN.DAT",
                                     "HOLLERN.OUT",
                                     "RETPLT.OUT",
                                     "CONPLT.OUT",
                                     "HOLLERN CLAY",
                                     "3",
                                     "4",
                                     "0",
                                     "1",
                                     "1",
                                     "5",
                                     "20",
                                     "WCR",
                                     "WCS",
                                     "ALPHA",
                                     "N",
                                     "M",
                                     "L",
                                     "KS",
                                     ".0",
                                     ".55",
                                     ".05",
                                     "1.08",
                                     "0",
                                     ".5",
                                     "1500",
                                     "0",
                                     "1",
                                     "1",
                                     "1",
                                     "0",
                                     "0",
                                     "1",
                                     "1",
                                     "20",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "4"};
  struct Case {
    int line;
    bool control;  // KOLA.CTL there before
    std::vector<std::string> keys;
    const char* heading;  // what the screen says
    const char* name;     // the file it names
  };
  const Case kCases[] = {
      {__LINE__, true, kRun, "THE REPORT OF THIS RUN IS NOT COMPLETE",
       "HOLLERN.OUT"},
      {__LINE__, true, kUpdate,
       "CONTROL FILE KOLA.CTL NOT UPDATED:", "KOLA.CTL"},
      {__LINE__, false, create,
       "CONTROL FILE KOLA.CTL NOT CREATED:", "KOLA.CTL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    kola_test::ScratchFolder folder;
    folder.write("HOLLERN.DAT", hollern_data());
    if (c.control) folder.write("KOLA.CTL", control_file());
    std::vector<std::string> files = {"HOLLERN.DAT"};
    if (c.control) files.push_back("KOLA.CTL");
    // Readable for the unprivileged user, whatever the umask.
    for (const std::string& name : files) {
      ::chmod((folder.path() / name).c_str(), 0644);
    }
    ::chmod(folder.path().c_str(), 0555);
    kola_test::ProcessOptions options = options_in(folder, c.keys);
    kola_test::ProcessResult run;
    if (!run_unprivileged(options, run)) {
      GTEST_SKIP() << "running as root without setpriv: cannot drop rights";
    }
    EXPECT_TRUE(run.exited_with(0)) << describe(run);
    EXPECT_TRUE(told(run.out, c.heading, c.name)) << describe(run);
    if (c.control) {
      EXPECT_EQ(folder.read("KOLA.CTL"), control_file());
    }
    EXPECT_EQ(hardening::file_names(folder.path()), files);
    ::chmod(folder.path().c_str(), 0755);
  }
}

// Starts kola in `folder` with its keyboard read from the file `keys_file`
// and its screen thrown away; returns the process id, or -1.
pid_t start_kola(const fs::path& folder, const std::string& keys_file) {
  const std::string exe = kola_test::kola_executable().string();
  const std::string dir = folder.string();
  const std::string input = (folder / keys_file).string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    ::execv(exe.c_str(), argv);
    ::_exit(127);
  }
  return pid;
}

// How long the session takes when nothing stops it: the shortest of three.
std::chrono::microseconds session_length(const fs::path& folder,
                                         const std::string& keys_file,
                                         const std::string& control) {
  auto shortest = std::chrono::microseconds::max();
  for (int i = 0; i < 3; ++i) {
    textio::write_file_bytes(folder / "KOLA.CTL", control);
    const auto start = Clock::now();
    const pid_t pid = start_kola(folder, keys_file);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    shortest = std::min(shortest,
                        std::chrono::duration_cast<std::chrono::microseconds>(
                            Clock::now() - start));
  }
  return shortest;
}

TEST(KillDuringUpdate, ControlFileIsTheOldOrTheNewWhole) {
  const std::string old_file = control_file();
  const std::string new_file = control_file("    7");
  // Item 12 set to 7, then option 3: the program ends after the write.
  const std::vector<std::string> lines = {"", "", "12", "7", "", "3"};
  kola_test::ScratchFolder folder;
  folder.write("HOLLERN.DAT", hollern_data());
  folder.write("keys", keys(lines));

  // Uninterrupted, the session writes the new file.
  folder.write("KOLA.CTL", old_file);
  const kola_test::ProcessResult whole_run =
      kola_test::run_kola(options_in(folder, lines));
  ASSERT_TRUE(whole_run.exited_with(0)) << describe(whole_run);
  ASSERT_EQ(folder.read("KOLA.CTL"), new_file);
  const auto span = static_cast<std::uint32_t>(
      session_length(folder.path(), "keys", old_file).count() + 1);

  std::mt19937 engine(20240607u);
  int old_seen = 0, new_seen = 0;
  for (int attempt = 0; attempt < 60; ++attempt) {
    folder.write("KOLA.CTL", old_file);
    // Half of the kills anywhere in the session, half near its end, where
    // option 3 writes.
    const std::uint32_t at = attempt % 2 == 0
                                 ? engine() % span
                                 : span * 7 / 10 + engine() % (span * 4 / 10);
    SCOPED_TRACE("kill after " + std::to_string(at) + " us of " +
                 std::to_string(span));
    const pid_t pid = start_kola(folder.path(), "keys");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    ::kill(pid, SIGKILL);  // harmless when it has ended: not yet reaped
    int status = 0;
    ::waitpid(pid, &status, 0);

    ASSERT_TRUE(folder.exists("KOLA.CTL"));
    const std::string now = folder.read("KOLA.CTL");
    if (now == old_file) {
      ++old_seen;
    } else if (now == new_file) {
      ++new_seen;
    } else {
      ADD_FAILURE() << "damaged KOLA.CTL:\n" << kola_test::visible(now);
    }
    try {
      (void)frontend::READCTL((folder.path() / "KOLA.CTL").string());
    } catch (const textio::FatalInput& fatal) {
      ADD_FAILURE() << fatal.what();
    }
  }
  EXPECT_EQ(old_seen + new_seen, 60);
}

// A kill between the temporary file and its rename leaves that file; the
// next update must not leave it for good. Disabled: the writer removes only
// its own temporary, so one left by a killed process stays for ever.
TEST(KillDuringUpdate, NextUpdateRemovesATemporaryLeftByAKill) {
  kola_test::ScratchFolder folder;
  folder.write("HOLLERN.DAT", hollern_data());
  folder.write("KOLA.CTL", control_file());
  // What such a kill leaves: a temporary beside the control file, named for
  // a process that is gone.
  folder.write("KOLA.CTL.tmp999999_0", control_file("    7").substr(0, 100));
  const kola_test::ProcessResult run =
      kola_test::run_kola(options_in(folder, {"", "", "12", "7", "", "3"}));
  EXPECT_TRUE(run.exited_with(0)) << describe(run);
  EXPECT_EQ(folder.read("KOLA.CTL"), control_file("    7"));
  EXPECT_EQ(temporaries(folder.path()), std::vector<std::string>{});
}

}  // namespace
