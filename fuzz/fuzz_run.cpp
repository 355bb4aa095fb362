// The whole analysis run on a fuzzed data file with fuzzed coefficients and
// settings, for every MTYPE, METHOD and MFIT: it ends, and nothing it writes
// holds NaN or Inf.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "fuzz_support.h"
#include "textio/channels.h"
#include "textio/errors.h"
#include "textio/testing.h"
#include "textio/units.h"

namespace {
std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string data_file(fuzz::Bytes& in) {
  if (in.pick(4) == 0) return in.rest();  // raw text
  std::string text = "SYNTHETIC FUZZ DATA\r\n";
  const int records = in.pick(60);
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_scratch_folder();
  fuzz::Bytes in(data, size);
  frontend::RunSettings s;
  s.INFILE = "DATA.DAT    ";
  s.OUTFILE = "OUT.TXT     ";
  s.RETFILE = "RET.OUT     ";
  s.CONFILE = "CON.OUT     ";
  s.TITLE = std::string("FUZZ") + std::string(56, ' ');
  s.MTYPE = in.pick(8);
  s.METHOD = 1 + in.pick(6);
  s.MFIT = in.pick(4);
  s.POBS = in.pick(2);
  s.PALL = in.pick(2);
  s.KITER = in.pick(6);
  s.MAXIT = in.pick(4) == 0 ? 0 : in.pick(40);
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ", "M    ", "L    ", "KS   "};
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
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

  std::ofstream(s.INFILE.substr(0, 8), std::ios::binary | std::ios::trunc) << data_file(in);
  std::remove("OUT.TXT");
  std::remove("RET.OUT");
  std::remove("CON.OUT");

  static auto obs = std::make_unique<models::ObservationSet>();
  textio::ScriptedTerminal terminal({"F", "", "", ""});
  textio::Console console(terminal);
  textio::Units units(console, {});
  driver::RunOutcome outcome = driver::RunOutcome::kFinished;
  try {
    outcome = driver::run_analysis(console, units, s, *obs);
  } catch (const textio::FatalInput&) {
    // A pause that ran out of scripted answers: the console's business.
  }
  for (const char* f : {"OUT.TXT", "RET.OUT", "CON.OUT"})
    fuzz::require_no_nan_or_inf(f, file_text(f));
  // An unreadable record is shown as it stands, whatever it holds.
  if (outcome != driver::RunOutcome::kUnreadable)
    fuzz::require_no_nan_or_inf("the screen", terminal.output());
  return 0;
}
