/*
 * Writes finished figure bytes so that the target path changes in one step: they go to a fresh
 * temporary file beside it, are synced, and a rename puts them in place. The drawing functions
 * render first and pass the bytes on only when rendering gave no error, so a failed drawing
 * touches no file. Errors travel as optional strings, with nullopt for success.
 */
#include "plot/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <system_error>
#include <thread>

namespace plot {

namespace {

constexpr int kNameTries = 16;

std::string failure(const std::string& path, int error_number) {
  return "cannot write figure " + path + ": " +
         std::error_code(error_number, std::generic_category()).message();
}

// A name no other writer picks: a random part, and the clock and thread in
// case the random device is missing.
std::string temporary_name(const std::string& folder) {
  std::uint64_t bits = 0;
  try {
    std::random_device device;
    bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
  }
  bits ^= static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  bits ^= std::hash<std::thread::id>{}(std::this_thread::get_id()) << 1;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = folder + "/.kola-figure-";
  // Takes the 64 bits four at a time, lowest first, so the 16 hex digits use them all.
  for (int i = 0; i < 16; ++i) name += kHex[(bits >> (4 * i)) & 0xF];
  return name + ".tmp";
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered, so the loop drops what was taken and offers the
    // rest.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress and no errno: given up as an I/O error, since trying again might never end.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::optional<std::string> write_file(const std::string& path,
                                      std::string_view bytes) {
  if (path.empty()) return failure(path, ENOENT);
  const std::size_t slash = path.rfind('/');
  // rename cannot cross file systems, so the temporary goes in the target's own folder:
  // "out/fig.png" gives "out", "/fig.png" gives "/" and "fig.png" gives ".".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
    temporary = temporary_name(folder);
    do {
      // O_EXCL turns a name already in use into EEXIST, the one error that leads to another try.
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) return failure(path, errno);
  }
  if (fd < 0) return failure(path, EEXIST);

  int error = write_all(fd, bytes);
  // The rename must not come before the bytes are on disk.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  // error was saved before unlink, which may itself change errno.
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure(path, error);
  }
  return std::nullopt;
}

std::optional<std::string> save(const Figure& figure, Format format,
                                const std::string& path) {
  Output output = render(figure, format);
  if (output.error) return "cannot draw figure " + path + ": " + *output.error;
  return write_file(path, output.bytes);
}

std::optional<std::string> save_pdf(std::span<const Figure> pages,
                                    const std::string& path) {
  Output output = render_pdf(pages);
  if (output.error) return "cannot draw figure " + path + ": " + *output.error;
  return write_file(path, output.bytes);
}

}  // namespace plot
