/*
 * Checks the statistics of a finished fit at two levels: t_quantile and RSQUARED against tables of
 * numbers, and the written report line by line. The report tests fill a Statistics fixture, whose
 * write() runs the whole computation into memory and returns the text as lines. Expected lines are
 * spelled out to the column, so a changed field width or rounding shows up here.
 */
#include "estimation/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/channels.h"

namespace estimation {
namespace {

using Lines = std::vector<std::string>;

// Splits at CRLF. A final line end adds no empty line, since the loop stops once `from` reaches
// the end of the text; blank lines inside the text are kept, so the expected lists must hold them.
Lines Split(const std::string& t) {
  Lines out;
  size_t from = 0;
  while (from < t.size()) {
    size_t end = t.find("\r\n", from);
    if (end == std::string::npos) end = t.size();
    out.push_back(t.substr(from, end - from));
    from = end + 2;
  }
  return out;
}

const std::string kHeading[] = {
    "",
    "",
    "     NONLINEAR LEAST-SQUARES ANALYSIS: FINAL RESULTS",
    "     ===============================================",
    "                                                   95% CONFIDENCE LIMITS",
    "     VARIABLE     VALUE     S.E.COEFF.    T-VALUE     LOWER       UPPER",
};

struct Statistics {
  std::vector<std::string> names;
  std::vector<double> b, y, f, w;
  double SSQ = 0.0;
  Matrix A{};

  // The spans in `fit` view this object's vectors. NFREE and NOBS come from the sizes of names and
  // y, so b must be as long as names, and f and w as long as y. A second call would start from the
  // inverse that the first one leaves in A.
  Lines write() {
    textio::MemorySink sink;
    textio::Report report(sink);
    FitSummary fit{int(names.size()), names, b, SSQ, int(y.size()), y, f, w};
    write_fit_statistics(report, fit, A);
    return Split(sink.text());
  }
};

TEST(TQuantile, ApproximatesStudentsT) {
  struct Case {
    int line;
    int degrees;
    double want;
  };
  const Case kCases[] = {
      {__LINE__, 1, 12.706},  {__LINE__, 2, 4.3029},   {__LINE__, 3, 3.1824},
      {__LINE__, 4, 2.7763},  {__LINE__, 5, 2.5704},   {__LINE__, 10, 2.2281},
      {__LINE__, 20, 2.0861}, {__LINE__, 100, 1.9841},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_NEAR(t_quantile(1.0 / c.degrees), c.want, 5e-5);
  }
}

TEST(Rsquared, WeightsEnterOnce) {
  struct Case {
    int line;
    std::vector<double> y, f, w;
    std::optional<double> want;
  };
  // The second case by hand: the centred sums are 35 - 15 * 15 / 8 = 6.875, 34.75 - 14.5 * 14.5 /
  // 8 = 8.46875 and 34 - 15 * 14.5 / 8 = 6.8125. The last one squared is 46.41015625, which gives
  // about .797.
  const Case kCases[] = {
      // Fitted values a linear function of the observed ones.
      {__LINE__, {1, 2, 3}, {1.5, 2, 2.5}, {1, 1, 1}, 1.0},
      // Exact sums: Sw 8, Sy 15, Sf 14.5, Syy 35, Sff 34.75, Syf 34.
      {__LINE__,
       {0, 1, 2, 3},
       {0.5, 1, 1.5, 3.5},
       {1, 1, 4, 2},
       46.41015625 / (6.875 * 8.46875)},
      // No spread: undefined.
      {__LINE__, {2, 2, 2}, {1, 2, 3}, {1, 1, 1}, std::nullopt},
      {__LINE__, {1, 2, 3}, {2, 2, 2}, {1, 1, 1}, std::nullopt},
      {__LINE__, {}, {}, {}, std::nullopt},
      // Weights of 0 leave nothing to divide by.
      {__LINE__, {1, 2, 3}, {1, 2, 4}, {0, 0, 0}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::optional<double> got = RSQUARED(c.y, c.f, c.w);
    // Ends the test on a mismatch, so *c.want is not read below when it is empty.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-15);
    }
  }
}

TEST(WriteFitStatistics, OneFreeCoefficient) {
  Statistics s;
  s.names = {"CONDS"};
  s.b = {2.0};
  s.y = {1, 2, 3};
  s.f = {1.5, 2, 2.5};
  s.w = {1, 1, 1};
  s.SSQ = 0.18;   // s = sqrt(.18 / 2) = .3
  s.A[0][0] = 4;  // inverse .25, factor .5: SE .15, t 4.3029
  Lines want = {
      "",
      "",
      "     RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES = 1.00000000",
      "     =================================================================",
  };
  want.insert(want.end(), std::begin(kHeading), std::end(kHeading));
  // The limits are 2 - 4.3029 * .15 and 2 + 4.3029 * .15.
  want.push_back(
      "      CONDS      2.00000      .15000         --       1.3546     "
      "2.6454");
  EXPECT_EQ(s.write(), want);
  EXPECT_EQ(s.A[0][0], 0.25);  // the inverse replaces A
}

TEST(WriteFitStatistics, PerfectFitAndNoSpread) {
  Statistics s;
  s.names = {"WCS  ", "ALPHA"};
  s.b = {0.5, -0.25};
  s.y = {1, 2, 3, 4, 5};
  s.f = {3, 3, 3, 3, 3};
  s.w = {1, 1, 1, 1, 1};
  // A zero SSQ makes both standard errors 0: the t-values run to the cap with the sign of the
  // coefficient, and both limits fall on the value itself.
  s.SSQ = 0.0;
  // The inverse is {2, -1}, {-1, 2} over 3, so the correlation is (-1/3) / (2/3) = -.5.
  s.A[0] = {2, 1};
  s.A[1] = {1, 2};
  Lines want = {
      "",
      "",
      "     CORRELATION MATRIX",
      "     ==================",
      "           WCS       ALPHA",
      "             1         2",
      "      1   1.0000",
      "      2   -.5000    1.0000",
      "",
      "",
      "     RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES =         --",
      "     =================================================================",
  };
  want.insert(want.end(), std::begin(kHeading), std::end(kHeading));
  // -999999.0 does not fit F9.2.
  want.push_back(
      "      WCS         .50000      .00000    999999.00      .5000      "
      ".5000");
  want.push_back(
      "      ALPHA      -.25000      .00000    *********     -.2500     "
      "-.2500");
  EXPECT_EQ(s.write(), want);
}

TEST(WriteFitStatistics, NoMoreObservationsThanCoefficients) {
  Statistics s;
  s.names = {"WCS  ", "ALPHA"};
  s.b = {0.5, -0.25};
  // Two observations for two coefficients leave no degrees of freedom, so only the values are
  // printed although the fit is exact.
  s.y = {1, 2};
  s.f = {1, 2};
  s.w = {1, 1};
  s.SSQ = 0.0;
  s.A[0] = {2, 1};
  s.A[1] = {1, 2};
  const Lines lines = s.write();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(
      lines[lines.size() - 2],
      "      WCS         .50000        --           --         --         --");
  EXPECT_EQ(
      lines[lines.size() - 1],
      "      ALPHA      -.25000        --           --         --         --");
}

TEST(WriteFitStatistics, SingularMatrixFloorsTheInverse) {
  Statistics s;
  s.names = {"WCS  ", "ALPHA"};
  s.b = {0.5, 0.25};
  s.y = {1, 2, 3, 4};
  s.f = {1, 2, 3, 5};
  s.w = {1, 1, 1, 1};
  s.SSQ = 1.0;  // z .5, s sqrt(.5)
  s.A[0] = {1, 0};
  s.A[1] = {0, 0};  // the elimination stops after one pivot
  const Lines lines = s.write();
  ASSERT_GE(lines.size(), 8u);
  // Two blank lines, the title, its rule and two header lines come first. The coefficient without
  // a pivot shows .0000 on the diagonal, not 1.
  EXPECT_EQ(lines[6], "      1   1.0000");
  EXPECT_EQ(lines[7], "      2    .0000     .0000");
  // SE of ALPHA = 1e-10 * sqrt(.5): the t-value is capped.
  EXPECT_EQ(lines.back(),
            "      ALPHA       .25000      .00000    999999.00      .2500      "
            ".2500");
}

}  // namespace
}  // namespace estimation
