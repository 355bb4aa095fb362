// The real Hollern clay example (examples/hollern) as the whole-program
// hardening tests start from it: its data file, its KOLA.CTL with any line
// replaced, and the keys of a session. Header only: the whole-program test
// target takes only the *_test.cpp files.
#ifndef KOLA_TESTS_HOLLERN_FIXTURE_H_
#define KOLA_TESTS_HOLLERN_FIXTURE_H_

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kola_process.h"
#include "textio/testing.h"

namespace hollern {

inline std::string data() {
  return textio::file_bytes(std::filesystem::path(KOLA_SOURCE_DIR) /
                            "examples" / "hollern" / "HOLLERN.DAT");
}

// KOLA.CTL of the example, line by line (without line ends): a fit of
// retention and log-conductivity data with the property table, the report
// to HOLLERN.OUT.
struct ControlFile {
  std::array<std::string, 10> lines = {
      "HOLLERN.DAT ",
      "HOLLERN.OUT ",
      "RETPLT.OUT  ",
      "CONPLT.OUT  ",
      "HOLLERN CLAY: RETENTION AND LOG-CONDUCTIVITY, MUALEM M=1-1/N",
      "    3    4    0    1    1    5   50",
      "WCR  WCS  ALPHAN    M    L    KS   ",
      "    .00000    .55000    .05000   1.08000    .00000    .50000"
      "1500.00000",
      "    0    1    1    1    0    0    1",
      "   1.00000   20"};

  // Line `n` (from 1) replaced; a file name is padded to its 12 columns.
  ControlFile& with(int n, std::string text) {
    if (n <= 4 && text.size() < 12) text.resize(12, ' ');
    lines[static_cast<std::size_t>(n - 1)] = std::move(text);
    return *this;
  }
  std::string text() const {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
  }
};

// Typed lines, each ended by CR LF.
inline std::string keys(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Past the three listing screens without a change.
inline const std::vector<std::string> kPastListing = {"", "", ""};

// Ends a session whatever is still asked: a pause takes the first empty
// line, the menu refuses it and quits at the 4 that follows.
inline const std::vector<std::string> kQuit = {"", "4", "", "4"};

inline std::vector<std::string> joined(
    std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline kola_test::ProcessOptions options_in(
    const std::filesystem::path& folder, const std::vector<std::string>& lines,
    std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  kola_test::ProcessOptions options;
  options.folder = folder;
  options.input = keys(lines);
  options.unset_env = {"COMSPEC", "KOLA_PRINTER", "KOLA_PRINTER_TIMEOUT"};
  options.time_limit = limit;
  return options;
}

// Exit, signal, time-out, and both streams, for a failure message.
inline std::string describe(const kola_test::ProcessResult& run) {
  return "exit " + std::to_string(run.exit_code) + ", signal " +
         std::to_string(run.signal) + (run.timed_out ? ", TIMED OUT" : "") +
         "\n--- screen:\n" + kola_test::visible(run.out.substr(0, 20000)) +
         "\n--- standard error:\n" +
         kola_test::visible(run.err.substr(0, 4000));
}

// The report of a finished run ends with its end-of-problem block.
inline bool whole_report(const std::string& text) {
  return text.find("     END OF PROBLEM") != std::string::npos;
}

}  // namespace hollern

#endif  // KOLA_TESTS_HOLLERN_FIXTURE_H_
