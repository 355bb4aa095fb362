#include "textio/temporary_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "textio/testing.h"

namespace textio {
namespace {

bool exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

// A signal that ends the program takes the armed file with it, and ends
// the program as it would have.
TEST(TemporaryFileGuard, SignalRemovesTheArmedFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchFolder scratch;
    write_file_bytes("KOLA.CTL.tmp1_0", "HALF");
    EXPECT_EXIT(
        {
          TemporaryFileGuard guard;
          guard.arm("KOLA.CTL.tmp1_0");
          ::raise(signal_number);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal_number), "");
    EXPECT_FALSE(exists("KOLA.CTL.tmp1_0"));
  }
}

TEST(TemporaryFileGuard, RemovesNothingWhenDisarmedGoneOrIgnored) {
  ScratchFolder scratch;
  write_file_bytes("T", "KEEP");
  // Disarmed: the file took its place.
  EXPECT_EXIT(
      {
        TemporaryFileGuard guard;
        guard.arm("T");
        guard.disarm();
        ::raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  // The guard gone: the earlier handler is back.
  EXPECT_EXIT(
      {
        {
          TemporaryFileGuard guard;
          guard.arm("T");
        }
        ::raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  // A signal the program ignores ends nothing and removes nothing.
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        TemporaryFileGuard guard;
        guard.arm("T");
        ::raise(SIGHUP);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(exists("T"));
}

// A process id that no process has now: a child that has ended.
pid_t gone_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) std::_Exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(RemoveStaleTemporaries, OnlyThoseOfGoneProcesses) {
  ScratchFolder scratch;
  std::filesystem::create_directory("conf");
  const std::string gone = std::to_string(gone_pid());
  const std::string mine = std::to_string(::getpid());
  const std::string parent = std::to_string(::getppid());
  struct Case {
    int line;
    std::string name;
    bool removed;
  };
  const Case kCases[] = {
      {__LINE__, "conf/KOLA.CTL.tmp" + gone + "_0", true},
      {__LINE__, "conf/KOLA.CTL.tmp" + gone + "_12", true},
      {__LINE__, "conf/KOLA.CTL.tmp" + mine + "_0", false},
      {__LINE__, "conf/KOLA.CTL.tmp" + parent + "_0", false},
      {__LINE__, "conf/KOLA.CTL.tmp" + gone, false},  // not of this form
      {__LINE__, "conf/KOLA.CTL.tmpx_0", false},
      {__LINE__, "conf/OTHER.CTL.tmp" + gone + "_0", false},
      {__LINE__, "conf/KOLA.CTL", false},
  };
  for (const Case& c : kCases) write_file_bytes(c.name, "x");
  remove_stale_temporaries("conf/KOLA.CTL");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(exists(c.name), !c.removed) << c.name;
  }
}

TEST(TemporaryName, IsBesideThePathAndNamesThisProcess) {
  EXPECT_EQ(temporary_name("conf/KOLA.CTL", 3),
            "conf/KOLA.CTL.tmp" + std::to_string(::getpid()) + "_3");
}

}  // namespace
}  // namespace textio
