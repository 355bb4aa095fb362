/*
 * Turns records into a carriage-controlled byte stream and sends it either to the file PRN or
 * through a pipe to a spawned command. The constructor picks the target; put() formats into
 * scratch_ and hands the bytes to out_; close() ends the open line, closes out_ and then waits for
 * the child. A null out_ means the command could not be started, and child_ is -1 when there is no
 * command left to reap, so later calls test these two to see what remains to be done. The first
 * failure text stays in error_, and command failures are shown on the console as well.
 */
#include "textio/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

// POSIX leaves this declaration to the program; posix_spawnp() gets it so that the command
// inherits the environment.
extern char** environ;

namespace textio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kDefaultTimeout{60};
constexpr long kLongestTimeout = 86400;  // seconds
// A command ended by SIGTERM that still runs after this gets SIGKILL.
constexpr std::chrono::milliseconds kGraceAfterTerm{1000};
// A wait can run past its deadline by about this much.
constexpr std::chrono::milliseconds kPollStep{10};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// waitpid without waiting, again after a signal: the pid when it ended,
// 0 while it runs, -1 on failure.
pid_t reap(pid_t child, int& status) {
  pid_t waited = -1;
  do {
    waited = ::waitpid(child, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  return waited;
}

// Polls the child until it ends or `deadline` passes; the pid, 0 or -1 as
// reap().
pid_t reap_until(pid_t child, int& status, Clock::time_point deadline) {
  for (;;) {
    const pid_t waited = reap(child, status);
    // The child is looked at before the clock, so one that has ended is reaped even if the
    // deadline had passed on entry.
    if (waited != 0 || Clock::now() >= deadline) return waited;
    std::this_thread::sleep_for(kPollStep);
  }
}

// Needs a status filled in by a successful wait. A command killed by SIGKILL gives "ended by
// signal 9".
std::string exit_reason(int status) {
  if (WIFEXITED(status)) {
    return "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "ended by signal " + std::to_string(WTERMSIG(status));
  }
  return "ended abnormally";
}

}  // namespace

std::optional<std::string> printer_command_from_environment() {
  const char* value = std::getenv("KOLA_PRINTER");
  if (value == nullptr || *value == '\0') return std::nullopt;
  // A copy, since a later setenv or unsetenv may invalidate the text getenv returned.
  return std::string(value);
}

std::chrono::milliseconds printer_timeout_from_environment() {
  const char* value = std::getenv("KOLA_PRINTER_TIMEOUT");
  if (value == nullptr) return kDefaultTimeout;
  const std::string_view text(value);
  long seconds = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds);
  // from_chars stops at the first character that is no digit, so `end` must have reached the end
  // of the text: "2.5" parses as 2, stops at the dot and gives the default. Empty or overflowing
  // text sets `error`.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
      seconds > kLongestTimeout) {
    return kDefaultTimeout;
  }
  return std::chrono::seconds(seconds);
}

std::optional<std::vector<std::string>> split_command_words(
    std::string_view line, std::string* error) {
  // `i` is the next unread character. in_word, not the length of `word`, tells that a word has
  // begun, so a lone "" still yields an empty word.
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  const std::size_t n = line.size();
  std::size_t i = 0;
  auto unmatched = [&](const char* what) {
    if (error != nullptr) *error = std::string("unmatched ") + what;
    return std::nullopt;
  };
  while (i < n) {
    const char c = line[i];
    // Tested before in_word is set, so a joined line end between blanks starts no word.
    if (c == '\\' && i + 1 < n && line[i + 1] == '\n') {
      i += 2;  // a quoted line end joins the lines
      continue;
    }
    if (is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      // The move left `word` with an unspecified value; the next word must start empty.
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      if (i + 1 < n) {
        word += line[i + 1];
        i += 2;
      } else {
        // A backslash at the very end has nothing to quote and stays as itself.
        word += c;
        ++i;
      }
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return unmatched("single quote");
      word.append(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= n) return unmatched("double quote");
        const char d = line[i];
        if (d == '"') {
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < n) {
          const char e = line[i + 1];
          if (e == '\n') {
            i += 2;
            continue;
          }
          // Between double quotes a backslash quotes just these and a line end; before another
          // character it is kept, so "\$z \a" becomes $z \a.
          if (e == '$' || e == '`' || e == '"' || e == '\\') {
            word += e;
            i += 2;
            continue;
          }
        }
        word += d;
        ++i;
      }
    } else {
      word += c;
      ++i;
    }
  }
  if (in_word) words.push_back(std::move(word));
  if (words.empty()) {
    if (error != nullptr) *error = "no command";
    return std::nullopt;
  }
  return words;
}

Printer::Printer(Console& console, std::optional<std::string> command,
                 std::chrono::milliseconds timeout)
    : console_(console), command_(command.value_or("")), timeout_(timeout) {
  // nullopt and an empty string have both become an empty command_, which close() tests again to
  // tell the file from a command.
  if (command_.empty()) {
    out_ = std::make_unique<FileWriter>(kPrinterFile, FileWriter::Mode::kAppend,
                                        FileWriter::Kind::kPrinter);
  } else {
    start_command();
  }
}

// The result is dropped, so a caller that wants a failure of the file PRN must call close() first.
Printer::~Printer() { static_cast<void>(close()); }

void Printer::start_command() {
  std::string reason;
  const std::optional<std::vector<std::string>> words =
      split_command_words(command_, &reason);
  if (!words) {
    report_command_failure(reason);
    return;
  }
  // These pointers lead into the strings of `words`, which must stay unchanged until
  // posix_spawnp() returns.
  std::vector<char*> argv;
  for (const std::string& word : *words) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the write end out of the command. If the command held it too, it would
  // never see the end of its own input.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    report_command_failure(std::strerror(errno));
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // What the command says ("request id is ...", or the printout itself from
  // cat) goes to standard error, not into the middle of the screen.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The command gets the usual SIGPIPE, whatever kola's own setting.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A blocked signal stays blocked across exec; the empty mask lets the SIGTERM of end_command()
  // through.
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigmask(&attributes, &no_mask);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  // The error number is the return value, not errno, hence strerror(result) below.
  const int result =
      posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (result != 0) {
    ::close(fds[1]);
    report_command_failure(std::strerror(result));
    return;
  }
  child_ = pid;
  out_ = std::make_unique<FileWriter>(fds[1], "printer command " + command_,
                                      timeout_);
}

void Printer::report_command_failure(std::string_view reason) {
  std::string text = "PRINTER COMMAND " + command_ + " FAILED: ";
  text += reason;
  report(std::move(text));
}

void Printer::report(std::string text) {
  // Later texts are still shown, but the first one remains the outcome.
  if (!error_) error_ = text;
  // On a line of its own, whatever the console was showing.
  console_.end_open_line();
  // The leading blank is the carriage control character for a new line and is not itself shown.
  console_.put(Rendered{{" " + text}, false});
}

// Callers check child_ first: kill() with -1 would signal every process this one may signal.
void Printer::end_command() {
  report("PRINTER COMMAND " + command_ + " DID NOT FINISH");
  int status = 0;
  (void)::kill(child_, SIGTERM);
  // Just 0, still running, calls for SIGKILL; after a reap the pid may belong to another process.
  if (reap_until(child_, status, Clock::now() + kGraceAfterTerm) == 0) {
    (void)::kill(child_, SIGKILL);
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Keeps put() and close() from reporting or waiting for this command again.
  child_ = -1;
}

void Printer::put(const Rendered& records) {
  scratch_.clear();
  asa_.put(records, scratch_);
  if (closed_) {
    if (!error_) error_ = "printer written after it was closed";
    return;
  }
  if (!out_) return;
  out_->write(scratch_);
  // A command that takes nothing for so long is ended now, not at the end
  // of the run: the rest of the printout would wait as long again.
  if (child_ >= 0 && out_->timed_out()) end_command();
}

const std::optional<std::string>& Printer::error() const {
  // Before close() this can show a failed write to the command that has not been reported yet.
  if (error_ || !out_) return error_;
  return out_->error();
}

std::optional<std::string> Printer::close() {
  if (closed_) return error();
  // Set first, so that a second call, such as the destructor's, reports nothing again.
  closed_ = true;
  scratch_.clear();
  asa_.end_open_line(scratch_);
  if (!out_) return error_;
  out_->write(scratch_);
  // Must come before the wait: closing the pipe is the command's end of input, and one like cat
  // runs until it sees that.
  std::optional<std::string> write_error = out_->close();
  if (command_.empty()) return write_error;  // the file PRN: the caller reports
  if (child_ < 0) return error_;             // not started, or ended already
  // The command has already used up a whole timeout without reading, so it gets no second one to
  // end in.
  if (out_->timed_out()) {
    end_command();
    return error_;
  }

  int status = 0;
  const pid_t waited = reap_until(child_, status, Clock::now() + timeout_);
  if (waited == 0) {
    end_command();
    return error_;
  }
  child_ = -1;
  if (waited < 0) {
    // errno is still that of waitpid(), as reap_until() returns at once on -1.
    report_command_failure(std::strerror(errno));
  } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    // A bad exit status goes before a write error, which is often just its consequence; the write
    // error is told when the status is 0.
    report_command_failure(exit_reason(status));
  } else if (write_error) {
    report_command_failure("it did not take the whole printout");
  }
  return error_;
}

}  // namespace textio
