/*
 * Runs a least-squares fit of soil water retention and conductivity coefficients and checks both
 * the numbers it returns and the report text it writes. A test fills a Problem with observations,
 * start values, free flags and controls, calls fit(), then reads the FitResult, the updated
 * parameters and the lines captured in the sink. Synthetic data made from known coefficients check
 * recovery, while a fixed five-point case pins the exact layout, the logging rules and the
 * iteration limit. Others drive the restart rules, degenerate inputs and abandoned runs, whose
 * one-line message comes from a separate call to write_abandon_line. Coefficient numbers run from
 * 1 to 7 in flag(), value() and slot_of(), but Coefficients is indexed from 0, so coefficient k
 * sits at [k - 1].
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "estimation/estimate.h"
#include "estimation/fit_test_support.h"

namespace estimation {
namespace {

using testing::Coefficients;
using testing::Problem;

using Lines = std::vector<std::string>;

// The iteration log: for each block (header), the NIT of each line.
std::vector<std::vector<int>> LoggedIterations(const Lines& lines) {
  // Each restart of the fit writes a new header, so the number of blocks is one more than the
  // number of restarts. A run that logs nothing gives an empty result.
  std::vector<std::vector<int>> blocks;
  for (const std::string& line : lines) {
    // Stop here because rows of the correlation matrix, such as "      1   1.0000", have the same
    // shape as iteration lines and would be counted as NIT 1.
    if (line.find("CORRELATION") != std::string::npos ||
        line.find("RSQUARED") != std::string::npos)
      break;
    // Only the start of the header is matched, since the column names after SSQ change with the
    // free coefficients.
    if (line.find("NIT     SSQ") != std::string::npos) {
      blocks.emplace_back();
    } else if (!blocks.empty() && line.size() > 7 &&
               line.compare(0, 4, "    ") == 0 &&
               line.find_first_not_of(" 0123456789.-*") == std::string::npos) {
      // NIT is right-aligned in the first seven characters and the leading four are blank, so
      // characters 4 to 6 hold it: "      4     .00029" gives "  4", and atoi skips the blanks.
      // Messages between blocks contain letters and have already been filtered out.
      blocks.back().push_back(std::atoi(line.substr(4, 3).c_str()));
    }
  }
  return blocks;
}

bool HasText(const Lines& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  });
}

// Nothing a number could not be printed as.
void ExpectPrintable(const Lines& lines) {
  // The search is a plain substring match on lower-cased text, so a report word that happens to
  // contain "nan" or "inf" would fail it too.
  for (const std::string& l : lines) {
    std::string lower = l;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(lower.find("nan"), std::string::npos) << l;
    EXPECT_EQ(lower.find("inf"), std::string::npos) << l;
  }
}

// Five synthetic retention points (made-up water contents near a van
// Genuchten curve), MTYPE 3, WCR held at .05, WCS, ALPHA and N free from
// .40, .02, 1.5.
void SetSmallCase(Problem& p) {
  const double h[] = {10.0, 30.0, 100.0, 300.0, 1000.0};
  const double y[] = {0.415, 0.345, 0.245, 0.140, 0.104};
  // NOBS counts all observations and NRET the retention points among them. Retention points come
  // first in X, Y and W, so tests that add a K point put it at index 5 or later.
  p.obs.NOBS = p.obs.NRET = 5;
  for (int i = 0; i < 5; ++i) {
    p.obs.X[i] = h[i];
    p.obs.Y[i] = y[i];
    p.obs.W[i] = 1.0;
  }
  // The values are WCR, WCS, ALPHA, N, M, L and KS in that order, and the second list gives the
  // numbers of the free ones. M can be 0 here because MTYPE 3 derives it from N.
  p.start({0.05, 0.40, 0.02, 1.5, 0.0, 0.5, 1.0}, {2, 3, 4});
  p.controls = {.MAXIT = 20, .KITER = 3, .MFIT = 1, .MTYPE = 3, .METHOD = 1};
}

Coefficients Truth(int MTYPE) {
  // Types 1 and 2 have an M of their own. Type 3 ties it to 1 - 1/N (.4444 for 1.8) and type 4 to
  // 1 - 2/N (.2308 for 2.6), which is positive only when N is above 2. All values are nonzero,
  // which the relative tolerance in Recovery relies on.
  switch (MTYPE) {
    case 1:
      return {0.05, 0.45, 0.02, 1.8, 0.5, 0.5, 20.0};
    case 2:
      return {0.05, 0.45, 0.02, 2.6, 0.6, 0.5, 20.0};
    case 3:
      return {0.05, 0.45, 0.02, 1.8, 1.0 - 1.0 / 1.8, 0.5, 20.0};
    case 4:
      return {0.05, 0.45, 0.02, 2.6, 1.0 - 2.0 / 2.6, 0.5, 20.0};
    default:
      return {0.05, 0.45, 0.05, 0.6, 1.0, 0.5, 20.0};
  }
}

std::vector<double> KdPoints(int METHOD, const Coefficients& c) {
  // Methods 3 and 4 get fixed abscissas from 2 to 1000. The others take water contents, which must
  // lie between WCR and WCS, so they are built from the coefficients.
  if (METHOD == 3 || METHOD == 4)
    return {2.0, 10.0, 30.0, 60.0, 100.0, 300.0, 1000.0};
  std::vector<double> x;
  // With WCR .05 and WCS .45, a saturation of .3 gives .05 + .40 * .3 = .17 and .95 gives .43, so
  // no point falls on either end of the range.
  for (double Se : {0.3, 0.45, 0.6, 0.7, 0.8, 0.9, 0.95})
    x.push_back(c[0] + (c[1] - c[0]) * Se);
  return x;
}

// METHOD 0 stands for retention data alone (MFIT 1).
class Recovery : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Recovery, FitOfSyntheticDataFindsTheCoefficients) {
  const auto [MTYPE, METHOD] = GetParam();
  const Coefficients truth = Truth(MTYPE);
  Problem p;
  // METHOD 0 is not passed on: it becomes METHOD 1 with an empty list of K/D points here, and MFIT
  // 1 in the controls below.
  ASSERT_TRUE(testing::set_synthetic(
      p.obs, truth, MTYPE, METHOD == 0 ? 1 : METHOD, testing::kHeads,
      METHOD == 0 ? std::vector<double>{} : KdPoints(METHOD, truth)));
  // Each start value is moved off the truth by its own factor, for example N from 1.8 to 1.71 and
  // KS from 20 to 14, so the fit has real work to do.
  const double scale[7] = {1.1, 0.97, 1.2, 0.95, 1.1, 1.05, 0.7};
  Coefficients start = truth;
  for (int k = 0; k < 7; ++k) start[k] = truth[k] * scale[k];
  // A coefficient that stays held must start at its true value, or the data could not be matched
  // exactly and the free ones would settle elsewhere. This applies to L (index 5) for methods 1
  // and 5, and to M (index 4) from type 3 on.
  if (METHOD == 1 || METHOD == 5) start[5] = truth[5];
  if (MTYPE >= 3) start[4] = truth[4];
  std::vector<int> free{1, 2, 3, 4};
  // M is free only where it is independent of N.
  if (MTYPE <= 2) free.push_back(5);
  // Fitted directly, K or D are ruled by their largest values and leave l
  // too loose to come back from the start: held at its true value there.
  if (METHOD != 0 && METHOD != 1 && METHOD != 5) free.push_back(6);
  if (METHOD != 0) free.push_back(7);
  p.start(start, {});
  for (int k : free) p.params.flag(k) = 1;
  // With KITER as large as MAXIT the log holds the iterations one by one, which the traces below
  // print when a check fails.
  p.controls = {.MAXIT = 100,
                .KITER = 100,
                .MFIT = METHOD == 0 ? 1 : 0,
                .MTYPE = MTYPE,
                .METHOD = METHOD == 0 ? 1 : METHOD};
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted) << p.sink.text();
  SCOPED_TRACE(p.sink.text());
  for (int k : free) {
    SCOPED_TRACE(k);
    // The tolerance is relative, one part in a thousand, and would shrink to 0 for a true value of
    // 0.
    EXPECT_NEAR(r.b[models::slot_of(k)], truth[k - 1], 1e-3 * truth[k - 1]);
  }
  // A run stopped by the limit would end at NIT 101, so staying below 100 shows that it converged.
  EXPECT_LT(r.NIT, 100) << p.sink.text();
}

// Range leaves out its upper end: types 1 to 6 with methods 0 to 6 give 42 fits.
INSTANTIATE_TEST_SUITE_P(EveryModelAndMethod, Recovery,
                         ::testing::Combine(::testing::Range(1, 7),
                                            ::testing::Range(0, 7)));

// Expected figures from an independent replica of the fit (same constants,
// same order of operations), rendered by hand from the layouts.
TEST(Estimate, SmallCaseLogAndFinalResults) {
  Problem p;
  SetSmallCase(p);
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  // KITER 3 logs NIT 0, 1 and 2 inside the loop, and the last iteration is added after it, so NIT
  // 3 is absent. The table can be checked by hand: the WCS t-value is .43261 / .01866 = 23.18, and
  // 5 points less 3 free coefficients leave 2 degrees of freedom, whose 95% factor of 4.303 gives
  // .43261 + 4.303 * .01866 = .5129 as the upper limit.
  const Lines want = {
      "",
      "",
      "     NIT     SSQ     WCS     ALPHA   N    ",
      "      0     .00467   .4000   .0200  1.5000",
      "      1     .00041   .4289   .0314  1.5561",
      "      2     .00029   .4327   .0312  1.5909",
      "      4     .00029   .4326   .0312  1.5919",
      "",
      "",
      "     CORRELATION MATRIX",
      "     ==================",
      "           WCS       ALPHA     N    ",
      "             1         2         3",
      "      1   1.0000",
      "      2    .8360    1.0000",
      "      3   -.5895    -.8664    1.0000",
      "",
      "",
      "     RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES =  .99581038",
      "     =================================================================",
      "",
      "",
      "     NONLINEAR LEAST-SQUARES ANALYSIS: FINAL RESULTS",
      "     ===============================================",
      "                                                   95% CONFIDENCE "
      "LIMITS",
      "     VARIABLE     VALUE     S.E.COEFF.    T-VALUE     LOWER       UPPER",
      "      WCS         .43261      .01866        23.18      .3523      .5129",
      "      ALPHA       .03116      .00881         3.54     -.0067      .0691",
      "      N          1.59188      .07767        20.50     1.2577     1.9261",
  };
  EXPECT_EQ(p.lines(), want);
  EXPECT_EQ(r.NIT, 4);
  // The free list is left in entries 1..3, and F holds the final model.
  EXPECT_EQ(p.params.NAME[0], "WCS  ");
  EXPECT_EQ(p.params.NAME[2], "N    ");
  // VALUE still holds the start value of ALPHA after the fit. The fitted .0312 is not written back
  // to it.
  EXPECT_EQ(p.params.VALUE[1], 0.02);
  EXPECT_NEAR(r.b[models::slot_of(4)], 1.591884138685179, 1e-12);
  // M went in as 0 and comes back as the value tied to the fitted N, about .3718.
  EXPECT_NEAR(r.b[models::slot_of(5)], 1.0 - 1.0 / 1.591884138685179, 1e-12);
}

TEST(Estimate, LogLinesFollowKiter) {
  // The small case converges at NIT 4.
  struct Case {
    int line;
    int KITER;
    std::vector<int> want;
  };
  // KITER is the number of lines written inside the loop, counting NIT 0, which appears even for
  // KITER 0. The last iteration is written afterwards unless the loop already did so. That is why
  // KITER 0 and 1 give the same log, and why 4 and 5 agree although NIT 4 comes from different
  // places.
  const Case kCases[] = {
      {__LINE__, 0, {0, 4}},           {__LINE__, 1, {0, 4}},
      {__LINE__, 4, {0, 1, 2, 3, 4}},  // 4 after the loop
      {__LINE__, 5, {0, 1, 2, 3, 4}},  // 4 in the loop, not again
      {__LINE__, 50, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : kCases) {
    // The stored source line identifies the failing row of the table in the test output.
    SCOPED_TRACE(c.line);
    Problem p;
    SetSmallCase(p);
    p.controls.KITER = c.KITER;
    ASSERT_EQ(p.fit().outcome, FitOutcome::kFitted);
    EXPECT_EQ(LoggedIterations(p.lines()),
              std::vector<std::vector<int>>{c.want});
  }
}

// The first log line shows the start values of the free list, even where
// the model evaluation has raised n to its bound in the parameter vector.
TEST(Estimate, FirstLogLineShowsTheStartValues) {
  struct Case {
    int line;
    int MTYPE;
    double n, m;
    const char* values;  // the free values of the NIT 0 line
  };
  const Case kCases[] = {
      {__LINE__, 1, 1.0, 0.3, "   .4000   .0200  1.0000"},  // bound 1.005
      {__LINE__, 2, 2.0, 0.3, "   .4000   .0200  2.0000"},  // bound 2.005
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Problem p;
    SetSmallCase(p);
    // M is set to .3 because types 1 and 2 use it as given, unlike the 0 of the small case.
    p.start({0.05, 0.40, 0.02, c.n, c.m, 0.5, 1.0}, {2, 3, 4});
    p.controls.MTYPE = c.MTYPE;
    ASSERT_EQ(p.fit().outcome, FitOutcome::kFitted);
    const Lines lines = p.lines();
    ASSERT_GE(lines.size(), 4u);
    // Two empty records and the header come first, so index 3 is the NIT 0 line. NIT takes 7
    // characters and SSQ 11, so the coefficients begin at 18, each 8 wide.
    EXPECT_EQ(lines[3].substr(0, 7), "      0");
    EXPECT_EQ(lines[3].substr(18), c.values);
    // The free list keeps the value as given.
    EXPECT_EQ(p.params.VALUE[2], c.n);
  }
}

TEST(Estimate, MaxitPlusOneIterations) {
  struct Case {
    int line;
    int MAXIT;
    FitOutcome outcome;
    std::vector<std::vector<int>> want;
  };
  // The small case would converge at NIT 4, so limits of 1 and 2 cut it short at NIT 2 and 3.
  // Reaching the limit still counts as fitted; only MAXIT 0 skips the fit and its log.
  const Case kCases[] = {
      {__LINE__, 0, FitOutcome::kNotFitted, {}},
      {__LINE__, 1, FitOutcome::kFitted, {{0, 1, 2}}},
      {__LINE__, 2, FitOutcome::kFitted, {{0, 1, 2, 3}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Problem p;
    SetSmallCase(p);
    p.controls.MAXIT = c.MAXIT;
    // KITER is above every NIT reached here, so no iteration is missing from the log.
    p.controls.KITER = 10;
    const FitResult r = p.fit();
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(LoggedIterations(p.lines()), c.want);
  }
}

TEST(Estimate, NoFittingLeavesTheModelAtTheGivenCoefficients) {
  Problem p;
  SetSmallCase(p);
  p.controls.MAXIT = 0;
  const FitResult r = p.fit();
  EXPECT_EQ(r.outcome, FitOutcome::kNotFitted);
  // Even the log header is left out when nothing is fitted.
  EXPECT_EQ(p.sink.text(), "");
  EXPECT_EQ(r.b[models::slot_of(2)], 0.40);
  // theta(10) at the start values, from the van Genuchten curve.
  const double Se = std::pow(1.0 + std::pow(0.2, 1.5), -(1.0 - 1.0 / 1.5));
  // Worked out, ALPHA * h = .02 * 10 = .2, N = 1.5 and M = 1/3 give Se of about .9719 and a water
  // content of about .3901. F must therefore be filled even though no iteration ran.
  EXPECT_NEAR(p.obs.F[0], 0.05 + 0.35 * Se, 1e-15);
}

TEST(Estimate, NoObservationsDoesNothing) {
  Problem p;
  SetSmallCase(p);
  p.obs.NOBS = p.obs.NRET = 0;
  // This outcome is distinct from kNotFitted, and it applies although MAXIT is 20 here.
  EXPECT_EQ(p.fit().outcome, FitOutcome::kNoObservations);
  EXPECT_EQ(p.sink.text(), "");
}

TEST(Estimate, RetentionFitLeavesConductivityDataOut) {
  Problem alone;
  SetSmallCase(alone);
  ASSERT_EQ(alone.fit().outcome, FitOutcome::kFitted);
  Problem both;
  SetSmallCase(both);
  both.obs.NOBS = 7;  // two K points that would spoil the fit
  both.obs.X[5] = both.obs.X[6] = 0.3;
  both.obs.Y[5] = both.obs.Y[6] = 1e6;
  both.obs.W[5] = both.obs.W[6] = 1.0;
  ASSERT_EQ(both.fit().outcome, FitOutcome::kFitted);
  // The fit itself cuts NOBS back to NRET under MFIT 1, so the caller's observation count is
  // changed after the call.
  EXPECT_EQ(both.obs.NOBS, 5);
  EXPECT_EQ(both.sink.text(), alone.sink.text());
}

TEST(Estimate, WcrRuleRestartsWithoutWcr) {
  Problem p;
  // The true WCR is 0, so a fit that starts at .05 is drawn down past the .001 threshold and sets
  // off the rule.
  const Coefficients truth{0.0, 0.45, 0.02, 1.8, 1 - 1 / 1.8, 0.5, 20.0};
  ASSERT_TRUE(testing::set_synthetic(p.obs, truth, 3, 1, testing::kHeads, {}));
  p.start({0.05, 0.43, 0.025, 1.7, 0.0, 0.5, 20.0}, {1, 2, 3, 4});
  p.controls = {.MAXIT = 50, .KITER = 3, .MFIT = 1, .MTYPE = 3, .METHOD = 1};
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  const Lines lines = p.lines();
  SCOPED_TRACE(p.sink.text());
  const auto message =
      std::find(lines.begin(), lines.end(),
                "     WCR IS LESS THEN 0.001: CHANGED TO FIT WITH WCR=0.0");
  // The lines before and after the message are reached by offset, so its presence and the
  // distances to both ends are asserted before any of them is read.
  ASSERT_NE(message, lines.end());
  // Two empty records before it; the line of the firing iteration (NIT 5 or
  // later, not yet written under KITER 3) before them, WCR at .001 or less.
  ASSERT_GE(message - lines.begin(), 4);
  EXPECT_EQ(*(message - 1), "");
  EXPECT_EQ(*(message - 2), "");
  const std::string& fired = *(message - 3);
  EXPECT_GE(std::atoi(fired.substr(4, 3).c_str()), 5);
  // WCR is the first coefficient, at 18. Four decimals leave two possible prints at or below .001:
  // values under .0005 show as .0000, the rest as .0010.
  EXPECT_TRUE(fired.substr(18, 8) == "   .0000" ||
              fired.substr(18, 8) == "   .0010")
      << fired;
  // A new block without WCR from the start values.
  ASSERT_GE(lines.end() - message, 5);
  EXPECT_EQ(*(message + 3), "     NIT     SSQ     WCS     ALPHA   N    ");
  EXPECT_EQ((message + 4)->substr(0, 7), "      0");
  // These are the original start values .43, .025 and 1.7, not the ones reached when the rule
  // fired.
  EXPECT_EQ((message + 4)->substr(18), "   .4300   .0250  1.7000");
  const auto blocks = LoggedIterations(lines);
  ASSERT_EQ(blocks.size(), 2u);
  // The firing iteration closes the first block and appears in it once.
  EXPECT_EQ(blocks[0].back(), std::atoi(fired.substr(4, 3).c_str()));
  // The restart changes the caller's parameters: WCR loses its free flag and is set to 0, which
  // takes NFREE from 4 to 3.
  EXPECT_EQ(p.params.flag(1), 0);
  EXPECT_EQ(p.params.value(1), 0.0);
  EXPECT_EQ(r.b[models::slot_of(1)], 0.0);
  EXPECT_EQ(r.NFREE, 3);
  EXPECT_NEAR(r.b[models::slot_of(4)], 1.8, 1e-4);
}

TEST(Estimate, ExpoRuleRestartsAtMinusPointTwoThenFixes) {
  Problem p;
  // The true L is 0 and the start is .5, so the fit approaches 0 from above first and, after the
  // restart at -.2, from below.
  const Coefficients truth{0.05, 0.45, 0.02, 1.8, 1 - 1 / 1.8, 0.0, 20.0};
  ASSERT_TRUE(testing::set_synthetic(p.obs, truth, 3, 2, testing::kHeads,
                                     {0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4}));
  p.start({0.05, 0.45, 0.02, 1.8, 0.0, 0.5, 20.0}, {2, 3, 4, 6, 7});
  p.controls = {.MAXIT = 50, .KITER = 3, .MFIT = 0, .MTYPE = 3, .METHOD = 2};
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  const Lines lines = p.lines();
  SCOPED_TRACE(p.sink.text());
  std::vector<size_t> headers;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("NIT     SSQ") != std::string::npos) headers.push_back(i);
  // Three headers mean two restarts: the first keeps L among the free columns, the second drops
  // it.
  ASSERT_EQ(headers.size(), 3u);
  const std::string with_l =
      "     NIT     SSQ     WCS     ALPHA   N       L       CONDS";
  EXPECT_EQ(lines[headers[0]], with_l);
  EXPECT_EQ(lines[headers[1]], with_l);
  EXPECT_EQ(lines[headers[2]],
            "     NIT     SSQ     WCS     ALPHA   N       CONDS");
  // From above: a silent restart with l at -.2 (nothing but the new block).
  EXPECT_EQ(lines[headers[0] + 1].substr(42, 8), "   .5000");
  EXPECT_EQ(lines[headers[1] - 1], "");
  EXPECT_EQ(lines[headers[1] - 2], "");
  EXPECT_EQ(lines[headers[1] + 1].substr(42, 8), "  -.2000");
  // From below: the message, then a block with l held.
  EXPECT_EQ(lines[headers[2] - 3],
            "                                        EXPO FIXED AT  .000100");
  EXPECT_EQ(p.params.flag(6), 0);
  // The fixed value is .0001 in single precision widened to double, which is not equal to the
  // double 1e-4. The exact comparison needs the same cast.
  EXPECT_EQ(p.params.value(6), static_cast<double>(1e-4f));
  EXPECT_EQ(r.b[models::slot_of(6)], static_cast<double>(1e-4f));
}

// Brooks and Corey with an Alpha so small that every point is saturated:
// Alpha and N change no model value, their columns of the derivative table
// are 0, and they stay where they are.
TEST(Estimate, ZeroDerivativeColumnsEnd) {
  Problem p;
  SetSmallCase(p);
  // The largest head is 1000, so ALPHA * h is at most 1e-4, far below the 1 at which the Brooks
  // and Corey curve starts to drain.
  p.start({0.05, 0.40, 1e-7, 0.5, 1.0, 0.5, 1.0}, {2, 3, 4});
  p.controls.MTYPE = 5;
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  // Exact equality is meant: a zero derivative column must give a step of 0, not a small one, and
  // no division by that zero may reach the report.
  EXPECT_EQ(r.b[models::slot_of(3)], 1e-7);
  EXPECT_EQ(r.b[models::slot_of(4)], 0.5);
  // WCS goes to the mean of the water contents.
  EXPECT_NEAR(r.b[models::slot_of(2)],
              (0.415 + 0.345 + 0.245 + 0.140 + 0.104) / 5, 1e-4);
  ExpectPrintable(p.lines());
  EXPECT_TRUE(HasText(p.lines(), "FINAL RESULTS"));
}

TEST(Estimate, PerfectStartEndsAtOnce) {
  Problem p;
  const Coefficients truth{0.05, 0.45, 0.02, 1.8, 1 - 1 / 1.8, 0.5, 20.0};
  ASSERT_TRUE(testing::set_synthetic(p.obs, truth, 3, 1, testing::kHeads, {}));
  p.start(truth, {2, 3, 4});
  p.controls = {.MAXIT = 20, .KITER = 0, .MFIT = 1, .MTYPE = 3, .METHOD = 1};
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  // An exact 0 requires the synthetic data and the fit to compute the same model values to the
  // last bit, so a change in the order of operations in one of them could break this.
  EXPECT_EQ(r.SSQ, 0.0);
  EXPECT_EQ(r.NIT, 1);
  const Lines lines = p.lines();
  ExpectPrintable(lines);
  // Standard errors of 0: the capped t-value and limits at the value.
  EXPECT_TRUE(HasText(lines,
                      "      WCS         .45000      .00000    999999.00      "
                      ".4500      .4500"))
      << p.sink.text();
}

TEST(Estimate, NoFreeCoefficientsMakeOneIteration) {
  Problem p;
  SetSmallCase(p);
  p.start({0.05, 0.43, 0.031, 1.59, 0.0, 0.5, 1.0}, {});
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  EXPECT_EQ(r.NIT, 1);
  const Lines lines = p.lines();
  ASSERT_GE(lines.size(), 5u);
  // Without free coefficients the header ends after SSQ and has no names to follow.
  EXPECT_EQ(lines[2], "     NIT     SSQ");
  EXPECT_EQ(LoggedIterations(lines), (std::vector<std::vector<int>>{{0, 1}}));
  EXPECT_FALSE(HasText(lines, "CORRELATION"));
  // The heading of the coefficient table is the last line because there are no rows to put under
  // it.
  EXPECT_EQ(lines.back(),
            "     VARIABLE     VALUE     S.E.COEFF.    T-VALUE     LOWER       "
            "UPPER");
}

TEST(Estimate, FewerObservationsThanFreeCoefficientsShowDashes) {
  Problem p;
  SetSmallCase(p);
  // Three points and four free coefficients leave -1 degrees of freedom, so no standard error,
  // t-value or limits can be given.
  p.obs.NOBS = p.obs.NRET = 3;
  p.start({0.05, 0.40, 0.02, 1.5, 0.0, 0.5, 1.0}, {1, 2, 3, 4});
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  const Lines lines = p.lines();
  ExpectPrintable(lines);
  ASSERT_GE(lines.size(), 4u);
  // The last four lines are the rows of the four free coefficients. Name and value fill the first
  // 24 characters, and dashes replace the statistics after them.
  for (size_t i = lines.size() - 4; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(24),
              "        --           --         --         --")
        << lines[i];
  }
  EXPECT_EQ(lines[lines.size() - 4].substr(0, 11), "      WCR  ");
}

TEST(Estimate, MoreThanAHundredObservations) {
  Problem p;
  const Coefficients truth{0.05, 0.45, 0.02, 1.8, 1 - 1 / 1.8, 0.5, 20.0};
  std::vector<double> heads;
  // The heads are evenly spaced in the logarithm, 75 to a decade, from 1 to about 9700. With the
  // 200 conductivity points below, the fit sees 500 observations.
  for (int i = 0; i < 300; ++i) heads.push_back(std::pow(10.0, i / 75.0));
  std::vector<double> kd;
  for (int i = 0; i < 200; ++i) kd.push_back(std::pow(10.0, i / 50.0));
  ASSERT_TRUE(testing::set_synthetic(p.obs, truth, 3, 4, heads, kd));
  // L is not free and starts at its true .5, so the other five can return to the truth.
  p.start({0.06, 0.43, 0.025, 1.7, 0.0, 0.5, 15.0}, {1, 2, 3, 4, 7});
  p.controls = {.MAXIT = 50, .KITER = 0, .MFIT = 0, .MTYPE = 3, .METHOD = 4};
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  for (int k : {1, 2, 3, 4, 7})
    EXPECT_NEAR(r.b[models::slot_of(k)], truth[k - 1], 1e-4 * truth[k - 1])
        << k;
}

TEST(Estimate, AbandonedRuns) {
  struct Case {
    int line;
    Coefficients start;
    std::vector<int> free;
    int MTYPE;
    double weight;
    AbandonReason reason;
    models::EvalStatus model;
    int zero;
    bool log;  // iteration lines written before the end
    const char* want;
  };
  using models::EvalStatus;
  // Each row breaks one thing, and the fit must name it by reason, plus a model status or a
  // coefficient number where these apply. A free coefficient that starts at 0 is refused, here WCR
  // (1) and L (6). The weights of the last two rows work through overflow: 1e160 squared is 1e320,
  // beyond the double limit of about 1.8e308, while 1e153 squared is 1e306 and leaves the first
  // sum finite, so that run logs a line before it ends.
  const Case kCases[] = {
      {__LINE__,
       {0.05, 0.4, 0.02, 2.006, 0.6, 0.5, 1.0},
       {2, 3, 4},
       2,
       1.0,
       AbandonReason::kModel,
       EvalStatus::kNTooSmall,
       0,
       false,
       "     PARAMETER N IS TOO SMALL, THIS CASE IS NOT EXECUTED"},
      {__LINE__,
       {0.5, 0.4, 0.02, 1.5, 0.0, 0.5, 1.0},
       {2, 3, 4},
       3,
       1.0,
       AbandonReason::kModel,
       EvalStatus::kWcsNotAboveWcr,
       0,
       false,
       "     WCS IS NOT GREATER THAN WCR, THIS CASE IS NOT EXECUTED"},
      {__LINE__,
       {0.05, 0.4, -0.02, 1.5, 0.0, 0.5, 1.0},
       {2, 3, 4},
       3,
       1.0,
       AbandonReason::kModel,
       EvalStatus::kAlphaNotPositive,
       0,
       false,
       "     PARAMETER ALPHA IS NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
      {__LINE__,
       {0.05, 0.4, 0.02, 1.5, 0.0, 0.5, -1.0},
       {2, 3, 4},
       3,
       1.0,
       AbandonReason::kModel,
       EvalStatus::kKsNotPositive,
       0,
       false,
       "     PARAMETER KS IS NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
      {__LINE__,
       {0.0, 0.4, 0.02, 1.5, 0.0, 0.5, 1.0},
       {1, 2, 3, 4},
       3,
       1.0,
       AbandonReason::kZeroCoefficient,
       EvalStatus::kOk,
       1,
       false,
       "     PARAMETER WCR IS ZERO AND CANNOT BE FITTED, THIS CASE IS NOT "
       "EXECUTED"},
      {__LINE__,
       {0.05, 0.4, 0.02, 1.5, 0.0, 0.0, 1.0},
       {2, 3, 4, 6},
       3,
       1.0,
       AbandonReason::kZeroCoefficient,
       EvalStatus::kOk,
       6,
       false,
       "     PARAMETER L IS ZERO AND CANNOT BE FITTED, THIS CASE IS NOT "
       "EXECUTED"},
      {__LINE__,
       {0.05, 0.4, 0.02, 1.5, 0.0, 0.5, 1.0},
       {2, 3, 4},
       3,
       1e160,
       AbandonReason::kSumTooLarge,
       EvalStatus::kOk,
       0,
       false,
       "     SUM OF SQUARES TOO LARGE, THIS CASE IS NOT EXECUTED"},
      // The start is finite, the normal matrix is not.
      {__LINE__,
       {0.05, 0.4, 0.002, 1.5, 0.0, 0.5, 1.0},
       {2, 3, 4},
       3,
       1e153,
       AbandonReason::kSumTooLarge,
       EvalStatus::kOk,
       0,
       true,
       "     SUM OF SQUARES TOO LARGE, THIS CASE IS NOT EXECUTED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Problem p;
    SetSmallCase(p);
    // One K point, so that the K/D checks of the model apply.
    p.obs.NOBS = 6;
    p.obs.X[5] = 0.3;
    p.obs.Y[5] = -1.0;
    p.obs.W[5] = 1.0;
    for (int i = 0; i < 6; ++i) p.obs.W[i] = c.weight;
    p.start(c.start, {});
    for (int k : c.free) p.params.flag(k) = 1;
    // MFIT must be 0 here, because MFIT 1 would drop the K point and with it the K/D checks.
    p.controls = {
        .MAXIT = 20, .KITER = 0, .MFIT = 0, .MTYPE = c.MTYPE, .METHOD = 2};
    const FitResult r = p.fit();
    ASSERT_EQ(r.outcome, FitOutcome::kAbandoned);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.model, c.model);
    EXPECT_EQ(r.zero_coefficient, c.zero);
    // The fit does not write the reason for giving up, so the sink stays empty unless iterations
    // were logged. The message appears only when the caller passes the result to
    // write_abandon_line.
    EXPECT_EQ(p.sink.text().empty(), !c.log) << p.sink.text();

    textio::MemorySink primary, printer;
    textio::Report report(primary, &printer);
    write_abandon_line(report, r);
    // An empty record comes before the message, and both records end in CR LF.
    EXPECT_EQ(primary.text(), std::string("\r\n") + c.want + "\r\n");
    EXPECT_EQ(printer.text(), "");  // IOUT alone
  }
}

TEST(WriteAbandonLine, EveryModelFailure) {
  using models::EvalStatus;
  struct Case {
    int line;
    EvalStatus model;
    const char* want;
  };
  const Case kCases[] = {
      {__LINE__, EvalStatus::kNTooSmall,
       "     PARAMETER N IS TOO SMALL, THIS CASE IS NOT EXECUTED"},
      {__LINE__, EvalStatus::kWcsNotAboveWcr,
       "     WCS IS NOT GREATER THAN WCR, THIS CASE IS NOT EXECUTED"},
      {__LINE__, EvalStatus::kAlphaNotPositive,
       "     PARAMETER ALPHA IS NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
      {__LINE__, EvalStatus::kNNotPositive,
       "     PARAMETER N IS NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
      {__LINE__, EvalStatus::kMNotPositive,
       "     PARAMETER M IS NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
      {__LINE__, EvalStatus::kKsNotPositive,
       "     PARAMETER KS IS NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
      {__LINE__, EvalStatus::kGammaArgNotPositive,
       "     GAMMA FUNCTION ARGUMENT NOT POSITIVE, THIS CASE IS NOT EXECUTED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // The result is filled in by hand, so statuses that the runs above do not produce are covered
    // as well.
    FitResult r;
    r.outcome = FitOutcome::kAbandoned;
    r.reason = AbandonReason::kModel;
    r.model = c.model;
    textio::MemorySink sink;
    textio::Report report(sink);
    write_abandon_line(report, r);
    EXPECT_EQ(sink.text(), std::string("\r\n") + c.want + "\r\n");
  }
  // Runs that were not abandoned get no line.
  FitResult fitted;
  // The outcome decides whether a line is written; the other fields are left at their defaults
  // here.
  fitted.outcome = FitOutcome::kFitted;
  textio::MemorySink sink;
  textio::Report report(sink);
  write_abandon_line(report, fitted);
  EXPECT_EQ(sink.text(), "");
}

TEST(WriteAbandonLine, ZeroCoefficientNamesItsSymbol) {
  // The order is the coefficient numbering itself, so entry k - 1 belongs to coefficient k. The
  // message calls coefficient 7 KS, while the heading of the iteration log shows it as CONDS.
  const char* kSymbols[] = {"WCR", "WCS", "ALPHA", "N", "M", "L", "KS"};
  for (int k = 1; k <= 7; ++k) {
    FitResult r;
    r.outcome = FitOutcome::kAbandoned;
    r.reason = AbandonReason::kZeroCoefficient;
    r.zero_coefficient = k;
    textio::MemorySink sink;
    textio::Report report(sink);
    write_abandon_line(report, r);
    EXPECT_EQ(sink.text(), std::string("\r\n     PARAMETER ") +
                               kSymbols[k - 1] +
                               " IS ZERO AND CANNOT BE FITTED, THIS CASE IS "
                               "NOT EXECUTED\r\n");
  }
}

}  // namespace
}  // namespace estimation
