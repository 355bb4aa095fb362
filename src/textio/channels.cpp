/*
 * Turns rendered records into bytes, for a line-oriented device or in disk-file form.
 * CarriageControl remembers between calls whether a line is open or continued, and Console sends
 * both output and keyboard reads through it, so their order decides where line ends fall. Control
 * characters are replaced before carriage control runs, which leaves the CR, LF and form feed
 * added there intact.
 */
#include "textio/channels.h"

#include "textio/console_text.h"

namespace textio {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

void CarriageControl::put(const Rendered& records, std::string& out) {
  const std::size_t n = records.records.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& record = records.records[i];
    if (continued_) {
      // The line left open by \ takes the record whole, control column too.
      out += record;
    } else {
      const char control = record.empty() ? ' ' : record.front();
      // An open line is ended first, except under '+', which returns to its
      // start instead.
      if (open_ && control != '+') out += kLineEnd;
      // With " A" on the open line, "0B" adds CR LF twice and then "B": the first ends A's line,
      // the second makes the empty one.
      switch (control) {
        case '0':
          out += kLineEnd;
          break;
        case '1':
          out += '\f';
          break;
        case '+':
          out += '\r';
          break;
        default:
          break;
      }
      if (!record.empty()) out.append(record, 1);
    }
    open_ = true;
    // Only the last record of a batch can stay continued. An empty batch skips the loop and leaves
    // both flags as they were.
    continued_ = records.open && i + 1 == n;
  }
}

void CarriageControl::end_open_line(std::string& out) {
  if (open_) out += kLineEnd;
  open_ = false;
  continued_ = false;
}

void CarriageControl::before_read(std::string& out) {
  // A prompt left open by \ takes the typed answer on its own line.
  if (open_ && !continued_) {
    out += kLineEnd;
    open_ = false;
  }
}

void CarriageControl::after_read() {
  open_ = false;
  continued_ = false;
}

Console::Console(Terminal& terminal) : terminal_(terminal) {}

void Console::put(const Rendered& records) {
  for (const std::string& record : records.records) {
    // One record with a control character is enough to have the whole batch copied and converted.
    if (!has_control_characters(record)) continue;
    Rendered shown{{}, records.open};
    for (const std::string& r : records.records) {
      shown.records.push_back(shown_on_console(r));
    }
    put_verbatim(shown);
    return;
  }
  put_verbatim(records);
}

void Console::put_verbatim(const Rendered& records) {
  std::string bytes;
  asa_.put(records, bytes);
  if (!bytes.empty()) terminal_.write(bytes);
}

std::optional<std::string> Console::next_line() {
  std::string bytes;
  asa_.before_read(bytes);
  if (!bytes.empty()) terminal_.write(bytes);
  std::optional<std::string> line = terminal_.read_line();
  if (line) {
    ++lines_read_;
    asa_.after_read();  // the user's Enter moved the cursor to a fresh line
  }
  return line;
}

void Console::end_open_line() {
  std::string bytes;
  asa_.end_open_line(bytes);
  if (!bytes.empty()) terminal_.write(bytes);
}

void Console::write_raw(std::string_view bytes) { terminal_.write(bytes); }

void MemorySink::append_records(const Rendered& records, std::string& out) {
  const std::size_t n = records.records.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += records.records[i];
    // Two records " A" and " B" put open give " A", CR LF, " B".
    if (!(records.open && i + 1 == n)) out += kLineEnd;
  }
}

void MemorySink::put(const Rendered& records) {
  append_records(records, text_);
}

}  // namespace textio
