// Test doubles for the keyboard and screen. Header only, for every folder's
// tests.
#ifndef KOLA_TEXTIO_TESTING_H_
#define KOLA_TEXTIO_TESTING_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/channels.h"

namespace textio {

// A keyboard that types the given lines in order, then reports the end of
// input; a screen that records every byte written, in order.
class ScriptedTerminal final : public Terminal {
 public:
  ScriptedTerminal() = default;
  explicit ScriptedTerminal(std::vector<std::string> lines)
      : script_(lines.begin(), lines.end()) {}

  void write(std::string_view bytes) override { output_.append(bytes); }
  std::optional<std::string> read_line() override {
    ++reads_;
    if (script_.empty()) return std::nullopt;
    std::string line = std::move(script_.front());
    script_.pop_front();
    return line;
  }

  // Every byte written so far.
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }
  // Lines still to be typed, and reads asked for (those past the end too).
  std::size_t remaining() const { return script_.size(); }
  std::size_t reads() const { return reads_; }
  void type(std::string line) { script_.push_back(std::move(line)); }

 private:
  std::deque<std::string> script_;
  std::string output_;
  std::size_t reads_ = 0;
};

// A console on a scripted terminal.
struct ScriptedConsole {
  explicit ScriptedConsole(std::vector<std::string> lines = {})
      : terminal(std::move(lines)) {}
  const std::string& output() const { return terminal.output(); }

  ScriptedTerminal terminal;
  Console console{terminal};
};

}  // namespace textio

#endif  // KOLA_TEXTIO_TESTING_H_
