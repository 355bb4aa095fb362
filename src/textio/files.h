// Disk files: records written whole with CR LF line ends, and lines read back
// with any of CR, LF or CR LF as line end.
#ifndef KOLA_TEXTIO_FILES_H_
#define KOLA_TEXTIO_FILES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "textio/channels.h"
#include "textio/reading.h"

namespace textio {

// Bytes to a file descriptor, buffered. Never throws: the first failure
// (open, write, full disk, close) is kept as a text naming the file and the
// system's reason, and nothing more is written after it. A reader that went
// away (a printer command that exited early) is a write failure, never a
// signal that ends the program.
class FileWriter {
 public:
  enum class Mode {
    kTruncate,  // created, or written from its start
    kAppend,    // created, or written after what it holds
  };

  // Opens `name` (trailing blanks do not count).
  FileWriter(std::string_view name, Mode mode);
  // Takes over an open descriptor, e.g. the write end of a pipe; error texts
  // say "cannot write to <name>".
  FileWriter(int fd, std::string name);
  ~FileWriter();  // flushes and closes; its error is then lost
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void write(std::string_view bytes);
  void flush();
  // Flushes and closes; returns the first error. Later calls return it again.
  std::optional<std::string> close();

  const std::optional<std::string>& error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  void fail(std::string_view what, int error_number);

  std::string name_;
  std::string_view write_failure_ = "cannot write file";
  int fd_ = -1;
  std::string buffer_;
  std::optional<std::string> error_;
};

// A disk file of records: each record whole (column 1 included) followed by
// CR LF; a record left open by \ gets no line end.
class FileSink final : public ChannelSink {
 public:
  explicit FileSink(std::string_view name,
                    FileWriter::Mode mode = FileWriter::Mode::kTruncate)
      : file_(name, mode) {}

  void put(const Rendered& records) override;
  const std::optional<std::string>& error() const override {
    return file_.error();
  }
  std::optional<std::string> close() override { return file_.close(); }
  const std::string& name() const { return file_.name(); }

 private:
  FileWriter file_;
  std::string scratch_;
};

// The lines of a disk file. A line ends at CR, LF or CR LF; a last line
// without line end counts. Lines of any length; NUL bytes and bytes above
// 127 are kept as they are.
class FileLines final : public LineSource {
 public:
  // nullopt when the file cannot be opened for reading (missing, a folder,
  // no permission); `error` then gets a text naming the file and the reason.
  // Trailing blanks of `name` do not count.
  static std::optional<FileLines> open(std::string_view name,
                                       std::string* error = nullptr);
  FileLines(FileLines&& other) noexcept;
  FileLines& operator=(FileLines&& other) noexcept;
  ~FileLines() override;

  // nullopt at the end of the file, and after a read failure (see error()).
  std::optional<std::string> next_line() override;
  std::string_view name() const override { return name_; }
  long line_number() const override { return line_; }
  // A read failure that ended the lines early.
  const std::optional<std::string>& error() const { return error_; }

 private:
  FileLines(int fd, std::string name);
  bool fill();  // false at end of file or on failure

  int fd_ = -1;
  std::string name_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool skip_lf_ = false;  // the last line ended at CR: a LF next is its pair
  bool at_end_ = false;
  long line_ = 0;
  std::optional<std::string> error_;
};

// `name` without its trailing blanks (file names are blank-padded texts).
std::string_view trim_file_name(std::string_view name);

}  // namespace textio

#endif  // KOLA_TEXTIO_FILES_H_
