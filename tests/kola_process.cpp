/*
 * Starts a program as a child process, feeds it fixed input while collecting its two output
 * streams, and reports how it ended; it also makes disposable folders and readable dumps of bytes.
 * The argument and environment arrays are built first, then comes the fork, then one poll loop
 * that ends when both output pipes are closed and the child is reaped, or at the deadline. Input
 * and output share that loop because a child blocked on a full output pipe would stop reading its
 * input.
 */
#include "kola_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace kola_test {
namespace {

using Clock = std::chrono::steady_clock;

// A write to a child that has closed its input must give EPIPE, not kill us.
void ignore_sigpipe_once() {
  // The static's initializer runs once, even with several threads. An ignored signal stays ignored
  // across execve, so the children start with SIGPIPE ignored too.
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

void set_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Leaves -1 behind, so a second call does nothing and "fd >= 0" can serve as the test for a stream
// still open.
void close_fd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const std::string& gone : options.unset_env) dropped |= name == gone;
    // Inherited entries about to be set are dropped, so the value appended below has no older
    // rival: PATH=/bin with PATH set to /x leaves just PATH=/x. A name both unset and set ends up
    // set.
    for (const auto& [set_name, value] : options.set_env) {
      dropped |= name == set_name;
    }
    if (!dropped) env.push_back(text);
  }
  for (const auto& [name, value] : options.set_env) {
    env.push_back(name + "=" + value);
  }
  return env;
}

// The pointers refer into the strings of `texts`, which must outlive them and stay unchanged until
// execve. The closing null ends the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Changes one field at most, so a child ended by a signal keeps exit_code at -1.
void record_status(int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

int time_limit_scale() {
#if defined(__SANITIZE_ADDRESS__)
  return 4;
#else
  return 1;
#endif
}

std::filesystem::path kola_executable() { return KOLA_EXE; }

ProcessResult run_kola(const ProcessOptions& options) {
  return run_process(kola_executable(), options);
}

ProcessResult run_process(const std::filesystem::path& program,
                          const ProcessOptions& options) {
  ignore_sigpipe_once();
  ProcessResult result;

  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_texts = child_environment(options);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);
  const std::string program_path = program.string();
  const std::string folder = options.folder.string();

  // With close-on-exec the child keeps just the dup2 copies on 0, 1 and 2, which lack the flag. If
  // it kept the write end of its own input, it would never see end of input.
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return result;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) {
      close(fd);
    }
    return result;
  }

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so a timeout also ends its commands
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // The folder is entered first, so a relative program path is resolved inside it. A failure
    // here or in execve shows up as exit code 126 or 127 with `started` true, and _exit leaves the
    // parent's buffered output unflushed.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execve(program_path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads would never reach end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int to_child = in_pipe[1];
  int from_out = out_pipe[0];
  int from_err = err_pipe[0];
  if (pid < 0) {
    close_fd(to_child);
    close_fd(from_out);
    close_fd(from_err);
    return result;
  }
  result.started = true;
  setpgid(pid, pid);  // no race with the child's own call

  set_nonblocking(to_child);
  set_nonblocking(from_out);
  set_nonblocking(from_err);
  std::size_t written = 0;
  if (options.input.empty()) close_fd(to_child);

  // The default 5000 ms becomes 20 s when the scale is 4.
  const auto deadline = Clock::now() + options.time_limit * time_limit_scale();
  bool reaped = false;
  int status = 0;
  char buffer[4096];

  while (from_out >= 0 || from_err >= 0 || !reaped) {
    if (Clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    pollfd fds[3];
    int count = 0;
    // Closed streams are left out of the array, so entries are told apart by descriptor and not by
    // index.
    if (to_child >= 0) fds[count++] = {to_child, POLLOUT, 0};
    if (from_out >= 0) fds[count++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[count++] = {from_err, POLLIN, 0};
    if (count == 0) {
      // Both pipes closed; wait for the exit itself.
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        reaped = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      continue;
    }
    // Waking after 20 ms at the latest lets a silent child still meet the deadline check and
    // waitpid.
    const int ready = poll(fds, count, 20);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < count && ready > 0; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == to_child) {
        const ssize_t n = write(to_child, options.input.data() + written,
                                options.input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // A short write just advances `written`. EPIPE from a child that stopped reading closes
        // the pipe and is no failure of the run.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
            written == options.input.size()) {
          close_fd(to_child);
        }
        continue;
      }
      std::string& sink = fds[i].fd == from_out ? result.out : result.err;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (fds[i].fd == from_out) {
          close_fd(from_out);
        } else {
          close_fd(from_err);
        }
      }
    }
    // The child may be gone while a process it started still holds an output pipe; the loop then
    // goes on to end of file or the deadline.
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
  }

  if (result.timed_out) {
    // The negative number addresses the whole process group set up after the fork.
    kill(-pid, SIGKILL);
    if (!reaped) {
      waitpid(pid, &status, 0);
      reaped = true;
    }
    // Whatever was written before the kill.
    for (int* fd : {&from_out, &from_err}) {
      // The pipes are non-blocking, so an empty one gives -1 and ends the loop even if a process
      // elsewhere still holds the write end.
      while (*fd >= 0) {
        const ssize_t n = read(*fd, buffer, sizeof buffer);
        if (n <= 0) break;
        (fd == &from_out ? result.out : result.err)
            .append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  close_fd(to_child);
  close_fd(from_out);
  close_fd(from_err);
  if (!reaped) waitpid(pid, &status, 0);
  record_status(status, result);
  return result;
}

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("kola-test-" + std::to_string(getpid()) +
                                   "-" + std::to_string(seed()));
    std::error_code error;
    // Returns false for a folder that exists already, so another run's folder is not taken over; a
    // new random number is tried instead.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  std::fprintf(stderr, "kola_test: no scratch folder under %s\n", base.c_str());
  std::abort();
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // A test may have made the folder read-only; give the rights back first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

void ScratchFolder::write(const std::string& name,
                          const std::string& bytes) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file << bytes;
}

std::string ScratchFolder::read(const std::string& name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

bool ScratchFolder::exists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::exists(path_ / name, error);
}

std::string visible(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    switch (c) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        // The escape is followed by a real line break, so a dump keeps the line structure of the
        // bytes.
        text += "\\n\n";
        break;
      case '\x1b':
        text += "\\e";
        break;
      case '\f':
        text += "\\f";
        break;
      default:
        // Where char is signed, a byte such as 0xe9 is negative and would pass for a control byte
        // without the cast. Bytes from 0x80 up are copied as they are.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char code[8];
          std::snprintf(code, sizeof code, "\\x%02x",
                        static_cast<unsigned char>(c));
          text += code;
        } else {
          text += c;
        }
    }
  }
  return text;
}

}  // namespace kola_test
