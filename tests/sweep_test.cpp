// Whole analysis runs over extreme but admissible coefficients and
// observations, for every MTYPE, METHOD and MFIT: every run ends, changes
// no setting into something that is not a number, and leaves no NaN, Inf or
// exception text in the report, the plot files or on the screen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run.h"
#include "hardening_support.h"
#include "textio/errors.h"
#include "textio/testing.h"
#include "textio/units.h"

namespace {

namespace fs = std::filesystem;

std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// One coefficient set: WCR, WCS, Alpha, n, m, l, Ks. The n of a row is
// chosen per MTYPE: near the bound of the model, just inside, or large.
enum class NChoice { kAtBound, kJustInside, kLarge, kUsual };
struct CoefficientRow {
  const char* what;
  double WCR, WCS, alpha;
  NChoice n;
  double m, l, Ks;
};

constexpr CoefficientRow kRows[] = {
    {"all smallest", 0.0, 1.0, 1e-6, NChoice::kAtBound, 1e-6, -5.0, 1e-5},
    {"all largest", 0.0, 1.0, 1e4, NChoice::kLarge, 50.0, -0.5, 9999.0},
    {"WCR = WCS = 1, Alpha 0", 1.0, 1.0, 0.0, NChoice::kUsual, 1.0, 0.0, 1.0},
    {"WCR = WCS = 0", 0.0, 0.0, 0.02, NChoice::kJustInside, 0.5, -1.0, 9999.0},
    {"WCR above WCS", 1.0, 0.0, 1e-6, NChoice::kLarge, 0.0, 10.0, 1e-5},
    {"usual start", 0.05, 0.45, 0.02, NChoice::kUsual, 0.3, 0.5, 10.0},
    {"usual, l negative", 0.0, 0.6, 1e4, NChoice::kJustInside, 1e-6, -3.0,
     1e-5},
};

double n_for(int MTYPE, NChoice choice) {
  // The bound of the model: n > 1 for MTYPE 1 and 3, n > 2 for 2 and 4; the
  // Brooks & Corey models take any n > 0.
  const double bound = MTYPE == 1 || MTYPE == 3   ? 1.0
                       : MTYPE == 2 || MTYPE == 4 ? 2.0
                                                  : 0.0;
  switch (choice) {
    case NChoice::kAtBound:
      return bound == 0.0 ? 1e-4 : bound + 1e-4;
    case NChoice::kJustInside:
      return bound == 0.0 ? 0.005 : bound + 0.006;
    case NChoice::kLarge:
      return 1e4;
    case NChoice::kUsual:
      return bound == 0.0 ? 0.5 : bound + 0.5;
  }
  return 1.0;
}

// Observed data files, all synthetic but the real Hollern clay.
struct DataSet {
  const char* what;
  std::string text;
};

std::string synthetic_many_points() {
  // 120 retention points and 90 K/D points over the whole range of heads,
  // from van Genuchten and Mualem with WCR .05, WCS .45, Alpha .02, n 1.6.
  std::string text = "SYNTHETIC 210 POINTS FROM KNOWN COEFFICIENTS\r\n";
  auto theta = [](double h) {
    const double n = 1.6, m = 1.0 - 1.0 / n;
    return 0.05 + 0.40 * std::pow(1.0 + std::pow(0.02 * h, n), -m);
  };
  for (int i = 0; i < 120; ++i) {
    const double h = std::pow(10.0, -3.0 + 15.0 * i / 119.0);
    text += std::to_string(h) + " " + std::to_string(theta(h)) + " 1\r\n";
  }
  text += "-1 0 0\r\n";
  for (int i = 0; i < 90; ++i) {
    const double h = std::pow(10.0, -2.0 + 14.0 * i / 89.0);
    const double se = (theta(h) - 0.05) / 0.40;
    const double K =
        10.0 * std::sqrt(se) *
        std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / 0.375), 0.375), 2);
    // X is the head here, read as a water content by METHOD 1, 2, 5, 6.
    text += std::to_string(h) + " " + std::to_string(K) + " 0\r\n";
  }
  return text;
}

std::vector<DataSet> data_sets() {
  std::vector<DataSet> sets = {
      {"extreme heads and water contents",
       "SYNTHETIC EXTREME HEADS AND WATER CONTENTS\r\n"
       "0 .5 1\r\n"
       "1e-3 1.2 1\r\n"
       "1 0 0\r\n"
       "100 -.05 1\r\n"
       "1e4 1 1\r\n"
       "1e12 0 1\r\n"
       "-1 0 0\r\n"
       "0 1e-20 1\r\n"
       "1 9999 1\r\n"
       "1.5 1e10 0\r\n"
       "1e12 1e-5 1\r\n"},
      {"one point each",
       "SYNTHETIC ONE POINT EACH\r\n100 .3 1\r\n-1 0 0\r\n"
       "100 .01 1\r\n"},
      {"zero values",
       "SYNTHETIC ZERO VALUES\r\n0 0 0\r\n1e12 0 0\r\n-1 0 0\r\n0 0 0\r\n"
       "1 0 0\r\n"},
      {"no separator, equal values",
       "SYNTHETIC NO SEPARATOR\r\n50 .3 1\r\n50 .3 1\r\n50 .3 1\r\n"},
      {"many points", synthetic_many_points()},
  };
  const fs::path hollern =
      fs::path(KOLA_SOURCE_DIR) / "examples" / "hollern" / "HOLLERN.DAT";
  std::string real = textio::file_bytes(hollern);
  if (!real.empty()) sets.push_back({"real Hollern clay", std::move(real)});
  return sets;
}

struct Case {
  int MTYPE, METHOD, MFIT;
  const CoefficientRow* row;
  const DataSet* data;
  std::uint32_t variant;  // picks flags, W1, NPTS, MAXIT, KITER, POBS, PALL
};

frontend::RunSettings settings_for(const Case& c) {
  frontend::RunSettings s;
  s.INFILE = padded("SWEEP.DAT", 12);
  s.OUTFILE = padded("SWEEP.OUT", 12);
  s.RETFILE = padded("RET.OUT", 12);
  s.CONFILE = padded("CON.OUT", 12);
  s.TITLE = padded(std::string("SWEEP: ") + c.row->what, 60);
  s.MTYPE = c.MTYPE;
  s.METHOD = c.METHOD;
  s.MFIT = c.MFIT;
  const std::uint32_t v = c.variant;
  s.POBS = v % 2;
  s.PALL = v % 5 == 0 ? 0 : 1;
  s.KITER = static_cast<int>(v % 3) * 5;
  constexpr int kMaxit[] = {30, 0, 1, 30, 100};
  s.MAXIT = c.MFIT == 3 ? 0 : kMaxit[v % 5];
  constexpr double kW1[] = {1.0, 0.0, 9999.0};
  s.W1 = kW1[(v / 2) % 3];
  constexpr int kNpts[] = {20, 3, 1000, 4};
  s.NPTS = kNpts[(v / 3) % 4];
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                         "M    ", "L    ", "KS   "};
  const double values[] = {
      c.row->WCR, c.row->WCS, c.row->alpha, n_for(c.MTYPE, c.row->n),
      c.row->m,   c.row->l,   c.row->Ks};
  const bool fit_all = (v / 7) % 2 == 0;
  const int usual_flags[] = {0, 1, 1, 1, 0, 0, 1};
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
    s.params.value(k) = values[k - 1];
    s.params.flag(k) = c.MFIT == 3 ? 0 : fit_all ? 1 : usual_flags[k - 1];
  }
  return s;
}

std::string describe(const Case& c, const frontend::RunSettings& s) {
  std::string text =
      "MTYPE " + std::to_string(c.MTYPE) + " METHOD " +
      std::to_string(c.METHOD) + " MFIT " + std::to_string(c.MFIT) +
      ", coefficients '" + c.row->what + "', data '" + c.data->what +
      "', MAXIT " + std::to_string(s.MAXIT) + " KITER " +
      std::to_string(s.KITER) + " POBS " + std::to_string(s.POBS) + " PALL " +
      std::to_string(s.PALL) + " NPTS " + std::to_string(s.NPTS) + " W1 " +
      std::to_string(s.W1) + ", values";
  for (int k = 1; k <= 7; ++k) {
    char value[40];
    std::snprintf(value, sizeof value, " %.6g/%d", s.params.value(k),
                  s.params.flag(k));
    text += value;
  }
  return text;
}

// Runs one case in the current (scratch) folder; returns what went wrong, or
// an empty text. `fitted` counts the runs whose report has final results.
std::string run_case(const Case& c, int& fitted) {
  for (const std::string& name : hardening::file_names(fs::current_path())) {
    fs::remove(name);
  }
  frontend::RunSettings s = settings_for(c);
  const std::string where = describe(c, s);
  if (c.MFIT != 3) textio::write_file_bytes("SWEEP.DAT", c.data->text);
  // The destination answer, then empty lines for any pause.
  textio::ScriptedConsole console(
      {"F", "", "", "", "", "", "", "", "", "", "", ""});
  textio::Units units(console.console, {});
  models::ObservationSet obs;
  driver::RunOutcome outcome = driver::RunOutcome::kFinished;
  try {
    outcome = driver::run_analysis(console.console, units, s, obs);
  } catch (const textio::FatalInput& fatal) {
    return where + ": stopped: " + fatal.what();
  } catch (const std::exception& failure) {
    return where + ": exception: " + failure.what();
  }
  if (outcome != driver::RunOutcome::kFinished &&
      outcome != driver::RunOutcome::kAbandoned) {
    return where + ": outcome " + std::to_string(static_cast<int>(outcome)) +
           "; screen:\n" + hardening::printable(console.output());
  }
  if (console.terminal.remaining() < 11) {
    return where + ": the run paused; screen:\n" +
           hardening::printable(console.output());
  }
  if (auto finding = hardening::forbidden_text(console.output())) {
    return where + ": screen: " + *finding;
  }
  if (auto finding = hardening::forbidden_text_in_files(fs::current_path(),
                                                        {"SWEEP.DAT"})) {
    return where + ": " + *finding;
  }
  const std::string report = textio::file_bytes("SWEEP.OUT");
  if (report.empty()) return where + ": no report";
  if (report.find("FINAL RESULTS") != std::string::npos) ++fitted;
  for (int k = 1; k <= 7; ++k) {
    if (!std::isfinite(s.params.value(k))) {
      return where + ": coefficient " + std::to_string(k) +
             " is left not finite in the settings";
    }
  }
  if (!std::isfinite(s.W1)) return where + ": W1 left not finite";
  return "";
}

// The detector itself: the words as a number renderer would spell them, not
// the words of the system's own texts that contain them.
TEST(ForbiddenText, FindsNanInfAndExceptionTextOnly) {
  struct Row {
    int line;
    const char* text;
    bool found;
  };
  const Row kRows[] = {
      {__LINE__, "     WCR      -nan     .0500", true},
      {__LINE__, "   inf\r\n", true},
      {__LINE__, "  .1000E+01  INF", true},
      {__LINE__, "NaN", true},
      {__LINE__, "-Infinity", true},
      {__LINE__, "terminate called after throwing", true},
      {__LINE__, "std::out_of_range", true},
      {__LINE__, "CANNOT FIND INPUT FILE.  SPECIFY AN EXISTING INPUT FILE",
       false},
      {__LINE__, "OBSERVED DATA FILE NAME : INFILE.DAT  NANCY", false},
      {__LINE__, "  1.0000  -.5000  ****** ", false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(hardening::forbidden_text(row.text).has_value(), row.found);
  }
}

class Sweep : public testing::TestWithParam<int> {};

TEST_P(Sweep, EveryRunEndsWithoutNanInfOrExceptionText) {
  const int MTYPE = GetParam();
  textio::ScratchFolder folder;
  const std::vector<DataSet> sets = data_sets();
  std::vector<std::string> failures;
  int runs = 0;
  int fitted = 0;
  std::uint32_t variant = static_cast<std::uint32_t>(MTYPE) * 7919u;
  for (int METHOD = 1; METHOD <= 6; ++METHOD) {
    for (int MFIT = 0; MFIT <= 3; ++MFIT) {
      for (const CoefficientRow& row : kRows) {
        for (const DataSet& data : sets) {
          // A forward problem reads no data: one data set is enough.
          if (MFIT == 3 && &data != &sets.front()) continue;
          const Case c{MTYPE, METHOD, MFIT, &row, &data, variant++};
          ++runs;
          std::string failure = run_case(c, fitted);
          if (!failure.empty() && failures.size() < 8) {
            failures.push_back(std::move(failure));
          } else if (!failure.empty()) {
            failures.push_back("...");
          }
        }
      }
    }
  }
  // Not a sweep of abandoned runs only: many get as far as a full fit.
  EXPECT_GT(fitted, runs / 10) << fitted << " of " << runs << " fitted";
  for (const std::string& failure : failures) {
    if (failure != "...") ADD_FAILURE() << failure;
  }
  EXPECT_EQ(failures.size(), 0u)
      << failures.size() << " of " << runs << " runs failed";
}

INSTANTIATE_TEST_SUITE_P(EveryMtype, Sweep, testing::Range(1, 7),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Mtype" + std::to_string(info.param);
                         });

}  // namespace
