/*
 * Checks GAMMAF and INCBETA against independent values: std::tgamma and the recursion for the
 * first, x^a and binomial tail sums for the second. INCBETA gets its complete beta function as 1/a
 * or from std::tgamma, which keeps the polynomial error of GAMMAF out of its results.
 */
#include "models/gamma_beta.h"

#include <cmath>

#include "gtest/gtest.h"

namespace models {
namespace {

TEST(Gammaf, PolynomialValuesWithSinglePrecisionCoefficients) {
  EXPECT_EQ(GAMMAF(1.0), 1.0);  // the polynomial is skipped
  // P(1) with the widened single-precision coefficients, not Gamma(2) = 1.
  EXPECT_NEAR(GAMMAF(2.0), 0.9999999776, 5e-11);
  EXPECT_DOUBLE_EQ(GAMMAF(2.0), 0.9999999776482582);
  EXPECT_NEAR(GAMMAF(0.5), 1.7724514, 5e-8);  // true value 1.7724539
  // The recursion brings 3 down to 2 with r = 2, so the polynomial error of GAMMAF(2) is doubled
  // with it and the equality is exact.
  EXPECT_EQ(GAMMAF(3.0), 2.0 * GAMMAF(2.0));
  EXPECT_EQ(GAMMAF(2.5), 1.5 * GAMMAF(1.5));
}

TEST(Gammaf, LargeArgumentsGiveTheCap) {
  EXPECT_EQ(GAMMAF(40.0), 1e36);
  EXPECT_EQ(GAMMAF(33.0), 1e36);
  EXPECT_NE(GAMMAF(32.5), 1e36);
  EXPECT_NEAR(GAMMAF(5.0) / 24.0, 1.0, 1e-7);
}

TEST(Gammaf, AgreesWithTheTrueGammaOnTheRangeTheModelsUse) {
  for (double x = 0.01; x < 5.0; x += 0.0731) {
    SCOPED_TRACE(x);
    // The widened coefficients cost some of the polynomial's 3e-7.
    EXPECT_NEAR(GAMMAF(x) / std::tgamma(x), 1.0, 3e-6);
  }
}

TEST(Incbeta, SecondParameterOneEndsTheFraction) {
  struct Case {
    int line;
    double x, a;
  };
  const Case kCases[] = {
      {__LINE__, 0.3, 2.0},  {__LINE__, 0.01, 0.5}, {__LINE__, 0.9, 1.2},
      {__LINE__, 0.5, 0.25}, {__LINE__, 1e-6, 3.0}, {__LINE__, 0.999, 7.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // With b = 1, d[2] is 0 and d[1] is -x, so R = 1 - x cancels the factor (1 - x)^b and x^a is
    // left.
    EXPECT_NEAR(INCBETA(c.x, c.a, 1.0, 1.0 / c.a) / std::pow(c.x, c.a), 1.0,
                1e-14);
  }
}

// I_x(a, b) for integer a and b is a binomial tail sum.
double binomial_tail(double x, int a, int b) {
  const int n = a + b - 1;
  double s = 0.0;
  for (int j = a; j <= n; ++j) {
    double c = 1.0;
    // Builds the binomial coefficient of n over j: for n = 4, j = 2 it goes 3, then 3 * 4 / 2 = 6.
    for (int i = 1; i <= j; ++i) c = c * (n - j + i) / i;
    s += c * std::pow(x, j) * std::pow(1.0 - x, n - j);
  }
  return s;
}

TEST(Incbeta, ConvergesBelowTheMeanWithTenNumerators) {
  struct Case {
    int line;
    double x;
    int a, b;
  };
  const Case kCases[] = {
      {__LINE__, 0.3, 2, 3},
      {__LINE__, 0.1, 3, 5},
      {__LINE__, 0.2, 1, 4},
      {__LINE__, 0.05, 2, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const double B =
        std::tgamma(c.a) * std::tgamma(c.b) / std::tgamma(c.a + c.b);
    EXPECT_NEAR(INCBETA(c.x, c.a, c.b, B), binomial_tail(c.x, c.a, c.b), 1e-9);
  }
}

}  // namespace
}  // namespace models
