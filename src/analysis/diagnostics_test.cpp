/*
 * Exercises the diagnostics on a hand-made analysis and on real soil fits, and the log10 limits on
 * the hand-made one. CleanFit() is the baseline that raises nothing; a case changes a few of its
 * fields, mostly through Of(), and the complete list is compared, so an unexpected extra sentence
 * fails as well as a missing one. The last test runs the multistart fit first and compares codes
 * only. Cases carry their source line, which SCOPED_TRACE shows on a failure.
 */
#include "analysis/diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_test_support.h"
#include "analysis/multistart.h"
#include "estimation/statistics.h"

namespace analysis {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in Diagnostic's own
// namespace and not in the unnamed one below.
void PrintTo(const Diagnostic& d, std::ostream* os) {
  *os << d.code << ": " << d.message;
}

namespace {

using testing::settings;
using testing::soil;

// A clean joint fit of five free coefficients on 20 observations: every
// interval well inside its range, no correlation near 1.
Analysis CleanFit() {
  Analysis a;
  a.outcome = Outcome::kFitted;
  a.converged = true;
  a.MTYPE = 3;
  a.METHOD = 4;
  a.MFIT = 0;
  a.MAXIT = 100;
  // Twice the five free coefficients is 10, so 20 observations stay well above the
  // few-observations limit.
  a.NOBS = 20;
  a.NFREE = 5;
  // In coefficient order, 1 to 7: the fifth follows from the fourth as 1 - 1/n, and Ks is the
  // last.
  a.values = {0.05, 0.4, 0.02, 1.8, 1.0 - 1.0 / 1.8, 0.5, 50.0};
  struct E {
    int k;
    double se, lower, upper;
  };
  // Coefficients 5 and 6 are not free here. The limits are the value plus or minus two standard
  // errors, written out by hand: 0.05 with 0.01 gives 0.03 to 0.07. Changing a standard error
  // later therefore does not move them.
  for (const E& e : {E{1, 0.01, 0.03, 0.07}, E{2, 0.01, 0.38, 0.42},
                     E{3, 0.0025, 0.015, 0.025}, E{4, 0.1, 1.6, 2.0},
                     E{7, 10.0, 30.0, 70.0}}) {
    const double b = a.values[size_t(e.k - 1)];
    a.estimates.push_back({e.k, "", b, true, e.se, b / e.se, e.lower, e.upper});
  }
  // Only the diagonal and the part below it are filled, which is all that diagnose() reads. The
  // diagonal of 1 marks each column as determined, and 0.5 lies far from the correlation limit.
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j <= i; ++j) a.correlation[size_t(i)][size_t(j)] = i == j ? 1.0 : 0.5;
  }
  return a;
}

// The largest K stands in the middle, so code that took the first or the last observation would be
// caught. For 40 the three are 20, 40 and 4.
Problem WithLargestK(double K) {
  Problem p;
  p.kd = {{10.0, K / 2, 1.0}, {1.0, K, 1.0}, {100.0, K / 10, 1.0}};
  return p;
}

Estimate& Of(Analysis& a, int k) {
  for (Estimate& e : a.estimates) {
    if (e.coefficient == k) return e;
  }
  // ADD_FAILURE records the failure without leaving the function, so a valid reference must still
  // be returned. The estimates must not be empty.
  ADD_FAILURE() << "no estimate " << k;
  return a.estimates.front();
}

using Diagnostics = std::vector<Diagnostic>;

TEST(Diagnose, EachFromItsFixture) {
  struct Case {
    int line;
    std::function<void(Analysis&)> change;
    Diagnostics want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {__LINE__, [](Analysis&) {}, {}},
      {__LINE__, [](Analysis& a) { a.converged = false; },
       {{"not-converged",
         "The iteration stopped at MAXIT = 100 without meeting the "
         "convergence test."}}},
      {__LINE__, [](Analysis& a) { Of(a, 4).value = 1.005; },
       {{"n-at-bound",
         "n ended at its lower bound 1.005, where the model evaluation holds "
         "it."}}},
      {__LINE__,
       [](Analysis& a) {
         // Type 4 moves the bound to 2.005, so the same check has to pick its limit by MTYPE.
         a.MTYPE = 4;
         Of(a, 4).value = 2.005;
       },
       {{"n-at-bound",
         "n ended at its lower bound 2.005, where the model evaluation holds "
         "it."}}},
      {__LINE__, [](Analysis& a) { Of(a, 4).value = 1.0051; }, {}},
      // Brooks and Corey: n has no bound of its own there.
      {__LINE__,
       [](Analysis& a) {
         // Type 5 has no bound in diagnose(), so even an n far below 1.005 passes silently.
         a.MTYPE = 5;
         Of(a, 4).value = 0.005;
       },
       {}},
      {__LINE__,
       [](Analysis& a) {
         estimation::LogEntry e;
         e.kind = estimation::LogEntry::Kind::kWcrRule;
         a.log.push_back(e);
       },
       {{"theta-r-zero",
         "theta_r fell to 0.001 or below and the WCR rule fixed it at 0."}}},
      {__LINE__,
       [](Analysis& a) {
         estimation::LogEntry e;
         e.kind = estimation::LogEntry::Kind::kExpoRule;
         // The float 1e-4f widened to double is slightly below 0.0001; rounding to four digits
         // makes the message read 0.0001 again.
         e.value = static_cast<double>(1e-4f);
         a.log.push_back(e);
       },
       {{"l-fixed",
         "l came within 0.001 of 0 and the EXPO rule fixed it at 0.0001."}}},
      {__LINE__, [](Analysis& a) { a.correlation[2][1] = 0.99531; },
       {{"correlated",
         "theta_s and alpha are correlated (r = 0.9953): the data do not "
         "determine them apart."}}},
      {__LINE__, [](Analysis& a) { a.correlation[4][3] = -0.9991; },
       {{"correlated",
         "n and Ks are correlated (r = -0.9991): the data do not determine "
         "them apart."}}},
      {__LINE__, [](Analysis& a) { a.correlation[4][0] = 0.99; }, {}},
      // A singular normal matrix leaves non-finite entries: no sentence.
      {__LINE__, [nan](Analysis& a) { a.correlation[3][2] = nan; }, {}},
      {__LINE__, [](Analysis& a) { Of(a, 3).lower = -0.001; },
       {{"ci-includes-zero",
         "The 95 % interval of alpha, -0.001 to 0.025, includes 0."}}},
      {__LINE__, [](Analysis& a) { Of(a, 7).lower = 0.0; },
       {{"ci-includes-zero",
         "The 95 % interval of Ks, 0 to 70, includes 0."}}},
      {__LINE__, [](Analysis& a) { Of(a, 2).upper = 1.2; },
       {{"ci-outside-range",
         "The 95 % interval of theta_s, 0.38 to 1.2, goes beyond the water "
         "contents 0 to 1."}}},
      {__LINE__, [](Analysis& a) { Of(a, 4).defined = false; },
       {{"undefined", "The standard error of n is undefined."}}},
      // A singular column: its variance floored, its own correlation 0.
      {__LINE__,
       [](Analysis& a) {
         // Clears row 3, n's, with its diagonal; the next line clears n's entry in the row of Ks.
         for (int j = 0; j < 5; ++j) a.correlation[3][size_t(j)] = 0.0;
         a.correlation[4][3] = 0.0;
         // An interval from -1 to 2 would also include 0. That the expected list holds one
         // sentence shows that the singular case ends the checks of this coefficient.
         Of(a, 4).lower = -1.0;
       },
       {{"undefined",
         "The data do not determine n: its standard error and 95 % limits "
         "are only those of a singular matrix."}}},
      {__LINE__, [](Analysis& a) { a.NOBS = 9; },
       {{"few-observations",
         "9 observations for 5 free coefficients: fewer than twice as "
         "many."}}},
      {__LINE__, [](Analysis& a) { a.NOBS = 10; }, {}},
      {__LINE__, [](Analysis& a) { Of(a, 7).value = 500.0; },
       {{"ks-far",
         "Ks = 500 is 12.5 times the largest measured K, 40."}}},
      {__LINE__, [](Analysis& a) { Of(a, 7).value = 3.0; },
       {{"ks-far", "Ks = 3 is 1/13.33 of the largest measured K, 40."}}},
      {__LINE__, [](Analysis& a) { Of(a, 7).value = 400.0; }, {}},
      // D data measure no K.
      {__LINE__,
       [](Analysis& a) {
         // Method 6 lies outside the range 1 to 4 that counts as measuring K. The same Ks of 500
         // is reported under method 4.
         a.METHOD = 6;
         Of(a, 7).value = 500.0;
       },
       {}},
      {__LINE__,
       [](Analysis& a) {
         // Three findings at once, from the first, a middle and the last part of diagnose(), pin
         // down the order of the list.
         a.converged = false;
         a.NOBS = 9;
         Of(a, 3).lower = -0.001;
       },
       {{"not-converged",
         "The iteration stopped at MAXIT = 100 without meeting the "
         "convergence test."},
        {"ci-includes-zero",
         "The 95 % interval of alpha, -0.001 to 0.025, includes 0."},
        {"few-observations",
         "9 observations for 5 free coefficients: fewer than twice as "
         "many."}}},
      // Only a fitted analysis has diagnostics.
      {__LINE__,
       [](Analysis& a) {
         // The fit is unconverged as well, so an empty list proves that the outcome is tested
         // before anything else.
         a.outcome = Outcome::kAbandoned;
         a.converged = false;
       },
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // A fresh copy for each case, so that no change leaks into the next one.
    Analysis a = CleanFit();
    c.change(a);
    // With a largest K of 40, Ks is unremarkable from 4 to 400; the baseline's 50 lies inside.
    EXPECT_EQ(diagnose(a, WithLargestK(40.0)), c.want);
  }
}

// 10^(log10 b +- t SE / (b ln 10)) is b exp(+-t SE / b).
TEST(Log10Limits, PositiveAroundTheValue) {
  Analysis a = CleanFit();
  Of(a, 3).se = 0.02;  // the linear limits would go below 0
  const double t = estimation::t_quantile(1.0 / (20 - 5));
  // Alpha has a standard error as large as its value, Ks one of a fifth of it. For Ks the limits
  // are about 33 and 77, not symmetric about 50.
  for (int k : {3, 7}) {
    SCOPED_TRACE(k);
    const Estimate& e = Of(a, k);
    const std::optional<LogLimits> l = log10_limits(a, k);
    ASSERT_TRUE(l.has_value());
    // The tolerance scales with the value, since alpha and Ks differ by a factor of 2500.
    EXPECT_NEAR(l->lower, e.value * std::exp(-t * e.se / e.value), 1e-12 * e.value);
    EXPECT_NEAR(l->upper, e.value * std::exp(t * e.se / e.value), 1e-12 * e.value);
    EXPECT_GT(l->lower, 0.0);
  }
}

TEST(Log10Limits, EmptyWhereUndefined) {
  struct Case {
    int line;
    std::function<void(Analysis&)> change;
  };
  // In turn: undefined statistics; no degrees of freedom left, as 5 - 5 = 0; a standard error so
  // large that the upper limit overflows; and alpha no longer free, its estimate being the third
  // in the list.
  const Case kCases[] = {
      {__LINE__, [](Analysis& a) { Of(a, 3).defined = false; }},
      {__LINE__, [](Analysis& a) { a.NOBS = 5; }},
      {__LINE__, [](Analysis& a) { Of(a, 3).se = 1e300; }},
      {__LINE__, [](Analysis& a) { a.estimates.erase(a.estimates.begin() + 2); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Analysis a = CleanFit();
    c.change(a);
    EXPECT_FALSE(log10_limits(a, 3).has_value());
  }
}

// Real fits: clean ones raise nothing, and the ones that should, do.
TEST(Diagnose, RealFits) {
  struct Case {
    int line;
    Problem problem;
    std::vector<std::string> codes;
  };
  // From a typed start one iteration does not converge.
  Problem short_run =
      soil("grenoble", "GRENOBLE.DAT", settings(3, 4, 1, "1111001", 1));
  // Sets the first four coefficients only; the others keep what settings() gave them.
  for (size_t k = 0; k < 4; ++k) {
    short_run.coefficients[k].value = std::array{0.1, 0.3, 0.05, 3.0}[k];
  }
  // A code is repeated once for each coefficient or pair it concerns, so the four ci-includes-zero
  // entries stand for four different coefficients.
  const Case kCases[] = {
      {__LINE__, soil("benin1", "BENIN1.DAT", settings(3, 4, 1, "1111001")), {}},
      {__LINE__, soil("grenoble", "GRENOBLE.DAT", settings(3, 4, 1, "1111001")), {}},
      {__LINE__, soil("grenoble", "GRENOBLE.DAT", settings(3, 4, 0, "1111001")), {}},
      {__LINE__, soil("hamar", "HAMAR.DAT", settings(3, 4, 1, "1111001")), {}},
      {__LINE__, short_run,
       {"not-converged", "ci-includes-zero", "ci-includes-zero",
        "ci-includes-zero", "ci-includes-zero"}},
      // l fitted on a clay: Ks far above every measured K.
      {__LINE__, soil("seelow", "SEELOW.DAT", settings(3, 4, 0, "1111011")),
       {"theta-r-zero", "ks-far"}},
      {__LINE__, soil("hamar", "HAMAR.DAT", settings(3, 4, 0, "1111011")),
       {"correlated", "ks-far"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // MAXIT = 1 doubles as the mark of the typed case. It gets a single start and no automatic
    // one, so that the iteration begins at the typed values.
    const bool typed = c.problem.MAXIT == 1;
    const MultiStart m = analyse_multistart(
        c.problem, {.starts = typed ? 1 : kDefaultStarts, .automatic = !typed});
    // Has to be an ASSERT: the loop below dereferences m.best.
    ASSERT_TRUE(m.best.has_value()) << m.start.reason;
    std::vector<std::string> codes;
    // The sentences are left out of the comparison, so small shifts in the fitted numbers do not
    // fail the test.
    for (const Diagnostic& d : diagnose(*m.best, c.problem)) codes.push_back(d.code);
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
}  // namespace analysis
