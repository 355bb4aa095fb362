#include "textio/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace textio {

namespace {

constexpr std::size_t kFlushAt = 16 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

std::string describe(std::string_view what, std::string_view name,
                     int error_number) {
  std::string text(what);
  text += ' ';
  text += name;
  text += ": ";
  text += std::strerror(error_number);
  return text;
}

// open(2), again when a signal interrupted it; -1 and errno on failure.
int open_file(const std::string& name, int flags) {
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all bytes. SIGPIPE is held back meanwhile, so a reader that went
// away gives EPIPE here instead of ending the program; a SIGPIPE this write
// raised is taken back out of the pending set.
int write_all(int fd, std::string_view bytes) {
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

}  // namespace

std::string_view trim_file_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

FileWriter::FileWriter(std::string_view name, Mode mode)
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
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                    (mode == Mode::kAppend ? O_APPEND : O_TRUNC);
  fd_ = open_file(name_, flags);
  if (fd_ < 0) {
    fail(mode == Mode::kAppend ? "cannot open file" : "cannot create file",
         errno);
  }
}

FileWriter::FileWriter(int fd, std::string name)
    : name_(std::move(name)), write_failure_("cannot write to"), fd_(fd) {}

FileWriter::~FileWriter() { static_cast<void>(close()); }

void FileWriter::fail(std::string_view what, int error_number) {
  if (!error_) error_ = describe(what, name_, error_number);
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
  const int result = write_all(fd_, buffer_);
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
  std::string file(trim_file_name(name));
  if (file.find('\0') != std::string::npos) {
    if (error != nullptr)
      *error = "cannot open a file whose name holds a NUL character";
    return std::nullopt;
  }
  int fd = open_file(file, O_RDONLY | O_CLOEXEC);
  int error_number = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      error_number = EISDIR;
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    if (error != nullptr)
      *error = describe("cannot open file", file, error_number);
    return std::nullopt;
  }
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

std::optional<std::string> FileLines::next_line() {
  std::string line;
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
    line.append(begin, k);
    pos_ += k;
    if (k < left) {
      skip_lf_ = begin[k] == '\r';
      ++pos_;
      ++line_;
      return line;
    }
  }
  // A last line without line end counts; nothing after a line end does.
  if (line.empty()) return std::nullopt;
  ++line_;
  return line;
}

}  // namespace textio
