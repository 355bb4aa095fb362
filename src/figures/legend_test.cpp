/*
 * Checks the legend texts as whole strings, so that rounding, signs, units and markup are compared
 * together. In the tests built on a table, each case carries its source line, which SCOPED_TRACE
 * adds to a failure message so that the failing row can be found. The analyses are filled in by
 * hand instead of being fitted: fitted() gives a base, and tests copy it or change a few of its
 * fields to reach one branch at a time.
 */
#include "figures/legend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace figures {
namespace {

// As a value, NaN or infinity must give "undefined"; as an error it must be dropped, leaving the
// value with at most four digits.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// For 0.42964 ± 0.000203 the error starts with 2, so it keeps two digits and reaches 5 decimals,
// 0.00020, and the value follows. For 1.0454 ± 0.0083 the error keeps one digit, which means 3
// decimals for both.
TEST(FormatValue, RoundsToTheStandardError) {
  struct Case {
    int line;
    double value;
    // nullopt means that no error was given, and must read the same as a NaN, infinite or negative
    // one.
    std::optional<double> se;
    const char* want;
  };
  // The rows close to a decade guard the rounding. In 0.0996 ± 0.00996 both parts round up: the
  // error to one digit is 0.01, giving 2 decimals, and the value to two digits is 0.10, whose
  // decade -1 allows no fewer than 2.
  const Case kCases[] = {
      {__LINE__, 0.01234, 0.00041, "0.0123 ± 0.0004"},
      // An error starting with 1 or 2 keeps two digits.
      {__LINE__, 0.0123, 0.0014, "0.0123 ± 0.0014"},
      {__LINE__, 0.42964, 0.000203, "0.42964 ± 0.00020"},
      {__LINE__, 1.0454, 0.0083, "1.045 ± 0.008"},
      {__LINE__, -4.87, 0.31, "−4.9 ± 0.3"},
      // Errors of tens and more round the value to tens, hundreds.
      {__LINE__, 251.3, 31.0, "250 ± 30"},
      {__LINE__, 1936.91, 1012.0, "1900 ± 1000"},
      // A large error leaves the value two significant digits.
      {__LINE__, 0.05, 3.0, "0.050 ± 3"},
      {__LINE__, 0.0042, 0.0013, "0.0042 ± 0.0013"},
      // A tiny one gives it six at most.
      {__LINE__, 1.23456789, 1e-9, "1.23457 ± 0.0000000010"},
      // Very small and large values share a power of ten with the error.
      {__LINE__, 5.39e-4, 2.1e-5, "(5.39 ± 0.21)×10^{−4}"},
      {__LINE__, 3.5e6, 2e5, "(3.50 ± 0.20)×10^{6}"},
      {__LINE__, 9.6e-4, 1e-5, "(9.60 ± 0.10)×10^{−4}"},
      {__LINE__, 0.0, 0.002, "0.0000 ± 0.0020"},
      {__LINE__, 0.3, 0.0, "0.3 ± 0"},
      // No usable error: four significant digits, zeros dropped.
      {__LINE__, 0.5, std::nullopt, "0.5"},
      {__LINE__, 1500.0, std::nullopt, "1500"},
      {__LINE__, 0.0, std::nullopt, "0"},
      {__LINE__, -0.0, std::nullopt, "0"},
      {__LINE__, 0.0053872, std::nullopt, "0.005387"},
      {__LINE__, 9.99996, std::nullopt, "10"},
      // Rounding that reaches the next decade takes its power of ten.
      {__LINE__, static_cast<double>(1e-4f), std::nullopt, "1×10^{−4}"},
      {__LINE__, 99999.6, std::nullopt, "1×10^{5}"},
      {__LINE__, 0.0996, 0.00996, "0.10 ± 0.01"},
      {__LINE__, 1.2e-5, std::nullopt, "1.2×10^{−5}"},
      {__LINE__, 1e5, std::nullopt, "1×10^{5}"},
      {__LINE__, -2.5e-7, std::nullopt, "−2.5×10^{−7}"},
      {__LINE__, 0.3, kNaN, "0.3"},
      {__LINE__, 0.3, kInf, "0.3"},
      {__LINE__, 0.3, -1.0, "0.3"},
      {__LINE__, kNaN, 0.1, "undefined"},
      {__LINE__, kInf, std::nullopt, "undefined"},
      {__LINE__, 1e300, 1e299, "(1.00 ± 0.10)×10^{300}"},
      {__LINE__, 4e-300, std::nullopt, "4×10^{−300}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(format_value(c.value, c.se), c.want);
  }
}

// A fitted van Genuchten analysis: alpha, n and Ks free, theta_r and l held.
analysis::Analysis fitted() {
  analysis::Analysis a;
  a.outcome = analysis::Outcome::kFitted;
  a.converged = true;
  a.MTYPE = 3;
  // Stored by coefficient number less one. The fifth entry follows m = 1 - 1/n, here 1 - 1/1.5,
  // and prints as 0.3333.
  a.values = {0.0, 0.43, 0.01234, 1.5, 1.0 - 1.0 / 1.5, 0.5, 251.3};
  // Coefficients 1, 5 and 6 have no entry here and so read as fixed. Number 4 has one, but its
  // defined flag is false, so its 0.0 must not be shown as an error.
  a.estimates = {
      {2, "WCS", 0.43, true, 0.0123},
      {3, "ALPHA", 0.01234, true, 0.00041},
      {4, "N", 1.5, false, 0.0},
      {7, "KS", 251.3, true, 31.0},
  };
  a.RSQUARED = 0.98765;
  return a;
}

TEST(CoefficientLine, SymbolValueErrorAndUnit) {
  const analysis::Analysis a = fitted();
  // The variants are copies, so a itself stays as fitted() made it.
  analysis::Analysis bc = a;
  bc.MTYPE = 5;
  bc.values[3] = 0.25;
  // The line takes the number from values and the error from estimates, so both are set. Position
  // 2 holds coefficient 4.
  bc.estimates[2] = {4, "N", 0.25, true, 0.012};
  analysis::Analysis forward = a;
  // With this outcome the line must be bare, with neither an error nor "(fixed)".
  forward.outcome = analysis::Outcome::kNotFitted;
  forward.estimates.clear();
  analysis::Analysis infinite_se = a;
  // The defined flag stays true, so this case reaches the test of se itself, whereas n in the base
  // is stopped by the flag.
  infinite_se.estimates[1].se = kInf;
  struct Case {
    int line;
    const analysis::Analysis* a;
    int k;
    const char* want;
  };
  // For θ_{s} the error 0.0123 starts with 1 and keeps two digits, 0.012; that is 3 decimals, so
  // 0.43 is padded to 0.430.
  const Case kCases[] = {
      {__LINE__, &a, 1, "θ_{r} = 0 cm³/cm³ (fixed)"},
      {__LINE__, &a, 2, "θ_{s} = 0.430 ± 0.012 cm³/cm³"},
      {__LINE__, &a, 3, "α = 0.0123 ± 0.0004 cm^{−1}"},
      {__LINE__, &a, 4, "n = 1.5 (SE undefined)"},
      {__LINE__, &a, 5, "m = 0.3333 (fixed)"},
      {__LINE__, &a, 6, "l = 0.5 (fixed)"},
      {__LINE__, &a, 7, "K_{s} = 250 ± 30 cm/d"},
      {__LINE__, &bc, 4, "λ = 0.250 ± 0.012"},
      {__LINE__, &forward, 3, "α = 0.01234 cm^{−1}"},
      {__LINE__, &forward, 6, "l = 0.5"},
      {__LINE__, &infinite_se, 3, "α = 0.01234 cm^{−1} (SE undefined)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(coefficient_line(*c.a, c.k), c.want);
  }
}

TEST(RsquaredLine, DefinedUndefinedAndNotFitted) {
  struct Case {
    int line;
    analysis::Outcome outcome;
    std::optional<double> r2;
    const char* want;
  };
  // R² keeps its trailing zeros, unlike a value without an error, so -0.25 ends in 2500. The NaN
  // row has a value present and must still read as undefined.
  const Case kCases[] = {
      {__LINE__, analysis::Outcome::kFitted, 0.98765, "R^{2} = 0.9877"},
      {__LINE__, analysis::Outcome::kFitted, -0.25, "R^{2} = −0.2500"},
      {__LINE__, analysis::Outcome::kFitted, std::nullopt, "R^{2} undefined"},
      {__LINE__, analysis::Outcome::kFitted, kNaN, "R^{2} undefined"},
      {__LINE__, analysis::Outcome::kNotFitted, std::nullopt,
       "not fitted: values as given"},
      {__LINE__, analysis::Outcome::kNoObservations, std::nullopt,
       "no observations: values as given"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    analysis::Analysis a;
    a.outcome = c.outcome;
    a.RSQUARED = c.r2;
    EXPECT_EQ(rsquared_line(a), c.want);
  }
}

TEST(FitNote, OnlyForAFitThatRanOutOfIterations) {
  analysis::Analysis a = fitted();
  EXPECT_EQ(fit_note(a), std::nullopt);
  a.converged = false;
  EXPECT_EQ(fit_note(a), "stopped at MAXIT, not converged");
  // converged is still false, so only the outcome can silence the note.
  a.outcome = analysis::Outcome::kNotFitted;
  EXPECT_EQ(fit_note(a), std::nullopt);
}

TEST(SampleLine, EscapedAndCut) {
  struct Case {
    int line;
    std::string id;
    std::string want;
  };
  // At the limit of 40 an id passes uncut; at 41 the last character gives way to an ellipsis. θ
  // takes two bytes but counts once, so 39 of the 40 x after it remain. Braces come through
  // without a backslash.
  const Case kCases[] = {
      {__LINE__, "", ""},
      {__LINE__, "4680", "sample 4680"},
      // Markup characters show as they are.
      {__LINE__, "a_b^{c}\\", "sample a\\_b\\^{c}\\\\"},
      {__LINE__, std::string(40, 'x'), "sample " + std::string(40, 'x')},
      {__LINE__, std::string(41, 'x'), "sample " + std::string(40, 'x') + "…"},
      // Characters, not bytes, are counted.
      {__LINE__, "θ" + std::string(40, 'x'),
       "sample θ" + std::string(39, 'x') + "…"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(sample_line(c.id), c.want);
  }
}

TEST(ModelTitle, EveryModelType) {
  EXPECT_EQ(model_title(1), "van Genuchten–Mualem, m and n independent");
  EXPECT_EQ(model_title(2), "van Genuchten–Burdine, m and n independent");
  EXPECT_EQ(model_title(3), "van Genuchten–Mualem, m = 1 − 1/n");
  EXPECT_EQ(model_title(4), "van Genuchten–Burdine, m = 1 − 2/n");
  EXPECT_EQ(model_title(5), "Brooks–Corey–Mualem");
  EXPECT_EQ(model_title(6), "Brooks–Corey–Burdine");
  // 9 belongs to no model and falls to the default text.
  EXPECT_EQ(model_title(9), "model type 9");
}

TEST(FailureReason, AbandonedAndCancelled) {
  analysis::Analysis a;
  a.outcome = analysis::Outcome::kAbandoned;
  // Blanks at the ends go and runs inside become one. Clearing the line next must drop the colon
  // along with the text.
  a.abandon_line = "    PARAMETER  N IS  TOO SMALL  ";
  EXPECT_EQ(failure_reason(a), "abandoned: PARAMETER N IS TOO SMALL");
  a.abandon_line.clear();
  EXPECT_EQ(failure_reason(a), "abandoned");
  a.outcome = analysis::Outcome::kCancelled;
  EXPECT_EQ(failure_reason(a), "cancelled");
  EXPECT_EQ(failure_reason(fitted()), std::nullopt);
}

}  // namespace
}  // namespace figures
