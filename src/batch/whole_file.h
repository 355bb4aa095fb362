// Files written whole: the bytes go to a temporary file beside the target,
// which takes the target's place only when all of them are written. A run
// that stops half-way, or a write that fails, leaves the old file (or no
// file) as it was, and never writes through a symbolic link at the target.
#ifndef KOLA_BATCH_WHOLE_FILE_H_
#define KOLA_BATCH_WHOLE_FILE_H_

#include <optional>
#include <string>
#include <string_view>

namespace batch {

class WholeFile {
 public:
  // Creates the temporary file; error() says why when it cannot.
  explicit WholeFile(std::string path);
  ~WholeFile();  // a file not committed is removed
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  void write(std::string_view bytes);
  // Puts the file in place; returns the first error (nothing is placed
  // then). Later writes are errors.
  [[nodiscard]] std::optional<std::string> commit();
  const std::optional<std::string>& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  void flush();
  void fail(std::string_view what, int error_number);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::string buffer_;
  std::optional<std::string> error_;
};

// The whole file at once.
[[nodiscard]] std::optional<std::string> write_whole_file(
    const std::string& path, std::string_view bytes);

}  // namespace batch

#endif  // KOLA_BATCH_WHOLE_FILE_H_
