#include "textio/files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

namespace textio {

namespace {

constexpr std::size_t kFlushAt = 16 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr char kDosEndMark = '\x1a';

std::string describe(std::string_view what, std::string_view name,
                     std::string_view reason) {
  std::string text(what);
  text += ' ';
  text += name;
  text += ": ";
  text += reason;
  return text;
}

std::string describe(std::string_view what, std::string_view name,
                     int error_number) {
  return describe(what, name, std::strerror(error_number));
}

// open(2), again when a signal interrupted it; -1 and errno on failure.
int open_file(const std::string& name, int flags) {
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The reason an open of `name` failed with `error_number`: a FIFO without a
// reader and a socket give ENXIO, and a link under O_NOFOLLOW gives ELOOP;
// what the name is says more.
std::string open_failure_reason(const std::string& name, int error_number) {
  if (error_number == ENXIO || error_number == ELOOP) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return not_a_regular_file(info.st_mode);
    }
  }
  return std::strerror(error_number);
}

// Back to blocking writes and reads once the open did not wait.
void clear_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Waits until `fd` takes bytes again, at most `timeout`; false when it did
// not.
bool wait_for_room(int fd, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd want{fd, POLLOUT, 0};
    const int ready = ::poll(&want, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;  // room, or an error the write will see
    if (ready < 0 && errno != EINTR) return true;
  }
}

// Writes all bytes. SIGPIPE is held back meanwhile, so a reader that went
// away gives EPIPE here instead of ending the program; a SIGPIPE this write
// raised is taken back out of the pending set. With a timeout the
// descriptor is non-blocking, and ETIMEDOUT says it took nothing for that
// long.
int write_all(int fd, std::string_view bytes,
              std::optional<std::chrono::milliseconds> timeout) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);

  int result = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && timeout) {
        if (wait_for_room(fd, *timeout)) continue;
        result = ETIMEDOUT;
        break;
      }
      result = errno;
      break;
    }
    if (n == 0) {
      result = EIO;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }

  if (result == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

bool is_name_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view trim_file_name(std::string_view name) {
  while (!name.empty() && is_name_blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_name_blank(name.back())) name.remove_suffix(1);
  return name;
}

std::string not_a_regular_file(unsigned mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Is a FIFO (named pipe), not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  if (S_ISCHR(mode)) return "Is a character device, not a regular file";
  if (S_ISBLK(mode)) return "Is a block device, not a regular file";
  if (S_ISLNK(mode)) return "Is a symbolic link, which is not followed";
  return "Is not a regular file";
}

FileWriter::FileWriter(std::string_view name, Mode mode, Kind kind)
    : name_(trim_file_name(name)) {
  if (name_.empty()) {
    error_ = "cannot create a file without a name";
    return;
  }
  // The system would open the name only up to the NUL: another file.
  if (name_.find('\0') != std::string::npos) {
    error_ = "cannot create a file whose name holds a NUL character";
    return;
  }
  const std::string_view what =
      mode == Mode::kAppend ? "cannot open file" : "cannot create file";
  // Not truncated by the open: only a regular file, once it is known to be
  // one, loses what it held.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK |
                    (mode == Mode::kAppend ? O_APPEND : 0) |
                    (kind == Kind::kOwnFile ? O_NOFOLLOW : 0);
  const int fd = open_file(name_, flags);
  if (fd < 0) {
    const int error_number = errno;
    error_ = describe(what, name_, open_failure_reason(name_, error_number));
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error_number = errno;
    ::close(fd);
    error_ = describe(what, name_, error_number);
    return;
  }
  const bool regular = S_ISREG(info.st_mode);
  if (!regular && !(kind == Kind::kPrinter && S_ISCHR(info.st_mode))) {
    ::close(fd);
    error_ = describe(what, name_, not_a_regular_file(info.st_mode));
    return;
  }
  if (regular && mode == Mode::kTruncate && ::ftruncate(fd, 0) != 0) {
    const int error_number = errno;
    ::close(fd);
    error_ = describe(what, name_, error_number);
    return;
  }
  clear_nonblocking(fd);
  fd_ = fd;
}

FileWriter::FileWriter(int fd, std::string name,
                       std::optional<std::chrono::milliseconds> timeout)
    : name_(std::move(name)),
      write_failure_("cannot write to"),
      fd_(fd),
      timeout_(timeout) {
  if (timeout_ && fd_ >= 0) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

FileWriter::~FileWriter() { static_cast<void>(close()); }

void FileWriter::fail(std::string_view what, int error_number) {
  if (!error_) {
    error_ = describe(what, name_, error_number);
    timed_out_ = error_number == ETIMEDOUT;
  }
  buffer_.clear();
}

void FileWriter::write(std::string_view bytes) {
  if (error_) return;
  if (fd_ < 0) {
    error_ = "file " + name_ + " written after it was closed";
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void FileWriter::flush() {
  if (error_ || fd_ < 0 || buffer_.empty()) return;
  const int result = write_all(fd_, buffer_, timeout_);
  buffer_.clear();
  if (result != 0) fail(write_failure_, result);
}

std::optional<std::string> FileWriter::close() {
  if (fd_ >= 0) {
    flush();
    // A full disk on a network file system shows only here.
    if (::close(fd_) != 0 && errno != EINTR) fail(write_failure_, errno);
    fd_ = -1;
  }
  return error_;
}

void FileSink::put(const Rendered& records) {
  scratch_.clear();
  MemorySink::append_records(records, scratch_);
  file_.write(scratch_);
}

std::optional<FileLines> FileLines::open(std::string_view name,
                                         std::string* error) {
  OpenFailure failure;
  std::optional<FileLines> lines = open(name, failure);
  if (!lines && error != nullptr) *error = failure.message;
  return lines;
}

std::optional<FileLines> FileLines::open(std::string_view name,
                                         OpenFailure& failure) {
  std::string file(trim_file_name(name));
  auto refuse = [&](std::string reason) {
    failure.message = describe("cannot open file", file, reason);
    failure.reason = std::move(reason);
    return std::nullopt;
  };
  if (file.find('\0') != std::string::npos) {
    failure.message = "cannot open a file whose name holds a NUL character";
    failure.reason = "the name holds a NUL character";
    return std::nullopt;
  }
  // Without waiting: a FIFO opens at once, to be refused below.
  const int fd = open_file(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error_number = errno;
    failure.missing = error_number == ENOENT;
    return refuse(std::strerror(error_number));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error_number = errno;
    ::close(fd);
    return refuse(std::strerror(error_number));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return refuse(not_a_regular_file(info.st_mode));
  }
  clear_nonblocking(fd);
  return FileLines(fd, std::move(file));
}

FileLines::FileLines(int fd, std::string name)
    : fd_(fd), name_(std::move(name)) {}

FileLines::FileLines(FileLines&& other) noexcept {
  *this = std::move(other);
}

FileLines& FileLines::operator=(FileLines&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    buffer_ = std::move(other.buffer_);
    pos_ = other.pos_;
    skip_lf_ = other.skip_lf_;
    at_end_ = other.at_end_;
    line_ = other.line_;
    error_ = std::move(other.error_);
  }
  return *this;
}

FileLines::~FileLines() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileLines::fill() {
  if (at_end_) return false;
  buffer_.resize(kReadChunk);
  pos_ = 0;
  ssize_t n = 0;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = describe("cannot read file", name_, errno);
    buffer_.clear();
    at_end_ = true;
    return false;
  }
  buffer_.resize(static_cast<std::size_t>(n));
  return true;
}

bool FileLines::nothing_follows() {
  for (;;) {
    if (pos_ < buffer_.size()) {
      if (skip_lf_ && buffer_[pos_] == '\n') {
        ++pos_;
        skip_lf_ = false;
        continue;
      }
      return false;
    }
    if (!fill()) return true;
  }
}

std::optional<std::string> FileLines::next_line() {
  std::string line;
  bool cut = false;  // bytes of this line were skipped
  for (;;) {
    if (pos_ == buffer_.size() && !fill()) break;
    if (skip_lf_) {
      skip_lf_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    const char* begin = buffer_.data() + pos_;
    const std::size_t left = buffer_.size() - pos_;
    std::size_t k = 0;
    while (k < left && begin[k] != '\n' && begin[k] != '\r') ++k;
    const std::size_t room = kLongestLine - line.size();
    line.append(begin, std::min(k, room));
    cut = cut || k > room;
    pos_ += k;
    if (k < left) {
      skip_lf_ = begin[k] == '\r';
      ++pos_;
      // The DOS end-of-file mark alone on the last line.
      if (line.size() == 1 && line[0] == kDosEndMark && nothing_follows()) {
        return std::nullopt;
      }
      ++line_;
      return line;
    }
  }
  // A last line without line end counts; nothing after a line end does. A
  // DOS end-of-file mark as the file's last byte is not part of it.
  if (!cut && !line.empty() && line.back() == kDosEndMark) line.pop_back();
  if (line.empty()) return std::nullopt;
  ++line_;
  return line;
}

}  // namespace textio
