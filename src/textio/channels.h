// Channels: where records go (console, printer, disk files, memory) and the
// byte-level devices behind them. Tests replace the devices, never the rules.
#ifndef KOLA_TEXTIO_CHANNELS_H_
#define KOLA_TEXTIO_CHANNELS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/layout.h"
#include "textio/reading.h"

namespace textio {

// Something that takes rendered records. Sinks never throw: they keep their
// first write error, which the owner checks when it closes them.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void put(const Rendered& records) = 0;
  virtual const std::optional<std::string>& error() const = 0;

  // Renders into storage the sink keeps, so a write allocates nothing once
  // the sink has seen records that long. A put() must not write to its own
  // sink.
  template <class... Args>
  void write(const Layout& layout, const Args&... args) {
    render_into(rendered_, layout, args...);
    put(rendered_);
  }

 private:
  Rendered rendered_;
};

// A sink that owns a file or a device: close() flushes, releases it and
// returns the first error (nullopt when every byte arrived). Closing twice is
// harmless; records put after close() are an error.
class ChannelSink : public RecordSink {
 public:
  virtual std::optional<std::string> close() = 0;
};

// ASA carriage control, shared by the console and the printer: turns records
// into the bytes of the line-oriented device, writing line ends lazily.
// Column 1 of a record is the control character (blank: new line, '0': one
// empty line first, '1': new page, '+': overprint), unless the line is
// continued after a record ended by \, when the record is appended whole.
class CarriageControl {
 public:
  // Appends the bytes of the records to `out`.
  void put(const Rendered& records, std::string& out);
  // CR LF when a line is open (continued or not); the cursor is then fresh.
  void end_open_line(std::string& out);
  // Before a keyboard read: CR LF when a line is open and not continued.
  void before_read(std::string& out);
  // After the user ended a typed line with Enter: a fresh line.
  void after_read();
  bool line_open() const { return open_; }
  bool continued() const { return continued_; }

 private:
  bool open_ = false;       // a printed line waits for its line end
  bool continued_ = false;  // the last record ended with '\'
};

// Keyboard and screen as bytes; tests use a ScriptedTerminal.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual std::optional<std::string> read_line() = 0;  // without line end
};

// The console: ASA carriage control, lazy line ends (CR LF), continuation
// after a record ended by \, and keyboard lines. Records show their control
// characters as '?' (see shown_on_console): a name or a title from a file
// never acts on the terminal.
class Console final : public RecordSink, public LineSource {
 public:
  explicit Console(Terminal& terminal);
  void put(const Rendered& records) override;
  // put() with the bytes as they are: CLEARSCREEN's escape sequence.
  void put_verbatim(const Rendered& records);
  const std::optional<std::string>& error() const override { return error_; }

  // A keyboard line; ends an open line first unless it is continued.
  std::optional<std::string> next_line() override;
  std::string_view name() const override { return "console"; }
  long line_number() const override { return lines_read_; }

  // Ends the open line, if any, with CR LF (before the pause and stop texts).
  void end_open_line();
  // Writes raw bytes: the command pause prompt, the stop text.
  void write_raw(std::string_view bytes);
  bool line_open() const { return asa_.line_open(); }
  bool continued() const { return asa_.continued(); }

 private:
  Terminal& terminal_;
  std::optional<std::string> error_;
  CarriageControl asa_;
  long lines_read_ = 0;
};

// Records kept in memory, as a disk file would hold them: each record whole
// (column 1 included) followed by CR LF, unless it was left open; the next
// record then continues that line. For tests and the numeric core.
class MemorySink final : public RecordSink {
 public:
  void put(const Rendered& records) override;
  const std::optional<std::string>& error() const override { return error_; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

  // The disk-file form of records, appended to `out`.
  static void append_records(const Rendered& records, std::string& out);

 private:
  std::string text_;
  std::optional<std::string> error_;
};

}  // namespace textio

#endif  // KOLA_TEXTIO_CHANNELS_H_
