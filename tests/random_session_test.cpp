// Random keyboard sessions piped into kola: whatever is typed, the program
// ends by itself, at the end of its input or through a quit option, and
// leaves a control file that reads back. Each session comes from a fixed
// seed, so a failure is reproduced by its seed alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frontend/control_file.h"
#include "hardening_support.h"
#include "kola_process.h"
#include "textio/errors.h"
#include "textio/testing.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStopText = "Stop - Program terminated.";

// The real Hollern clay, as the examples give it.
std::string hollern_data() {
  return textio::file_bytes(fs::path(KOLA_SOURCE_DIR) / "examples" / "hollern" /
                            "HOLLERN.DAT");
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // 0 .. n-1; the same for a seed on every standard library.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(engine_() % n);
  }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::mt19937 engine_;
};

// The letters a user might type. No slash followed by anything (a typed
// file name must stay inside the scratch folder) and no n (so that random
// text cannot spell NaN or Inf, which the output checks look for).
constexpr std::string_view kTypeable =
    "ABCDEFGHIJKLMOPQRSTUVWXYZabcdefghijklmopqrstuvwxyz0123456789"
    " .,-+*=()[]!?#$%&'\"<>;_^`|@\t";

std::string random_text(Random& r, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += kTypeable[r.below(static_cast<std::uint32_t>(kTypeable.size()))];
  }
  return text;
}

std::string random_number(Random& r) {
  static const char* const kNumbers[] = {"0",           "1",
                                         "-1",          "2",
                                         "3",           "6",
                                         "7",           "1.5",
                                         ".5",          "-.25",
                                         "1e3",         "1E-20",
                                         "99999",       "123456",
                                         "1e12",        "99999999999",
                                         "-2147483649", "3*1",
                                         "1,2,3",       "0.0",
                                         "1.0001",      "9999.99999",
                                         "10000",       "+4",
                                         "1d2",         "4 5 6 7 8 9 10",
                                         ",,",          "/",
                                         "1 /",         " 12 ",
                                         "00017"};
  return r.pick(kNumbers);
}

// One keyboard line, drawn from what users type at kola's questions.
std::string random_line(Random& r) {
  const std::uint32_t kind = r.below(100);
  if (kind < 22) return "";
  if (kind < 40) return random_number(r);
  if (kind < 52) {
    static const char* const kMenu[] = {"1",  "2",  "2", "3", "4",  "5",
                                        " 3", "3 ", "0", "6", "12", "x"};
    return r.pick(kMenu);
  }
  if (kind < 62) return std::to_string(r.below(21));  // item numbers 0-20
  if (kind < 70) {
    static const char* const kYesNo[] = {"Y", "y", "N", "n", "YES", "no"};
    return r.pick(kYesNo);
  }
  if (kind < 76) {
    static const char* const kDestination[] = {"F", "f", "P", "B",
                                               "b", "x", " "};
    return r.pick(kDestination);
  }
  if (kind < 82) {
    static const char* const kNames[] = {"HOLLERN.DAT",
                                         "REPORT.OUT",
                                         "KOLA.CTL",
                                         "KOLA.OUT",
                                         "RETPLT.OUT",
                                         "CONPLT.OUT",
                                         "PRN",
                                         "CON",
                                         "MISSING.DAT",
                                         "  A.B  ",
                                         "ABCDEFGHIJKLMOPQRSTUV"};
    return r.pick(kNames);
  }
  if (kind < 86) {
    static const char* const kCommands[] = {"true", "ls", "VIEW KOLA.CTL", "x",
                                            "  "};
    return r.pick(kCommands);
  }
  if (kind < 93) return random_text(r, 1 + r.below(12));
  if (kind < 97) return random_text(r, 200 + r.below(4801));  // long lines
  return random_text(r, 60 + r.below(80));
}

// KOLA.CTL for the real data set; METHOD 3 or 4, any MFIT, few iterations.
std::string valid_control_file(Random& r) {
  static const char* const kLine6[] = {"    3    4    0    1    1    5   20",
                                       "    3    3    1    0    1    2   10",
                                       "    1    4    2    1    0    0   15",
                                       "    5    4    3    1    1    5    0",
                                       "    6    3    0    0    1    1    5",
                                       "    4    4    0    1    1    5    0"};
  return std::string(
             "HOLLERN.DAT \r\n"
             "HOLLERN.OUT \r\n"
             "RETPLT.OUT  \r\n"
             "CONPLT.OUT  \r\n"
             "HOLLERN CLAY: RETENTION AND LOG-CONDUCTIVITY            "
             "    \r\n") +
         r.pick(kLine6) +
         "\r\n"
         "WCR  WCS  ALPHAN    M    L    KS   \r\n"
         "    .00000    .55000    .05000   2.08000    .50000    .50000"
         "1500.00000\r\n"
         "    0    1    1    1    0    0    1\r\n"
         "   1.00000   20\r\n";
}

// Control files that cannot be read: the program must say so and stop.
std::string broken_control_file(Random& r, const std::string& valid) {
  switch (r.below(6)) {
    case 0:  // a letter in a number field of line 6
      return valid.substr(0, valid.find("\r\n    ") + 2) + "    3    X" +
             valid.substr(valid.find("\r\n    ") + 12);
    case 1:  // lines missing
      return valid.substr(0, valid.find("WCR"));
    case 2:  // asterisks where a value belongs
      return valid.substr(0, valid.find("    .00000")) + "**********" +
             valid.substr(valid.find("    .00000") + 10);
    case 3:
      return "";
    case 4:  // a fit flag the storage cannot take
      return valid.substr(0, valid.find("    0    1    1")) +
             "    7    1    1    1    0    0    1\r\n   1.00000   20\r\n";
    default:
      return std::string("\x01\x02KOLA\x00\xff\r\n", 10) + random_text(r, 40);
  }
}

// Every answer of the creation dialogue, for the real data set.
constexpr const char* kCreation[] = {
    "HOLLERN.DAT", "HOLLERN.OUT", "RETPLT.OUT", "CONPLT.OUT", "HOLLERN CLAY",
    "3",           "4",           "0",          "1",          "1",
    "5",           "20",          "WCR",        "WCS",        "ALPHA",
    "N",           "M",           "L",          "KS",         ".0",
    ".55",         ".05",         "1.08",       "0",          ".5",
    "1500",        "0",           "1",          "1",          "1",
    "0",           "0",           "1",          "1",          "20"};

enum class ControlFile { kNone, kValid, kBroken };

struct Session {
  std::uint32_t seed;
  ControlFile control;
  std::string control_bytes;  // KOLA.CTL before the session
  std::string input;
};

Session make_session(std::uint32_t seed) {
  Random r(seed);
  Session s{seed, ControlFile::kNone, "", ""};
  const std::uint32_t control = r.below(10);
  if (control < 5) {
    s.control = ControlFile::kValid;
    s.control_bytes = valid_control_file(r);
  } else if (control < 7) {
    s.control = ControlFile::kBroken;
    s.control_bytes = broken_control_file(r, valid_control_file(r));
  }
  // Often a way through the listing screens to the menu first, so that
  // runs, edits and the command screen are reached as well.
  std::vector<std::string> lines;
  if (s.control == ControlFile::kNone && r.chance(60)) {
    // The creation dialogue answered, with slips before some answers.
    for (const char* answer : kCreation) {
      if (r.chance(15)) lines.push_back(random_line(r));
      lines.push_back(answer);
    }
  } else if (s.control == ControlFile::kValid && r.chance(60)) {
    lines = {"", "", ""};
    if (r.chance(50)) {
      lines.insert(lines.end(), {"2", r.chance(50) ? "F" : "B", ""});
    }
  }
  const std::uint32_t count = 5 + r.below(150);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string line = random_line(r);
    // A random name must not spell what the output checks look for.
    if (hardening::forbidden_text(line)) line = "";
    lines.push_back(std::move(line));
  }
  if (r.chance(30)) lines.push_back(r.chance(50) ? "3" : "4");
  for (const std::string& line : lines) {
    s.input += line;
    s.input += r.chance(10) ? "\n" : "\r\n";
  }
  // Sometimes the last line has no line end.
  if (r.chance(10) && !s.input.empty() && s.input.back() == '\n') {
    s.input.pop_back();
    if (!s.input.empty() && s.input.back() == '\r') s.input.pop_back();
  }
  return s;
}

std::string describe(const Session& s, const kola_test::ProcessResult& run) {
  const char* control = s.control == ControlFile::kNone    ? "none"
                        : s.control == ControlFile::kValid ? "valid"
                                                           : "broken";
  std::string out = run.out;
  if (out.size() > 3000) out = "..." + out.substr(out.size() - 3000);
  return "seed " + std::to_string(s.seed) + ", KOLA.CTL " + control +
         ", exit " + std::to_string(run.exit_code) + ", signal " +
         std::to_string(run.signal) + (run.timed_out ? ", TIMED OUT" : "") +
         "\n--- KOLA.CTL before:\n" + kola_test::visible(s.control_bytes) +
         "\n--- input:\n" + kola_test::visible(s.input.substr(0, 6000)) +
         "\n--- end of screen:\n" + kola_test::visible(out) +
         "\n--- standard error:\n" + kola_test::visible(run.err);
}

// Runs one session; returns what went wrong, or an empty text.
std::string run_session(std::uint32_t seed, const std::string& data) {
  const Session s = make_session(seed);
  kola_test::ScratchFolder folder;
  folder.write("HOLLERN.DAT", data);
  if (s.control != ControlFile::kNone)
    folder.write("KOLA.CTL", s.control_bytes);
  kola_test::ProcessOptions options;
  options.folder = folder.path();
  options.input = s.input;
  // Option 5 runs nothing real; the printer is the file PRN in the folder.
  options.set_env = {{"COMSPEC", "/bin/true"}};
  options.unset_env = {"KOLA_PRINTER"};
  options.time_limit = std::chrono::milliseconds(30000);
  const kola_test::ProcessResult run = kola_test::run_kola(options);

  if (!run.started) return "seed " + std::to_string(seed) + ": not started";
  if (run.timed_out || run.signal != 0) return describe(s, run);
  // A sanitizer's report also exits with 1.
  for (const char* word : {"Sanitizer", "runtime error"}) {
    if (run.err.find(word) != std::string::npos) return describe(s, run);
  }
  const bool stopped = run.out.find(kStopText) != std::string::npos;
  // An unreadable control file stops the program before anything else.
  if (s.control == ControlFile::kBroken &&
      (run.exit_code != textio::FatalInput::kBadInput ||
       folder.read("KOLA.CTL") != s.control_bytes)) {
    return "a broken KOLA.CTL was not refused: " + describe(s, run);
  }
  switch (run.exit_code) {
    case 0:  // a quit option
      if (!stopped) return "no stop text: " + describe(s, run);
      break;
    case textio::FatalInput::kInputEnded:
      if (run.err.rfind("kola: ", 0) != 0) {
        return "ended without its message: " + describe(s, run);
      }
      break;
    case textio::FatalInput::kBadInput:
      // Only a control file given unreadable stops the program so.
      if (s.control != ControlFile::kBroken) {
        return "unreadable input: " + describe(s, run);
      }
      if (run.err.find("KOLA.CTL") == std::string::npos) {
        return "the report does not name KOLA.CTL: " + describe(s, run);
      }
      break;
    default:
      return "exit code: " + describe(s, run);
  }
  if (auto finding = hardening::forbidden_text(run.out)) {
    return "screen: " + *finding + "\n" + describe(s, run);
  }
  if (auto finding = hardening::forbidden_text(run.err)) {
    return "standard error: " + *finding + "\n" + describe(s, run);
  }
  if (auto finding = hardening::forbidden_text_in_files(folder.path())) {
    return *finding + "\n" + describe(s, run);
  }
  if (folder.exists("KOLA.CTL")) {
    const std::string now = folder.read("KOLA.CTL");
    // A broken file the program refused is still the user's broken file.
    const bool untouched_broken =
        s.control == ControlFile::kBroken && now == s.control_bytes;
    if (!untouched_broken) {
      try {
        (void)frontend::READCTL((folder.path() / "KOLA.CTL").string());
      } catch (const textio::FatalInput& fatal) {
        return std::string("KOLA.CTL does not read back: ") + fatal.what() +
               "\n--- KOLA.CTL after:\n" + kola_test::visible(now) + "\n" +
               describe(s, run);
      }
    }
  }
  for (const std::string& name : hardening::file_names(folder.path())) {
    if (name.rfind("KOLA.CTL", 0) == 0 && name != "KOLA.CTL") {
      return "left behind: " + name + "\n" + describe(s, run);
    }
  }
  return "";
}

TEST(RandomSession, EndsByItselfAndLeavesAReadableControlFile) {
  const std::string data = hollern_data();
  ASSERT_FALSE(data.empty()) << "examples/hollern/HOLLERN.DAT not found";
  // KOLA_RANDOM_SESSIONS=N runs seeds 1 to N instead, for a longer hunt.
  std::uint32_t sessions = 120;
  if (const char* many = std::getenv("KOLA_RANDOM_SESSIONS")) {
    sessions = static_cast<std::uint32_t>(std::strtoul(many, nullptr, 10));
  }
  int failures = 0;
  for (std::uint32_t seed = 1; seed <= sessions; ++seed) {
    const std::string failure = run_session(seed, data);
    if (!failure.empty() && ++failures <= 5) ADD_FAILURE() << failure;
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
