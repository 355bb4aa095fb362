/*
 * Tests the logarithmic helpers, the Gauss rule, the root finder and the coefficient range check
 * against values worked out directly or known in closed form. Where the direct formula still keeps
 * its digits it serves as the reference; at infinities, underflow and overflow the expected limit
 * is written out instead. Tables of cases store __LINE__ and pass it to SCOPED_TRACE, so that a
 * failure names its row. The solver and widening tests pass callables that return a value with its
 * slope.
 */
#include "models/log_space.h"

#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "models/coefficient_bounds.h"

namespace models {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LogSpace, SoftplusAndItsLogarithmKeepTheirPrecisionAtBothEnds) {
  struct Case {
    int line;
    double x, softplus, ln_softplus;
  };
  const Case kCases[] = {
      {__LINE__, 0.0, std::log(2.0), std::log(std::log(2.0))},
      {__LINE__, 2.5, std::log1p(std::exp(2.5)),
       std::log(std::log1p(std::exp(2.5)))},
      {__LINE__, -3.0, std::log1p(std::exp(-3.0)),
       std::log(std::log1p(std::exp(-3.0)))},
      {__LINE__, 800.0, 800.0, std::log(800.0)},  // e^x overflows
      {__LINE__, -800.0, 0.0, -800.0},            // ln(1 + e^x) underflows
      {__LINE__, -40.0, std::exp(-40.0), -40.0 - 0.5 * std::exp(-40.0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // The tolerance is absolute below 1 and relative above. At x = -40 softplus is about 4e-18,
    // far under 1e-15, so there it is the logarithm checked next that tells the result from zero.
    EXPECT_NEAR(softplus(c.x), c.softplus, 1e-15 * std::max(1.0, c.softplus));
    EXPECT_NEAR(ln_softplus(c.x), c.ln_softplus,
                1e-14 * std::max(1.0, std::abs(c.ln_softplus)));
  }
  EXPECT_EQ(softplus(kInfinity), kInfinity);
  EXPECT_EQ(softplus(-kInfinity), 0.0);
  EXPECT_EQ(ln_softplus(-kInfinity), -kInfinity);
}

TEST(LogSpace, LogAddAndLogOneMinusExp) {
  EXPECT_NEAR(log_add(std::log(3.0), std::log(5.0)), std::log(8.0), 1e-15);
  EXPECT_EQ(log_add(-kInfinity, 2.0), 2.0);
  EXPECT_EQ(log_add(2.0, -kInfinity), 2.0);
  // Both arguments are -inf: without the early return in log_add the difference b - a would be
  // NaN.
  EXPECT_EQ(log_add(-kInfinity, -kInfinity), -kInfinity);
  EXPECT_NEAR(log_add(1000.0, 1000.0), 1000.0 + std::log(2.0), 1e-12);

  // The values lie on both sides of the switch at ln 2 and on it. The direct formula cancels about
  // three digits at y = 1e-3, which the 1e-12 leaves room for.
  for (double y : {1e-3, 0.5, std::log(2.0), 1.0, 5.0}) {
    SCOPED_TRACE(y);
    const double want = std::log(1.0 - std::exp(-y));
    EXPECT_NEAR(log1mexp(y), want, 1e-12 * std::abs(want));
    EXPECT_NEAR(log1mexp_of_log(std::log(y)), want, 1e-12 * std::abs(want));
  }
  // Far out, 1 - e^-y rounds to 1 and only log1p keeps -e^-y.
  EXPECT_NEAR(log1mexp(30.0), -std::exp(-30.0) - 0.5 * std::exp(-60.0), 1e-28);
  EXPECT_EQ(log1mexp(0.0), -kInfinity);
  EXPECT_EQ(log1mexp(kInfinity), 0.0);
  // y = 1e-300: 1 - e^-y is y to rounding, and only ln y can carry it.
  EXPECT_DOUBLE_EQ(log1mexp_of_log(std::log(1e-300)), std::log(1e-300));
  EXPECT_EQ(log1mexp_of_log(-kInfinity), -kInfinity);
  EXPECT_EQ(log1mexp_of_log(kInfinity), 0.0);
}

// The heads of the list straddle the switch at z = 35: 34.9 still goes through erfc, 35.0 is the
// first on the series. At 37.5 ln Q is about -707.7, just above the logarithm of the smallest
// normal double (-708.4), so the direct reference still has its digits.
TEST(LogSpace, NormalTailAgreesWithErfcAndGoesOnPastItsUnderflow) {
  for (double z :
       {-38.0, -8.0, -1.0, 0.0, 0.3, 2.0, 10.0, 30.0, 34.9, 35.0, 36.0, 37.5}) {
    SCOPED_TRACE(z);
    const double want = std::log(0.5 * std::erfc(z / std::sqrt(2.0)));
    EXPECT_NEAR(log_normal_tail(z), want, 1e-13 * std::max(1.0, -want));
  }
  // Q(z) < 1e-308 here; its logarithm is still there, and falls as -z^2/2.
  const double far = log_normal_tail(1000.0);
  EXPECT_NEAR(far,
              -500000.0 - std::log(1000.0) - 0.5 * std::log(2 * M_PI) +
                  std::log1p(-1e-6 + 3e-12),
              1e-9);
  EXPECT_EQ(log_normal_tail(-kInfinity), 0.0);
  EXPECT_EQ(log_normal_tail(kInfinity), -kInfinity);
}

TEST(LogSpace, RelativeConductivityOfNoWaterIsZeroForEveryL) {
  // With l = -3 the product l * ln_s would be +inf; the test for -inf has to come before it.
  EXPECT_EQ(ln_relative_conductivity(-3.0, -kInfinity, -kInfinity, 2.0),
            -kInfinity);
  EXPECT_EQ(ln_relative_conductivity(0.0, -kInfinity, -5.0, 2.0), -kInfinity);
  EXPECT_EQ(ln_relative_conductivity(0.0, -4.0, -5.0, 2.0), -10.0);
  EXPECT_EQ(ln_relative_conductivity(0.5, -4.0, -5.0, 1.0), -7.0);
}

TEST(LogSpace, Log10ValuesAreLimitedAndNeverNaN) {
  EXPECT_EQ(log10_k_value(-kInfinity), kLog10KFloor);
  EXPECT_EQ(log10_k_value(kNaN), kLog10KFloor);
  EXPECT_EQ(log10_k_value(kInfinity), kLog10KCeiling);
  EXPECT_NEAR(log10_k_value(std::log(20.0)), std::log10(20.0), 1e-15);
  // Zero conductivity and a flat curve together: K is looked at first, so the floor wins over the
  // ceiling.
  EXPECT_EQ(log10_d_value(-kInfinity, -kInfinity), kLog10DFloor);
  EXPECT_EQ(log10_d_value(0.0, -kInfinity), kLog10DCeiling);
  EXPECT_EQ(log10_d_value(kNaN, 0.0), kLog10DFloor);
  EXPECT_EQ(log10_d_value(200.0, 0.0), kLog10DCeiling);
  EXPECT_NEAR(log10_d_value(std::log(6.0), std::log(3.0)), std::log10(2.0),
              1e-15);
}

TEST(LogSpace, Gauss8IsExactToDegree15) {
  double weights = 0.0;
  // The table holds only the positive nodes, so a weight counts twice; the sum is the length of
  // [-1, 1].
  for (double w : kGauss8Weights) weights += 2.0 * w;
  EXPECT_NEAR(weights, 2.0, 1e-15);
  EXPECT_NEAR(gauss8([](double x) { return std::pow(x, 14); }, 0.0, 1.0),
              1.0 / 15.0, 1e-16);
  EXPECT_NEAR(gauss8([](double x) { return std::pow(x, 15) + x; }, -2.0, 2.0),
              0.0, 1e-12);
  EXPECT_NEAR(gauss8([](double x) { return std::exp(x); }, 0.0, 1.0),
              std::exp(1.0) - 1.0, 1e-15);
}

TEST(LogSpace, SolveDecreasingFindsTheRootOfSteepFlatAndStepFunctions) {
  struct Case {
    int line;
    double (*g)(double);
    double (*slope)(double);
    double target, lo, hi, root;
  };
  const Case kCases[] = {
      // A straight line: one Newton step.
      {__LINE__, [](double u) { return -2.0 * u; }, [](double) { return -2.0; },
       -3.0, -10.0, 10.0, 1.5},
      // ln Se of a steep van Genuchten term, far out on its dry side.
      {__LINE__, [](double u) { return -0.99 * softplus(100.0 * u); },
       [](double u) { return -99.0 / (1.0 + std::exp(-100.0 * u)); },
       -0.99 * 100.0 * 2.0, -50.0, 50.0, 2.0},
      // Flat near its start: Newton would leave the bracket.
      {__LINE__, [](double u) { return -std::exp(u); },
       [](double u) { return -std::exp(u); }, -1e-10, -100.0, 10.0,
       std::log(1e-10)},
      // A slope that says nothing: bisection alone.
      {__LINE__, [](double u) { return u < 0.25 ? 1.0 : -1.0; },
       [](double) { return 0.0; }, 0.0, -1.0, 1.0, 0.25},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Joins the two plain functions of a row into the one callable the solver expects.
    const auto g = [&c](double u) { return ValueSlope{c.g(u), c.slope(u)}; };
    EXPECT_NEAR(solve_decreasing(g, c.target, c.lo, c.hi), c.root,
                1e-12 * std::max(1.0, std::abs(c.root)));
  }
}

TEST(LogSpace, WideningReachesAFarTargetOrSaysItCannot) {
  const auto g = [](double u) { return ValueSlope{-1e-6 * u, -1e-6}; };
  double hi = 0.0;
  // The steps double, so hi is 2^n - 1 after n of them: 2^30 - 1, about 1.07e9, is the first to
  // pass 7e8.
  ASSERT_TRUE(widen_up(g, -700.0, hi));  // u = 7e8
  EXPECT_GE(hi, 7e8);
  double lo = 0.0;
  ASSERT_TRUE(widen_down(g, 1.0, lo));
  EXPECT_LE(lo, -1e6);
  const auto flat = [](double) { return ValueSlope{0.0, 0.0}; };
  double never = 0.0;
  EXPECT_FALSE(widen_up(flat, -1.0, never));
}

TEST(CoefficientBounds, RangeErrorNamesTheFirstValueOutside) {
  // The two flags exclude the lower and the upper end: 0 and infinity are refused for a, while b
  // admits both 0 and 1.
  const CoefficientBounds kBounds[] = {
      {"a", "-", 0.0, kUnbounded, true, true, "a must be positive"},
      {"b", "-", 0.0, 1.0, false, false, "b must lie in [0, 1]"},
      {"c", "-", -kUnbounded, kUnbounded, true, true, "c must be finite"},
  };
  struct Case {
    int line;
    std::vector<double> values;
    const char* want;  // nullptr: admitted
  };
  const Case kCases[] = {
      {__LINE__, {1.0, 0.0, -5.0}, nullptr},
      {__LINE__, {1.0, 1.0, 5.0}, nullptr},
      {__LINE__, {0.0, 0.5, 0.0}, "a must be positive"},
      {__LINE__, {kInfinity, 0.5, 0.0}, "a must be positive"},
      {__LINE__, {kNaN, 0.5, 0.0}, "a must be positive"},
      {__LINE__, {1.0, 1.0000001, 0.0}, "b must lie in [0, 1]"},
      {__LINE__, {1.0, kNaN, 0.0}, "b must lie in [0, 1]"},
      {__LINE__, {1.0, 0.5, -kInfinity}, "c must be finite"},
      {__LINE__, {-1.0, 2.0, kNaN}, "a must be positive"},  // the first
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const auto e = range_error(kBounds, c.values);
    if (c.want == nullptr) {
      // The streamed *e is evaluated only when the expectation fails, that is when e holds a
      // message.
      EXPECT_FALSE(e.has_value()) << *e;
    } else {
      ASSERT_TRUE(e.has_value());
      EXPECT_EQ(*e, c.want);
    }
  }
}

}  // namespace
}  // namespace models
