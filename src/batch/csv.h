// CSV records read from a file, from its start or from a byte offset found
// earlier: fields split at the delimiter, quoted fields ("" stands for one
// quote, delimiters and line ends inside are kept), CR, LF or CR LF ending
// a record, and a UTF-8 byte order mark at the start of the file skipped.
// Empty lines are no records.
#ifndef KOLA_BATCH_CSV_H_
#define KOLA_BATCH_CSV_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct CsvRecord {
  std::vector<std::string> fields;
  long line = 0;           // 1-based line where the record starts
  std::int64_t offset = 0;  // byte offset of its first character
  bool open_quote = false;  // the file ended inside a quoted field
};

class CsvReader {
 public:
  // nullopt when the file cannot be opened for reading (or is a folder);
  // `error` then says which and why.
  static std::optional<CsvReader> open(const std::string& path,
                                       std::string* error);
  CsvReader(CsvReader&& other) noexcept;
  CsvReader& operator=(CsvReader&& other) noexcept;
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;
  ~CsvReader();

  void set_delimiter(char delimiter) { delimiter_ = delimiter; }
  // Goes on from a record found before (its offset and line).
  void seek(std::int64_t offset, long line);

  // The next record; false at the end of the file or after a read failure
  // (see error()).
  bool next(CsvRecord& record);
  const std::optional<std::string>& error() const { return error_; }
  const std::string& path() const { return path_; }

  // The first line of the file (without its line end and byte order mark),
  // for deciding what kind of file it is; reads from the start and leaves
  // the reader there.
  std::optional<std::string> first_line();

 private:
  CsvReader(int fd, std::string path);
  bool fill();  // false at the end of the file or on failure
  // The next byte, or -1 at the end.
  int get();
  int peek();

  int fd_ = -1;
  std::string path_;
  char delimiter_ = ',';
  std::string buffer_;
  std::size_t pos_ = 0;
  std::int64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  std::int64_t next_read_ = 0;      // file offset of the next pread
  long line_ = 1;
  bool at_end_ = false;
  std::optional<std::string> error_;
};

// The delimiter of a header line: the most frequent of ',', ';' and tab
// outside quotes; ',' when none.
[[nodiscard]] char guess_delimiter(std::string_view header);

// One line split as a record (a quoted line end cannot occur in it).
[[nodiscard]] std::vector<std::string> split_line(std::string_view line,
                                                  char delimiter);

// A field as it may be written into a CSV file: quoted when it holds the
// delimiter ',', a quote, a CR or a LF, or starts or ends with a blank.
[[nodiscard]] std::string csv_field(std::string_view text);

}  // namespace batch

#endif  // KOLA_BATCH_CSV_H_
