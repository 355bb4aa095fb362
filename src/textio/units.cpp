/*
 * Sends records for a unit number to the console (unit 0) or to the sink of one of units 5 to 8, a
 * file or the printer. A unit may be written before it is connected: its first put then takes a
 * name from the constructor's arguments or asks for one at the console. Names from either are
 * checked against the control file, the caller's list and what was connected before; names passed
 * straight to connect_file are not. Errors from closing a sink are returned to whoever closes or
 * replaces it.
 */
#include "textio/units.h"

#include <cassert>
#include <utility>

#include "textio/errors.h"
#include "textio/file_identity.h"
#include "textio/files.h"
#include "textio/printer.h"

namespace textio {

namespace {

constexpr int kFirstUnit = 5;
constexpr int kLastUnit = 8;

std::size_t channel_index(int number) {
  // Callers must deal with unit 0 first, as it has no channel. Unit 5 gives index 0 and unit 8
  // index 3.
  assert(number >= kFirstUnit && number <= kLastUnit);
  return static_cast<std::size_t>(number - kFirstUnit);
}

std::string trim_blanks(std::string_view text) {
  return std::string(trim_file_name(text));
}

// The printer keeps its device name, as on the machines the files come from.
bool names_printer(std::string_view name) {
  if (name.size() != kPrinterFile.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Folds ASCII letters only, whatever the locale: 'a' is 97, and 97 - 32 is 65, 'A'. Only the
    // given name is folded, not kPrinterFile.
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (upper != kPrinterFile[i]) return false;
  }
  return true;
}

Rendered record(std::string text, bool open = false) {
  return Rendered{{std::move(text)}, open};
}

Rendered refusal(const std::string& name) {
  return record(" File " + name +
                " is in use by the program - please enter another file name");
}

}  // namespace

Units::Units(Console& console, std::vector<std::string> arguments,
             std::optional<std::string> printer_command)
    : console_(console),
      arguments_(std::move(arguments)),
      printer_command_(std::move(printer_command)),
      refused_{std::string(kControlFileName)} {
  // An unconnected channel calls back through owner with its number, so both must be set before
  // the first put. The pointer also ties the channels to this object's address.
  for (int n = kFirstUnit; n <= kLastUnit; ++n) {
    Channel& c = channel(n);
    c.owner = this;
    c.number = n;
  }
}

Units::~Units() {
  // A destructor cannot report the errors; a caller that wants them must close the units itself.
  for (int n = kFirstUnit; n <= kLastUnit; ++n) static_cast<void>(close(n));
}

void Units::set_refused_names(std::vector<std::string> names) {
  // The control file's name stays refused whatever the list says. Names connected earlier are
  // forgotten and may be used again unless they are listed.
  refused_.assign(1, std::string(kControlFileName));
  connected_.clear();
  printer_connected_ = false;
  for (std::string& name : names) {
    std::string trimmed = trim_blanks(name);
    if (!trimmed.empty()) refused_.push_back(std::move(trimmed));
  }
}

Units::Channel& Units::channel(int number) {
  return channels_[channel_index(number)];
}

RecordSink& Units::unit(int number) {
  if (number == 0) return console_;
  return channel(number);
}

std::optional<std::string> Units::connect(int number,
                                          std::unique_ptr<ChannelSink> sink) {
  std::optional<std::string> previous = close(number);
  channel(number).sink = std::move(sink);
  return previous;
}

std::optional<std::string> Units::connect_file(int number,
                                               std::string_view name) {
  const std::string file = trim_blanks(name);
  if (names_printer(file)) return connect_printer(number);
  // Closing the unit does not take the name off this list, so a later question still refuses it,
  // until set_refused_names clears the list.
  connected_.push_back(file);
  return connect(number, std::make_unique<FileSink>(file));
}

std::optional<std::string> Units::connect_printer(int number) {
  printer_connected_ = true;
  // The previous device is closed before a new printer command starts.
  std::optional<std::string> previous = close(number);
  channel(number).sink = std::make_unique<Printer>(console_, printer_command_);
  return previous;
}

bool Units::connected(int number) const {
  if (number == 0) return true;
  return channels_[channel_index(number)].sink != nullptr;
}

std::optional<std::string> Units::close(int number) {
  if (number == 0) return std::nullopt;
  Channel& c = channel(number);
  if (!c.sink) return std::nullopt;
  std::optional<std::string> error = c.sink->close();
  // The sink goes even when closing failed, so a second close finds nothing and returns nullopt.
  c.sink.reset();
  return error;
}

bool Units::refused(std::string_view name) const {
  const std::string trimmed = trim_blanks(name);
  // The printer is refused by its flag, since connect_printer adds no name to the list.
  if (names_printer(trimmed)) return printer_connected_;
  for (const std::vector<std::string>* names : {&refused_, &connected_}) {
    for (const std::string& other : *names) {
      // Equal text is enough; only names that differ are put to same_file.
      if (trimmed == other || same_file(trimmed, other)) return true;
    }
  }
  return false;
}

std::string Units::ask_file_name(int number, bool say_missing) {
  for (;;) {
    if (say_missing) {
      console_.put(
          record(" File name missing or blank - please enter file name"));
    }
    console_.put(record(" UNIT " + std::to_string(number) + "? ", true));
    const std::optional<std::string> answer = console_.next_line();
    // Without this stop, an ended keyboard would leave the loop asking for ever.
    if (!answer) {
      throw FatalInput(
          "kola: the keyboard input ended at the file name "
          "question for UNIT " +
              std::to_string(number),
          FatalInput::kInputEnded);
    }
    std::string name = trim_blanks(*answer);
    if (name.empty()) {
      say_missing = true;
      continue;
    }
    if (refused(name)) {
      console_.put(refusal(name));
      // The refusal has already said what is wrong, so the next question comes without the
      // missing-name message.
      say_missing = false;
      continue;
    }
    return name;
  }
}

void Units::connect_unconnected(Channel& c) {
  bool say_missing = true;
  // Arguments are used in the order in which units first need a name, not by unit number: if unit
  // 7 is written first, it takes the first one. A blank or refused argument is used up as well,
  // and the question follows.
  if (next_argument_ < arguments_.size()) {
    std::string argument = trim_blanks(arguments_[next_argument_++]);
    if (!argument.empty() && !refused(argument)) {
      static_cast<void>(connect_file(c.number, argument));
      return;
    }
    if (!argument.empty()) {
      console_.put(refusal(argument));
      say_missing = false;
    }
  }
  static_cast<void>(
      connect_file(c.number, ask_file_name(c.number, say_missing)));
}

void Units::Channel::put(const Rendered& records) {
  // Returns only with a sink in place; if the keyboard input ends first, it throws and the records
  // are not written.
  if (!sink) owner->connect_unconnected(*this);
  sink->put(records);
}

const std::optional<std::string>& Units::Channel::error() const {
  // Static because a reference is returned, which must outlive the call.
  static const std::optional<std::string> kNone;
  return sink ? sink->error() : kNone;
}

}  // namespace textio
