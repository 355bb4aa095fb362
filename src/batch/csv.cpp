/*
 * Reads CSV records through a 64 KiB buffer filled by pread at explicit offsets, so a caller can
 * note a record's offset and line and later seek() back to it. next() is a small state machine
 * over get() and peek(), which call fill() when the buffer runs out; the offset of the current
 * byte is buffer_offset_ + pos_ throughout. The free functions guess a header's delimiter, split a
 * line held in memory by the same quoting rules, and quote a field for output.
 */
#include "batch/csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "textio/files.h"

namespace batch {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string describe(std::string_view what, std::string_view path, int error) {
  return std::string(what) + " " + std::string(path) + ": " +
         std::strerror(error);
}

}  // namespace

std::optional<CsvReader> CsvReader::open(const std::string& path,
                                         std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error != nullptr) *error = "cannot open " + path + ": " + why;
    return std::nullopt;
  };
  // c_str() would end at the NUL, and a file with a shorter name would be opened.
  if (path.find('\0') != std::string::npos) {
    return refuse("the name holds a NUL character");
  }
  // Without waiting: a FIFO opens at once, to be refused below (the reader
  // goes back to offsets found before, which only a regular file has).
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refuse(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close() may change errno.
    const int why = errno;
    ::close(fd);
    return refuse(std::strerror(why));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return refuse(textio::not_a_regular_file(info.st_mode));
  }
  // O_NONBLOCK was wanted for the opening alone; reads afterwards use the file's other flags
  // unchanged.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return CsvReader(fd, path);
}

CsvReader::CsvReader(int fd, std::string path)
    : fd_(fd), path_(std::move(path)) {}

// The members' initializers have set fd_ to -1, so the assignment finds nothing to close here.
CsvReader::CsvReader(CsvReader&& other) noexcept { *this = std::move(other); }

CsvReader& CsvReader::operator=(CsvReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // The source is left with -1, so its destructor does not close the descriptor a second time.
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    delimiter_ = other.delimiter_;
    buffer_ = std::move(other.buffer_);
    pos_ = other.pos_;
    buffer_offset_ = other.buffer_offset_;
    next_read_ = other.next_read_;
    line_ = other.line_;
    at_end_ = other.at_end_;
    error_ = std::move(other.error_);
  }
  return *this;
}

CsvReader::~CsvReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Emptying the buffer with pos_ at 0 makes the next get() or peek() read at `offset`. at_end_ is
// cleared so that reading can resume after the end was reached, but an earlier read error stays
// and keeps fill() false.
void CsvReader::seek(std::int64_t offset, long line) {
  buffer_.clear();
  pos_ = 0;
  buffer_offset_ = offset;
  next_read_ = offset;
  line_ = line;
  at_end_ = false;
}

// Replaces the whole buffer, so it may be called only once the buffer is used up. At the end the
// buffer is left empty with buffer_offset_ at the end of the data, which keeps the offset sum
// valid.
bool CsvReader::fill() {
  if (at_end_ || error_) return false;
  buffer_offset_ = next_read_;
  buffer_.resize(kChunk);
  pos_ = 0;
  ssize_t n = 0;
  do {
    n = ::pread(fd_, buffer_.data(), buffer_.size(), off_t(next_read_));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = describe("cannot read", path_, errno);
    buffer_.clear();
    at_end_ = true;
    return false;
  }
  buffer_.resize(std::size_t(n));
  next_read_ += n;
  return true;
}

// The cast keeps bytes from 0x80 up positive, so that none is taken for the -1 of the end.
int CsvReader::get() {
  if (pos_ == buffer_.size() && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_++]);
}

int CsvReader::peek() {
  if (pos_ == buffer_.size() && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

std::optional<std::string> CsvReader::first_line() {
  seek(0, 1);
  std::string line;
  int c = 0;
  bool any = false;
  while ((c = get()) >= 0 && c != '\n' && c != '\r') {
    line.push_back(char(c));
    any = true;
  }
  seek(0, 1);
  // An empty file gives nullopt, while a file that begins with a line end gives an empty string.
  if (!any && c < 0) return std::nullopt;
  if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  return line;
}

bool CsvReader::next(CsvRecord& record) {
  record.fields.clear();
  record.open_quote = false;
  // Skip empty lines (and the byte order mark at the very start).
  for (;;) {
    // peek() comes before the look into buffer_ because it fills the buffer. Once the mark is
    // skipped the offset is 3, so the test cannot hold again on the next turn.
    if (buffer_offset_ + std::int64_t(pos_) == 0 && peek() >= 0 &&
        std::string_view(buffer_).starts_with(kByteOrderMark)) {
      pos_ += kByteOrderMark.size();
    }
    const int c = peek();
    if (c < 0) return false;
    if (c == '\r') {
      ++pos_;
      if (peek() == '\n') ++pos_;
      ++line_;
      continue;
    }
    if (c == '\n') {
      ++pos_;
      ++line_;
      continue;
    }
    break;
  }
  // Taken after the empty lines and the mark, so seek(offset, line) lands on the record's first
  // character.
  record.line = line_;
  record.offset = buffer_offset_ + std::int64_t(pos_);
  std::string field;
  bool quoted = false;  // inside quotes
  bool at_start = true;  // nothing of the cell read yet
  for (;;) {
    const int c = get();
    // A last record without a line end still counts; the fields read so far are returned.
    if (c < 0) {
      record.open_quote = quoted;
      break;
    }
    if (quoted) {
      if (c == '"') {
        if (peek() == '"') {
          ++pos_;
          field.push_back('"');
        } else {
          quoted = false;
        }
      } else {
        // A CR LF inside quotes is counted once, at its LF, though both characters are kept in the
        // field.
        if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
        field.push_back(char(c));
      }
      continue;
    }
    // A quote opens a quoted cell only at the cell's start; elsewhere it is
    // a character of the cell.
    if (c == '"' && at_start) {
      quoted = true;
      at_start = false;
      continue;
    }
    if (c == delimiter_) {
      record.fields.push_back(std::move(field));
      field.clear();
      at_start = true;
      continue;
    }
    at_start = false;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && peek() == '\n') ++pos_;
      ++line_;
      break;
    }
    field.push_back(char(c));
  }
  // The last cell has no delimiter after it, so it is added here: "a,b," gives three fields, the
  // third empty.
  record.fields.push_back(std::move(field));
  return true;
}

char guess_delimiter(std::string_view header) {
  std::array<int, 3> counts{};
  constexpr std::array<char, 3> kDelimiters{',', ';', '\t'};
  bool quoted = false;
  for (char c : header) {
    // A doubled quote flips the state twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;  // a stray quote mid-cell may mislead: a guess
    for (std::size_t i = 0; i < kDelimiters.size(); ++i) {
      if (c == kDelimiters[i]) ++counts[i];
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    // Strictly greater, so a tie goes to the earlier delimiter: "a,b;c" counts 1 and 1 and gives
    // ','.
    if (counts[i] > counts[best]) best = i;
  }
  return kDelimiters[best];
}

// Follows the quote rules of next(), but CR and LF are ordinary characters here. With ';', the
// line a;"b;c"; gives a, b;c and an empty field.
std::vector<std::string> split_line(std::string_view line, char delimiter) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  bool at_start = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && at_start) {
      quoted = true;
      at_start = false;
    } else if (c == delimiter) {
      fields.push_back(std::move(field));
      field.clear();
      at_start = true;
    } else {
      field.push_back(c);
      at_start = false;
    }
  }
  fields.push_back(std::move(field));
  return fields;
}

std::string csv_field(std::string_view text) {
  const bool quote =
      text.find_first_of(",\"\r\n") != std::string_view::npos ||
      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  // Inner quotes are doubled, which next() undoes: say "hi" becomes "say ""hi""".
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace batch
