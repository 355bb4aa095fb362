#include "classic/data_file.h"

#include <array>
#include <optional>
#include <string>

#include "textio/layout.h"

namespace classic {
namespace {

constexpr textio::Layout kTitleRecord{"(A60)"};

// Keeps the text of the last line handed out, for the malformed-record
// message.
class TrackedLines final : public textio::LineSource {
 public:
  explicit TrackedLines(textio::LineSource& source) : source_(source) {}
  std::optional<std::string> next_line() override {
    std::optional<std::string> line = source_.next_line();
    if (line) last_ = *line;
    return line;
  }
  std::string_view name() const override { return source_.name(); }
  long line_number() const override { return source_.line_number(); }
  const std::string& last() const { return last_; }

 private:
  textio::LineSource& source_;
  std::string last_;
};

}  // namespace

DataFileRead read_observations(textio::LineSource& source,
                               models::ObservationSet& obs) {
  DataFileRead result;
  obs.NOBS = 0;
  obs.NRET = 0;
  TrackedLines lines(source);

  std::string title;
  const std::array<textio::ReadTarget, 1> title_target{
      textio::TextTarget{&title, 60}};
  if (textio::read_formatted(kTitleRecord, lines, title_target) >= 0) {
    // The same three values across records: a null or a slash keeps the
    // value the previous record gave.
    double x = 0.0, y = 0.0, w = 0.0;
    const std::array<textio::ReadTarget, 3> targets{&x, &y, &w};
    int reads = 0;
    for (; reads < kMaxDataRecords; ++reads) {
      textio::ReadFault fault;
      const int status = textio::read_free(lines, targets, &fault);
      if (status < 0) break;
      if (status != textio::kStatusOk) {
        result.status = DataFileRead::Status::kMalformed;
        result.line = fault.line > 0 ? fault.line : lines.line_number();
        result.text = lines.last();
        break;
      }
      if (x < 0.0) {
        obs.NRET = obs.NOBS;  // the separator
        continue;
      }
      if (obs.NOBS >= models::ObservationSet::kCapacity) continue;
      obs.X[obs.NOBS] = x;
      obs.Y[obs.NOBS] = y;
      obs.W[obs.NOBS] = w;
      ++obs.NOBS;
    }
    if (reads == kMaxDataRecords) {
      double sx = x, sy = y, sw = w;
      const std::array<textio::ReadTarget, 3> scratch{&sx, &sy, &sw};
      // Only a record that would have been read: not an unreadable line.
      result.records_beyond =
          textio::read_free(lines, scratch) == textio::kStatusOk;
    }
  }
  if (obs.NRET == 0) obs.NRET = obs.NOBS;
  return result;
}

}  // namespace classic
