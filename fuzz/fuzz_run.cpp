// The whole analysis run on a fuzzed data file with fuzzed coefficients and
// settings, for every MTYPE, METHOD and MFIT, and fuzzed file names (blank,
// leading blanks, tabs, "./" aliases, equal names, a FIFO, a folder, a link
// to the data file, KOLA.CTL): it ends, nothing it writes holds NaN or Inf,
// the data file it reads and KOLA.CTL are never written, and the screen
// holds no escape byte but its own clear screens.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "fuzz_support.h"
#include "textio/channels.h"
#include "textio/errors.h"
#include "textio/file_identity.h"
#include "textio/files.h"
#include "textio/testing.h"
#include "textio/units.h"

namespace {

constexpr const char* kData = "DATA.DAT";
constexpr const char* kControl = "KOLA.CTL";
constexpr const char* kControlText = "THE CONTROL FILE, NEVER WRITTEN\r\n";
// Observations times MAXIT: a fit that never converges stays within the
// fuzzer's time bound.
constexpr int kIterationBudget = 20000;

std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string data_file(fuzz::Bytes& in, int& records) {
  if (in.pick(4) == 0) {
    std::string raw = in.rest();  // raw text
    records = static_cast<int>(std::count(raw.begin(), raw.end(), '\n') +
                               std::count(raw.begin(), raw.end(), '\r') + 1);
    return raw;
  }
  std::string text = "SYNTHETIC FUZZ DATA\r\n";
  records = in.pick(60);
  for (int i = 0; i < records; ++i) {
    char line[128];
    if (in.pick(16) == 0) {
      std::snprintf(line, sizeof line, "-1 0 0\r\n");
    } else {
      const double x = in.real() * (in.pick(2) ? 1000.0 : 1.0);
      const double y = in.real();
      const double w = in.pick(4) == 0 ? in.real() : 1.0;
      std::snprintf(line, sizeof line, "%.17g %.17g %.17g\r\n", x, y, w);
    }
    text += line;
  }
  return text;
}

// The files a name may reach besides the usual ones, made once.
void make_special_files() {
  static bool made = false;
  if (made) return;
  ::mkfifo("FIFO", 0600);
  std::filesystem::create_directory("DIR");
  ::symlink(kData, "LINK");
  made = true;
}

// A file name of 12 characters: mostly `usual`, else blank, `usual` under
// another spelling, or another name of the run or a special file.
std::string file_name(fuzz::Bytes& in, const std::string& usual) {
  static const char* const kOthers[] = {"DATA.DAT", "OUT.TXT", "RET.OUT",
                                        "CON.OUT",  "KOLA.CTL", "FIFO",
                                        "DIR",      "LINK",     "DIR/../OUT.TXT"};
  static const char* const kSpellings[] = {" ", "\t", "./", " ./", "DIR/../",
                                           "\t./"};
  std::string name = usual;
  switch (in.pick(8)) {
    case 4:
      name.clear();
      break;
    case 5:
      name = kSpellings[in.pick(6)] + usual;
      break;
    case 6:
      name = kOthers[in.pick(9)];
      break;
    case 7:
      name = std::string(kSpellings[in.pick(6)]) + kOthers[in.pick(9)];
      break;
    default:
      break;
  }
  if (in.pick(8) == 0) name += "\t ";  // trailing blanks and tabs
  name.resize(12, ' ');
  return name;
}

bool names(const std::string& name, const char* file) {
  return textio::same_file(name, file);
}

bool names_link(const std::string& name) {
  return std::filesystem::path(std::string(textio::trim_file_name(name)))
             .lexically_normal() == "LINK";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_scratch_folder();
  make_special_files();
  fuzz::Bytes in(data, size);
  frontend::RunSettings s;
  s.INFILE = file_name(in, "DATA.DAT");
  s.OUTFILE = file_name(in, "OUT.TXT");
  s.RETFILE = file_name(in, "RET.OUT");
  s.CONFILE = file_name(in, "CON.OUT");
  s.TITLE = std::string("FUZZ") + std::string(56, ' ');
  s.MTYPE = in.pick(8);
  s.METHOD = 1 + in.pick(6);
  s.MFIT = in.pick(4);
  s.POBS = in.pick(2);
  s.PALL = in.pick(2);
  s.KITER = in.pick(6);
  // Up to 9999, the most KOLA.CTL holds.
  s.MAXIT = in.pick(4) == 0   ? 0
            : in.pick(4) == 0 ? (in.byte() * 256 + in.byte()) % 10000
                              : in.pick(40);
  const char* coefficient_names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                                     "M    ", "L    ", "KS   "};
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = coefficient_names[k - 1];
    s.params.flag(k) = in.pick(2);
  }
  s.params.value(1) = in.pick(2) ? 0.0 : in.real() * 0.3;
  s.params.value(2) = 0.3 + in.real() * 0.3;
  s.params.value(3) = in.real();
  s.params.value(4) = 1.0 + in.real() * 3.0;
  s.params.value(5) = in.real();
  s.params.value(6) = in.real();
  s.params.value(7) = in.real() * 100.0;
  s.W1 = in.real();
  s.NPTS = 3 + in.pick(40);
  static const char* const kAnswers[] = {"F", "", "B", "P", "X"};
  const char* answer = kAnswers[in.pick(5)];

  int records = 0;
  const std::string data_text = data_file(in, records);
  s.MAXIT = std::min(s.MAXIT, kIterationBudget / std::max(1, records));
  textio::write_file_bytes(kData, data_text);
  textio::write_file_bytes(kControl, kControlText);
  for (const char* f : {"OUT.TXT", "RET.OUT", "CON.OUT", "U5.OUT", "U6.OUT",
                        "U7.OUT", "PRN"})
    std::remove(f);

  const bool reads_data = s.MFIT != 3 && names(s.INFILE, kData);
  bool writes_data = false;  // asked to, under a name of its own
  for (const std::string* out : {&s.OUTFILE, &s.RETFILE, &s.CONFILE}) {
    writes_data = writes_data || (names(*out, kData) && !names_link(*out));
  }

  static auto obs = std::make_unique<models::ObservationSet>();
  // The destination, then names for units left unconnected, then pauses.
  textio::ScriptedTerminal terminal(
      {answer, "U7.OUT", "U5.OUT", "U6.OUT", "", ""});
  textio::Console console(terminal);
  textio::Units units(console, {});
  driver::RunOutcome outcome = driver::RunOutcome::kFinished;
  try {
    outcome = driver::run_analysis(console, units, s, *obs);
  } catch (const textio::FatalInput&) {
    // A pause that ran out of scripted answers: the console's business.
  }

  if (file_text(kControl) != kControlText) {
    std::fprintf(stderr, "KOLA.CTL was written\n");
    std::abort();
  }
  if ((reads_data || !writes_data) && file_text(kData) != data_text) {
    std::fprintf(stderr, "the data file was written\n");
    std::abort();
  }
  struct stat info {};
  if (::lstat("LINK", &info) != 0 || !S_ISLNK(info.st_mode) ||
      ::lstat("FIFO", &info) != 0 || !S_ISFIFO(info.st_mode)) {
    std::fprintf(stderr, "a link or a FIFO was replaced\n");
    std::abort();
  }
  for (const char* f : {"OUT.TXT", "RET.OUT", "CON.OUT", "U5.OUT", "U6.OUT",
                        "U7.OUT", "PRN"})
    fuzz::require_no_nan_or_inf(f, file_text(f));
  const std::string& screen = terminal.output();
  for (std::size_t at = screen.find('\x1b'); at != std::string::npos;
       at = screen.find('\x1b', at + 1)) {
    if (screen.compare(at, 4, "\x1b[2J") != 0) {
      std::fprintf(stderr, "an escape byte on the screen:\n%s\n",
                   screen.c_str());
      std::abort();
    }
  }
  // An unreadable record is shown as it stands, whatever it holds.
  if (outcome != driver::RunOutcome::kUnreadable)
    fuzz::require_no_nan_or_inf("the screen", screen);
  return 0;
}
