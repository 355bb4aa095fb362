// Runs the kola executable as a child process for whole-program tests:
// scripted standard input through a pipe, standard output and standard error
// captured, a time limit after which the child is killed.
#ifndef KOLA_TESTS_KOLA_PROCESS_H_
#define KOLA_TESTS_KOLA_PROCESS_H_

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kola_test {

struct ProcessOptions {
  // Working directory of the child; must exist.
  std::filesystem::path folder;
  // Arguments after the program name.
  std::vector<std::string> args;
  // Variables set (or replaced) in the child's copy of this environment.
  std::vector<std::pair<std::string, std::string>> set_env;
  // Variables removed from the child's environment.
  std::vector<std::string> unset_env;
  // Bytes written to the child's standard input; the pipe is closed after
  // them, so the child sees end of input when it reads past them.
  std::string input;
  // Wall-clock limit; scaled by time_limit_scale(). On expiry the child's
  // whole process group is killed and timed_out is set.
  std::chrono::milliseconds time_limit{5000};
};

struct ProcessResult {
  std::string out;         // standard output, every byte
  std::string err;         // standard error, every byte
  bool started = false;    // false: the child could not be started
  bool timed_out = false;  // true: killed at the time limit
  int exit_code = -1;      // exit status when the child exited, else -1
  int signal = 0;          // terminating signal when killed, else 0

  bool exited_with(int code) const { return signal == 0 && exit_code == code; }
};

// Slack for slower builds: 4 under the sanitizers, else 1.
int time_limit_scale();

// Runs `program` with the given options; never throws for a child's fault.
ProcessResult run_process(const std::filesystem::path& program,
                          const ProcessOptions& options);

// Runs the kola executable built with the tests (KOLA_EXE).
ProcessResult run_kola(const ProcessOptions& options);

// The path of the kola executable under test.
std::filesystem::path kola_executable();

// A fresh folder under the system's temporary directory, removed with all
// its contents when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to a file in the folder (created or overwritten).
  void write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; empty when it cannot be read.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Human-readable form of a byte string for failure messages: CR, LF, ESC,
// form feed and other control bytes spelled out.
std::string visible(const std::string& bytes);

}  // namespace kola_test

#endif  // KOLA_TESTS_KOLA_PROCESS_H_
