// Reading records: formatted input through a layout, free-form input, and the
// status numbers a read reports.
#ifndef KOLA_TEXTIO_READING_H_
#define KOLA_TEXTIO_READING_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "textio/layout.h"

namespace textio {

// Status numbers of a read.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusBadInteger = 6101;
inline constexpr int kStatusBadReal = 6103;
inline constexpr int kStatusOutOfRange = 6102;  // too large for its type
inline constexpr int kStatusEnd = -1;           // the input ended

// A fixed-length text that a read fills: `*text` is resized to `length`,
// padded with blanks.
struct TextTarget {
  std::string* text;
  std::size_t length;
};

// Where a read puts one value.
using ReadTarget = std::variant<std::int32_t*, double*, TextTarget>;

// A source of lines: the keyboard, a disk file, a text in memory. Lines come
// without their line end.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::optional<std::string> next_line() = 0;  // nullopt: input ended
  virtual std::string_view name() const = 0;           // for error reports
  virtual long line_number() const = 0;  // of the line last returned
};

// The lines of a text in memory, split as a disk file's are (CR, LF or
// CR LF).
class MemoryLines final : public LineSource {
 public:
  explicit MemoryLines(std::string text, std::string name = "internal");
  std::optional<std::string> next_line() override;
  std::string_view name() const override { return name_; }
  long line_number() const override { return line_; }

 private:
  std::string text_;
  std::string name_;
  std::size_t pos_ = 0;
  long line_ = 0;
};

// What went wrong in a read, for run-time error reports.
struct ReadFault {
  int status = kStatusOk;
  long line = 0;      // line number in the source
  int field = 0;      // 1-based number of the item that failed
  std::string found;  // the field's text, without surrounding blanks
};

// Formatted read: takes one line at the start, one more at each / and at each
// reversion; columns past a line's end read as blanks. Returns the status;
// on failure the failing item's value is undefined and `fault` (when given)
// holds that status and says where. Items before it keep what they read.
int read_formatted(const Layout& layout, LineSource& source,
                   std::span<const ReadTarget> targets,
                   ReadFault* fault = nullptr);

// Free-form (list-directed) read over as many lines as it needs: values
// separated by blanks, tabs, a comma or a line end; a slash ends the read;
// ",," and "r*" leave items as they were; "r*value" repeats. The rest of the
// last line is skipped. At the end of the input the values read so far stay.
// A failure fills `fault` as read_formatted's does.
int read_free(LineSource& source, std::span<const ReadTarget> targets,
              ReadFault* fault = nullptr);

// Decodes one line already read through the layout (e.g. "(I2)"), as
// read_formatted over a source holding that line alone: a layout that asks
// for a second line gives kStatusEnd.
int decode(const Layout& layout, std::string_view line,
           std::span<const ReadTarget> targets, ReadFault* fault = nullptr);

}  // namespace textio

#endif  // KOLA_TEXTIO_READING_H_
