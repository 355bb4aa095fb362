/*
 * Gathers bytes for one target path in memory and spills them to a temporary file next to it,
 * which commit() renames over the target. The constructor opens the temporary, write() and flush()
 * fill it, and the destructor unlinks it unless commit() got through. The first error is kept in
 * error_ and turns later writes into no-ops, so a caller may check just the result of commit().
 */
#include "batch/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cerrno>
#include <cstring>

namespace batch {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

std::string describe(std::string_view what, std::string_view path,
                     int error_number) {
  return std::string(what) + " " + std::string(path) + ": " +
         std::strerror(error_number);
}

}  // namespace

WholeFile::WholeFile(std::string path) : path_(std::move(path)) {
  struct stat old {};
  const bool had_old = ::stat(path_.c_str(), &old) == 0;
  // A directory is refused here, before anything is written; rename() would refuse it only at
  // commit.
  if (had_old && S_ISDIR(old.st_mode)) {
    fail("cannot write", EISDIR);
    return;
  }
  // Unique across processes (the pid) and among the files this process
  // writes at once (this object's address).
  const auto self = reinterpret_cast<std::uintptr_t>(this);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = path_ + ".tmp" + std::to_string(::getpid()) + "_" +
                 std::to_string(self) + "_" + std::to_string(attempt);
    do {
      fd_ = ::open(temporary_.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    // After EEXIST the name belongs to some other file, so it is forgotten and the destructor
    // cannot unlink it.
    temporary_.clear();
    fail("cannot create", errno);
    return;
  }
  // A file written again keeps the permissions it had.
  if (had_old && S_ISREG(old.st_mode)) (void)::fchmod(fd_, old.st_mode & 07777);
}

WholeFile::~WholeFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void WholeFile::fail(std::string_view what, int error_number) {
  if (!error_) error_ = describe(what, path_, error_number);
  buffer_.clear();
}

void WholeFile::write(std::string_view bytes) {
  if (error_) return;
  if (fd_ < 0) {
    error_ = "file " + path_ + " written after it was placed";
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void WholeFile::flush() {
  // A view into buffer_, which fail() empties, so the loop must return right after calling it.
  std::string_view bytes = buffer_;
  while (!error_ && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
      return;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  buffer_.clear();
}

std::optional<std::string> WholeFile::commit() {
  if (fd_ >= 0) {
    flush();
    // close() can report a write error the system held back, so its result counts before the
    // rename.
    if (::close(fd_) != 0 && errno != EINTR) fail("cannot write", errno);
    fd_ = -1;
    if (!error_ && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
      fail("cannot write", errno);
    }
    if (!error_) temporary_.clear();
  }
  return error_;
}

std::optional<std::string> write_whole_file(const std::string& path,
                                            std::string_view bytes) {
  WholeFile file(path);
  file.write(bytes);
  return file.commit();
}

}  // namespace batch
