/*
 * Turns each name into an identity through file system lookups and compares the identities,
 * without opening the files. Nothing is cached, so an answer holds only for the moment of the
 * call. The link resolver works apart from this and takes its path untrimmed.
 */
#include "textio/file_identity.h"

#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "textio/files.h"

namespace textio {

namespace {

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string last_part;  // empty: the file exists and device/inode are its
  std::string written;    // the name as written, when nothing could be found
};

std::optional<Identity> identity_of(std::string_view name) {
  const std::string file(trim_file_name(name));
  if (file.empty()) return std::nullopt;
  Identity id;
  struct stat info {};
  // stat follows links; lstat succeeds where stat fails on a dangling link, which then counts as
  // itself.
  if (::stat(file.c_str(), &info) == 0 || ::lstat(file.c_str(), &info) == 0) {
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return id;
  }
  // The folder as the system finds it: "link/../X" is beside the folder
  // the link leads to.
  const std::filesystem::path path(file);
  std::filesystem::path folder = path.parent_path();
  // A bare "NEW" has no parent part; "." makes it match "./NEW".
  if (folder.empty()) folder = ".";
  id.last_part = path.filename().string();
  if (id.last_part.empty() || ::stat(folder.c_str(), &info) != 0) {
    id.written = path.lexically_normal().string();
    return id;
  }
  id.device = info.st_dev;
  id.inode = info.st_ino;
  return id;
}

}  // namespace

bool same_file(std::string_view a, std::string_view b) {
  const std::optional<Identity> x = identity_of(a);
  const std::optional<Identity> y = identity_of(b);
  if (!x || !y) return false;
  // If only one side has written text, the other's is empty, so they differ.
  if (!x->written.empty() || !y->written.empty()) {
    return x->written == y->written;
  }
  // last_part keeps the existing folder "dir" apart from a new "dir/NEW", which carries the same
  // device and inode.
  return x->device == y->device && x->inode == y->inode &&
         x->last_part == y->last_part;
}

bool name_exists(std::string_view name) {
  const std::string file(trim_file_name(name));
  struct stat info {};
  return !file.empty() && ::lstat(file.c_str(), &info) == 0;
}

int file_behind_link(const std::string& path, std::string& target) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    target = path;
    return 0;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  // On failure target keeps its earlier value.
  if (resolved == nullptr) return errno;
  target = resolved;
  std::free(resolved);
  return 0;
}

}  // namespace textio
