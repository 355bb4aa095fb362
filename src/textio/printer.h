// The printer device "PRN". Its stream gets the console's carriage control
// (CR LF line ends, a form feed for a new page) and goes either to the
// printer command named by KOLA_PRINTER, started without a shell, or, when
// there is none, to the end of a file named PRN in the working folder, so no
// earlier printout is lost.
#ifndef KOLA_TEXTIO_PRINTER_H_
#define KOLA_TEXTIO_PRINTER_H_

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/channels.h"
#include "textio/files.h"

namespace textio {

// The file the printout goes to when no printer command is set.
inline constexpr std::string_view kPrinterFile = "PRN";

// KOLA_PRINTER, when it is set and not empty.
std::optional<std::string> printer_command_from_environment();

// How long a printer command may keep the printout waiting, and may take to
// end once it has it all: KOLA_PRINTER_TIMEOUT in whole seconds (1 to
// 86400), else 60 seconds.
std::chrono::milliseconds printer_timeout_from_environment();

// Splits a command line into words as a POSIX shell does: blanks separate
// words; single quotes, double quotes and backslashes quote; nothing is
// expanded or globbed. nullopt (and a reason in `error`) for an unmatched
// quote or a line without words.
std::optional<std::vector<std::string>> split_command_words(
    std::string_view line, std::string* error = nullptr);

class Printer final : public ChannelSink {
 public:
  // With a command (not empty) the printout is piped to it; otherwise it is
  // appended to the file PRN (through a link; a regular file or a
  // character device). The command's standard output and standard error go
  // to the program's standard error, never into the screen. A command that
  // cannot be started, that exits with a nonzero status or that stops
  // reading early is reported on `console` as " PRINTER COMMAND <command>
  // FAILED: <reason>"; one that takes nothing of the printout for `timeout`,
  // or has not ended `timeout` after the printout's end, as " PRINTER
  // COMMAND <command> DID NOT FINISH", and is then ended. Either way the
  // printout is lost, the run goes on, and error() holds the same text. A
  // failure of the file PRN is only kept in error(), for the caller to
  // report. `console` must outlive the printer.
  Printer(
      Console& console, std::optional<std::string> command,
      std::chrono::milliseconds timeout = printer_timeout_from_environment());
  ~Printer() override;  // closes
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void put(const Rendered& records) override;
  const std::optional<std::string>& error() const override;
  // Ends the open line, flushes, and waits for the printer command.
  std::optional<std::string> close() override;

 private:
  void start_command();
  void report_command_failure(std::string_view reason);
  void report(std::string text);
  // Ends the command that did not finish in time and reaps it.
  void end_command();

  Console& console_;
  std::string command_;  // empty: the file PRN
  std::chrono::milliseconds timeout_;
  CarriageControl asa_;
  std::unique_ptr<FileWriter> out_;
  pid_t child_ = -1;
  std::optional<std::string> error_;
  std::string scratch_;
  bool closed_ = false;
};

}  // namespace textio

#endif  // KOLA_TEXTIO_PRINTER_H_
