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

  template <class... Args>
  void write(const Layout& layout, const Args&... args) {
    put(render(layout, args...));
  }
};

// Keyboard and screen as bytes; tests use a ScriptedTerminal.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual std::optional<std::string> read_line() = 0;  // without line end
};

// The console: ASA carriage control, lazy line ends (CR LF), continuation
// after a record ended by \, and keyboard lines.
class Console final : public RecordSink, public LineSource {
 public:
  explicit Console(Terminal& terminal);
  void put(const Rendered& records) override;
  const std::optional<std::string>& error() const override { return error_; }

  // A keyboard line; ends an open line first unless it is continued.
  std::optional<std::string> next_line() override;
  std::string_view name() const override { return "console"; }
  long line_number() const override { return lines_read_; }

  // Ends the open line, if any, with CR LF (before the pause and stop texts).
  void end_open_line();
  // Writes raw bytes: the command pause prompt, the stop text.
  void write_raw(std::string_view bytes);
  bool line_open() const;

 private:
  Terminal& terminal_;
  std::optional<std::string> error_;
  bool pending_ = false;       // a printed line waits for its line end
  bool continuation_ = false;  // the last record ended with '\'
  long lines_read_ = 0;
};

// Records kept in memory, as a disk file would hold them: each record
// followed by CR LF unless it was left open. For tests and the numeric core.
class MemorySink final : public RecordSink {
 public:
  void put(const Rendered& records) override;
  const std::optional<std::string>& error() const override { return error_; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
  std::optional<std::string> error_;
};

}  // namespace textio

#endif  // KOLA_TEXTIO_CHANNELS_H_
