#include "textio/reading.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>
#include <utility>

#include "textio/editing.h"

namespace textio {

MemoryLines::MemoryLines(std::string text, std::string name)
    : text_(std::move(text)), name_(std::move(name)) {}

std::optional<std::string> MemoryLines::next_line() {
  // A text ending in a line end has no empty line after it.
  if (pos_ >= text_.size()) return std::nullopt;
  std::size_t end = pos_;
  while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
  std::optional<std::string> line(std::in_place, text_, pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size() && text_[pos_++] == '\r' && pos_ < text_.size() &&
      text_[pos_] == '\n') {
    ++pos_;  // CR LF is one line end
  }
  ++line_;
  return line;
}

namespace {

// The in-memory channel: one line, then the end.
class SingleLine final : public LineSource {
 public:
  explicit SingleLine(std::string_view line) : line_(line) {}
  std::optional<std::string> next_line() override {
    if (taken_) return std::nullopt;
    taken_ = true;
    return std::string(line_);
  }
  std::string_view name() const override { return "internal"; }
  long line_number() const override { return taken_ ? 1 : 0; }

 private:
  std::string_view line_;
  bool taken_ = false;
};

int fail(ReadFault* fault, int status, const LineSource& source, int field,
         std::string_view found) {
  if (fault != nullptr) {
    fault->status = status;
    fault->line = source.line_number();
    fault->field = field;
    // Surrounding blanks say nothing in a report.
    const std::size_t first = found.find_first_not_of(' ');
    found = first == std::string_view::npos
                ? std::string_view()
                : found.substr(first, found.find_last_not_of(' ') + 1 - first);
    fault->found = std::string(found);
  }
  return status;
}

// Fills a text of length L from the characters found, as a formatted A
// field would: shorter is left-justified and blank padded, longer keeps its
// rightmost L characters.
void store_field_text(const TextTarget& target, std::string_view field) {
  if (field.size() >= target.length) {
    *target.text = std::string(field.substr(field.size() - target.length));
  } else {
    *target.text = std::string(field);
    target.text->resize(target.length, ' ');
  }
}

// Reads fields off the lines of a source, driven by the layout interpreter.
class FieldReader {
 public:
  FieldReader(const Layout& layout, LineSource& source,
              std::span<const ReadTarget> targets, ReadFault* fault)
      : layout_(layout), source_(source), targets_(targets), fault_(fault) {}

  int run() {
    if (!next_record()) return status_;
    detail::interpret(layout_, *this);
    return status_;
  }

  bool more() const { return next_ < targets_.size(); }
  void literal(const Node& node) { pos_ += layout_.literal_size(node); }
  void move_by(int n) { pos_ += static_cast<std::size_t>(n); }
  void move_to(int column) { pos_ = static_cast<std::size_t>(column - 1); }
  void backslash() {}

  bool next_record() {
    std::optional<std::string> line = source_.next_line();
    if (!line) {
      status_ = fail(fault_, kStatusEnd, source_, field_number(), "");
      return false;
    }
    line_ = std::move(*line);
    pos_ = 0;
    return true;
  }

  bool data(const Node& node) {
    const ReadTarget& target = targets_[next_];
    int status = kStatusOk;
    std::string_view field;
    if (node.kind == Node::Kind::kText) {
      const auto* text = std::get_if<TextTarget>(&target);
      assert(text != nullptr && "a number read through A");
      const std::size_t width = node.width > 0
                                    ? static_cast<std::size_t>(node.width)
                                    : (text != nullptr ? text->length : 0);
      std::string padded(columns(width));
      padded.resize(width, ' ');  // a short line reads as blanks
      pos_ += width;
      if (text != nullptr) store_field_text(*text, padded);
    } else {
      field = numeric_field(static_cast<std::size_t>(node.width));
      if (node.kind == Node::Kind::kInteger) {
        std::int32_t value = 0;
        status = parse_integer(field, value);
        if (auto* const* i = std::get_if<std::int32_t*>(&target)) {
          if (status == kStatusOk) **i = value;
        } else {
          assert(!"a real or a text read through I");
        }
      } else {
        double value = 0.0;
        status = parse_real(field, node.digits, value);
        if (auto* const* d = std::get_if<double*>(&target)) {
          if (status == kStatusOk) **d = value;
        } else {
          assert(!"an integer or a text read through F or E");
        }
      }
    }
    if (status != kStatusOk) {
      status_ = fail(fault_, status, source_, field_number(), field);
      return false;
    }
    ++next_;
    return true;
  }

 private:
  int field_number() const { return static_cast<int>(next_) + 1; }

  // Up to `width` characters from the position; fewer past the line's end.
  std::string_view columns(std::size_t width) const {
    const std::string_view line(line_);
    if (pos_ >= line.size()) return {};
    return line.substr(pos_, std::min(width, line.size() - pos_));
  }

  // A number's field; a comma ends it early and the next field starts after
  // the comma.
  std::string_view numeric_field(std::size_t width) {
    std::string_view field = columns(width);
    const std::size_t comma = field.find(',');
    if (comma != std::string_view::npos) {
      field = field.substr(0, comma);
      pos_ += comma + 1;
    } else {
      pos_ += width;
    }
    return field;
  }

  const Layout& layout_;
  LineSource& source_;
  std::span<const ReadTarget> targets_;
  ReadFault* fault_;
  std::size_t next_ = 0;
  std::string line_;
  std::size_t pos_ = 0;
  int status_ = kStatusOk;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_quote(char c) { return c == '\'' || c == '"'; }

// A quoted text whose opening quote is value[0]; the quote doubled stands for
// itself. Returns its length, the closing quote included (all of `value` when
// it has none), and appends the text between the quotes to `*text` when
// given.
std::size_t quoted_length(std::string_view value, std::string* text) {
  const char quote = value[0];
  std::size_t i = 1;
  while (i < value.size()) {
    if (value[i] == quote) {
      if (i + 1 < value.size() && value[i + 1] == quote) {
        if (text != nullptr) text->push_back(quote);
        i += 2;
        continue;
      }
      return i + 1;
    }
    if (text != nullptr) text->push_back(value[i]);
    ++i;
  }
  return i;
}

// One free-form value into its target.
int store_free(const ReadTarget& target, std::string_view value) {
  if (auto* const* i = std::get_if<std::int32_t*>(&target)) {
    std::int32_t v = 0;
    const int status = parse_integer(value, v);
    if (status == kStatusOk) **i = v;
    return status;
  }
  if (auto* const* d = std::get_if<double*>(&target)) {
    double v = 0.0;
    const int status = parse_real(value, -1, v);
    if (status == kStatusOk) **d = v;
    return status;
  }
  const TextTarget& text = std::get<TextTarget>(target);
  std::string s;
  if (!value.empty() && is_quote(value[0])) {
    static_cast<void>(quoted_length(value, &s));
  } else {
    s = std::string(value);
  }
  // A free-form text is assigned: cut on the right, blank padded.
  s.resize(text.length, ' ');
  *text.text = std::move(s);
  return kStatusOk;
}

int bad_status_for(const ReadTarget& target) {
  return std::holds_alternative<std::int32_t*>(target) ? kStatusBadInteger
                                                       : kStatusBadReal;
}

// The end of a free-form value starting at `pos`: a quoted text runs to its
// closing quote, anything else to the next separator.
std::size_t value_end(const std::string& line, std::size_t pos) {
  std::size_t i = pos;
  if (is_quote(line[pos])) {
    i += quoted_length(std::string_view(line).substr(pos), nullptr);
  }
  while (i < line.size() && !ends_value(line[i])) ++i;
  return i;
}

}  // namespace

int read_formatted(const Layout& layout, LineSource& source,
                   std::span<const ReadTarget> targets, ReadFault* fault) {
  FieldReader reader(layout, source, targets, fault);
  return reader.run();
}

int decode(const Layout& layout, std::string_view line,
           std::span<const ReadTarget> targets, ReadFault* fault) {
  SingleLine source(line);
  return read_formatted(layout, source, targets, fault);
}

int read_free(LineSource& source, std::span<const ReadTarget> targets,
              ReadFault* fault) {
  std::optional<std::string> line = source.next_line();
  if (!line) return fail(fault, kStatusEnd, source, 1, "");
  const std::size_t count = targets.size();
  std::size_t next = 0;
  std::size_t pos = 0;
  bool after_value = false;  // a comma after a value only separates
  while (next < count) {
    if (pos >= line->size()) {
      // A line end acts as a blank: go on with the next line.
      line = source.next_line();
      if (!line) {
        return fail(fault, kStatusEnd, source, static_cast<int>(next) + 1, "");
      }
      pos = 0;
      continue;
    }
    const char c = (*line)[pos];
    if (is_blank(c)) {
      ++pos;
      continue;
    }
    if (c == ',') {
      ++pos;
      if (!after_value) ++next;  // a null value: the item keeps its value
      after_value = false;
      continue;
    }
    if (c == '/') return kStatusOk;  // the rest keep their values

    const std::size_t end = value_end(*line, pos);
    const std::string_view token =
        std::string_view(*line).substr(pos, end - pos);
    pos = end;
    after_value = true;

    // r*value, or r* alone for r null values.
    std::size_t repeat = 1;
    std::string_view value = token;
    const std::size_t star = token.find('*');
    if (star != std::string_view::npos && !is_quote(token[0])) {
      const std::string_view count_text = token.substr(0, star);
      const bool digits =
          !count_text.empty() &&
          std::all_of(count_text.begin(), count_text.end(),
                      [](char d) { return d >= '0' && d <= '9'; });
      std::size_t r = 0;
      for (char d : count_text) {
        if (!digits) break;
        r = std::min<std::size_t>(r * 10 + static_cast<std::size_t>(d - '0'),
                                  count);
      }
      const bool text = std::holds_alternative<TextTarget>(targets[next]);
      if (digits && r > 0) {
        repeat = r;
        value = token.substr(star + 1);
      } else if (!text) {  // a text may hold an asterisk
        return fail(fault, bad_status_for(targets[next]), source,
                    static_cast<int>(next) + 1, token);
      }
    }
    for (std::size_t k = 0; k < repeat && next < count; ++k, ++next) {
      if (value.empty()) continue;  // r* : nulls
      const int status = store_free(targets[next], value);
      if (status != kStatusOk) {
        return fail(fault, status, source, static_cast<int>(next) + 1, token);
      }
    }
  }
  // After the last item the rest of the line is skipped: the next read
  // starts on the next line.
  return kStatusOk;
}

}  // namespace textio
