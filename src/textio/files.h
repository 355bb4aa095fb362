// Disk files: records written whole with CR LF line ends, and lines read back
// with any of CR, LF or CR LF as line end.
#ifndef KOLA_TEXTIO_FILES_H_
#define KOLA_TEXTIO_FILES_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "textio/channels.h"
#include "textio/reading.h"

namespace textio {

// The most of one line of a file, or of the keyboard, that is kept; the rest
// of a longer line is skipped. Generous for any record of the system, and a
// bound on memory for input without line ends.
inline constexpr std::size_t kLongestLine = 64 * 1024;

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
  enum class Kind {
    // A file of the run: a symbolic link is never followed, and a name that
    // is not a regular file (a FIFO, a device, a folder) is refused.
    kOwnFile,
    // The printer: a link is followed, and a character device is taken too.
    kPrinter,
  };

  // Opens `name` (see trim_file_name) without waiting: a FIFO never holds
  // the program up.
  FileWriter(std::string_view name, Mode mode, Kind kind = Kind::kOwnFile);
  // Takes over an open descriptor, e.g. the write end of a pipe; error texts
  // say "cannot write to <name>". With a `timeout`, the descriptor is made
  // non-blocking and a write that finds no room for that long fails (see
  // timed_out()).
  FileWriter(int fd, std::string name,
             std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  ~FileWriter();  // flushes and closes; its error is then lost
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void write(std::string_view bytes);
  void flush();
  // Flushes and closes; returns the first error. Later calls return it again.
  std::optional<std::string> close();

  const std::optional<std::string>& error() const { return error_; }
  const std::string& name() const { return name_; }
  // The first error was a write that waited longer than the timeout.
  bool timed_out() const { return timed_out_; }

 private:
  void fail(std::string_view what, int error_number);

  std::string name_;
  std::string_view write_failure_ = "cannot write file";
  int fd_ = -1;
  std::optional<std::chrono::milliseconds> timeout_;
  bool timed_out_ = false;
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

// Why a file could not be opened for reading.
struct OpenFailure {
  std::string message;   // "cannot open file <name>: <reason>"
  std::string reason;    // the reason alone
  bool missing = false;  // no file of that name at all
};

// The lines of a disk file. A line ends at CR, LF or CR LF; a last line
// without line end counts. Of a line longer than kLongestLine the first
// kLongestLine bytes are kept and the rest is skipped. NUL bytes and bytes
// above 127 are kept as they are. A DOS end-of-file mark (Ctrl-Z) as the
// last byte of the file, or alone on its last line, ends the file there.
class FileLines final : public LineSource {
 public:
  // nullopt when the file cannot be opened for reading (missing, a folder,
  // no permission, anything but a regular file); `error` then gets a text
  // naming the file and the reason. A link is followed; a FIFO is refused
  // without waiting for a writer. See trim_file_name for `name`.
  static std::optional<FileLines> open(std::string_view name,
                                       std::string* error = nullptr);
  static std::optional<FileLines> open(std::string_view name,
                                       OpenFailure& failure);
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
  bool nothing_follows();  // true when no byte is left after the line end

  int fd_ = -1;
  std::string name_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool skip_lf_ = false;  // the last line ended at CR: a LF next is its pair
  bool at_end_ = false;
  long line_ = 0;
  std::optional<std::string> error_;
};

// The name of the file that `name` opens: without its leading and trailing
// blanks and tabs (file names are blank-padded texts). Every open, existence
// test and comparison of a file name goes through it, so the name that is
// checked is the name that is opened.
std::string_view trim_file_name(std::string_view name);

// Why a name that opened is refused as a file: "Is a directory", "Is a FIFO
// (named pipe)", and the like, for what `mode` (st_mode) says it is.
std::string not_a_regular_file(unsigned mode);

}  // namespace textio

#endif  // KOLA_TEXTIO_FILES_H_
