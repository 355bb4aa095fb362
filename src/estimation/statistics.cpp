/*
 * Turns a finished fit into its printed statistics: coefficient correlations, RSQUARED, and
 * standard errors with T values and confidence limits. compute_fit_statistics() inverts A in
 * place, takes the scale of each coefficient from the inverse's diagonal, and combines it with the
 * residual scatter s and the factor t. write_fit_statistics() formats that result; what could not
 * be computed reaches it as an empty optional or a false defined flag.
 */
#include "estimation/statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "textio/layout.h"

namespace estimation {
namespace {

// Keeps d[j] at about 1e-10 or more, so the divisions by d[i] * d[j] do not meet a zero.
constexpr double kInverseFloor = 1e-20;
// As 999999.00 this exactly fills the F9.2 field of the T column.
constexpr double kTCap = 999999.0;
// Single precision widened on purpose: the printed limits depend on it.
constexpr double kT0 = static_cast<double>(1.96f);
constexpr double kT1 = static_cast<double>(2.3779f);
constexpr double kT2 = static_cast<double>(2.7135f);
constexpr double kT3 = static_cast<double>(3.187936f);
constexpr double kT5 = static_cast<double>(2.466666f);

constexpr textio::Layout kCorrelationHeader{
    "(/,/,5X,'CORRELATION MATRIX',/,5X,18('='),/,9X,8(2X,A5,3X))"};
constexpr textio::Layout kCorrelationNumbers{"(8X,10(4X,I2,4X))"};
constexpr textio::Layout kCorrelationRow{"(4X,I3,10(2X,F7.4,1X))"};
constexpr textio::Layout kRsquared{
    "(/,/,5X,'RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES =',F11.8,"
    "/,5X,65('='))"};
constexpr textio::Layout kRsquaredUndefined{
    "(/,/,5X,'RSQUARED FOR REGRESSION OF OBSERVED VS FITTED VALUES =',9X,"
    "'--',/,5X,65('='))"};
constexpr textio::Layout kResultsHeader{
    "(/,/,5X,'NONLINEAR LEAST-SQUARES ANALYSIS: FINAL RESULTS',/,5X,47('='),"
    "/,51X,'95% CONFIDENCE LIMITS',/,5X,'VARIABLE',5X,'VALUE',5X,"
    "'S.E.COEFF.',4X,'T-VALUE',5X,'LOWER',7X,'UPPER')"};
constexpr textio::Layout kResultOne{"(5X,A6,F13.5,F12.5,9X,'--',2X,2F11.4)"};
constexpr textio::Layout kResult{"(5X,A6,F13.5,F12.5,4X,F9.2,2F11.4)"};
constexpr textio::Layout kResultUndefined{
    "(5X,A6,F13.5,8X,'--',11X,'--',9X,'--',9X,'--')"};

using Items = std::array<textio::Item, 12>;

void put(textio::Report& report, const textio::Layout& layout,
         const Items& items, int count) {
  report.put(textio::render(
      layout, std::span<const textio::Item>(items.data(), size_t(count))));
}

// A value that cannot be printed shows as the field's asterisks.
double printable(double x) {
  // Infinity keeps its sign and NaN counts as positive; 1e300 is far too wide for F7.4.
  if (std::isfinite(x)) return x;
  return std::signbit(x) && !std::isnan(x) ? -1e300 : 1e300;
}

bool all_equal(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(),
                     [&](double x) { return x == v.front(); });
}

}  // namespace

// z is the reciprocal of the degrees of freedom, and the result approximates the two-sided 95%
// Student factor: z = 0 gives 1.96, z = 0.1 about 2.228, z = 1 about 12.706.
double t_quantile(double z) {
  // No z^4 term: deliberate, the printed limits keep this polynomial.
  return ((((z * z) * kT5 + kT3) * z + kT2) * z + kT1) * z + kT0;
}

std::optional<double> RSQUARED(std::span<const double> y,
                               std::span<const double> f,
                               std::span<const double> w) {
  // Constant series are caught by exact comparison first, since rounding in the sums could leave
  // them a tiny nonzero variance.
  if (y.empty() || all_equal(y) || all_equal(f)) return std::nullopt;
  double Sw = 0.0, Sy = 0.0, Sf = 0.0, Syy = 0.0, Sff = 0.0, Syf = 0.0;
  // The weights enter once here, not squared as in the sum of squares:
  // deliberate, the printed RSQUARED depends on it.
  for (size_t i = 0; i < y.size(); ++i) {
    Sw += w[i];
    Sy += y[i] * w[i];
    Sf += f[i] * w[i];
    Syy += y[i] * y[i] * w[i];
    Sff += f[i] * f[i] * w[i];
    Syf += y[i] * f[i] * w[i];
  }
  // c, vy and vf are each Sw times a weighted covariance or variance; Sw cancels in c * c /
  // spread.
  const double c = Syf - Sy * Sf / Sw;
  const double vy = Syy - Sy * Sy / Sw;
  const double vf = Sff - Sf * Sf / Sw;
  const double spread = vy * vf;
  // Negated so that NaN fails too, as when all weights are 0 and the sums divide 0 by 0.
  if (!(spread > 0.0)) return std::nullopt;
  const double r2 = c * c / spread;
  if (!std::isfinite(r2)) return std::nullopt;
  return r2;
}

FitStatistics compute_fit_statistics(const FitSummary& fit, Matrix& A) {
  FitStatistics stats;
  const int NFREE = fit.NFREE;
  stats.NFREE = NFREE;
  // Just the inverse is wanted; the solver's right-hand side is a zero vector whose result is
  // ignored.
  Vector scratch{};
  solve_and_invert(A, NFREE, scratch);
  Vector d{};
  for (int j = 0; j < NFREE; ++j) {
    // Also floors a NaN left by a singular matrix.
    const double a = A[j][j] >= kInverseFloor ? A[j][j] : kInverseFloor;
    d[j] = std::sqrt(a);
  }
  for (int i = 0; i < NFREE; ++i) {
    for (int j = 0; j <= i; ++j) {
      stats.correlation[i][j] = A[j][i] / (d[i] * d[j]);
    }
  }

  const size_t n = size_t(fit.NOBS);
  stats.RSQUARED = RSQUARED(fit.y.first(n), fit.f.first(n), fit.w.first(n));

  // Without a spare observation z would divide by zero or turn negative; s and t then stay 0 and
  // each estimate ends undefined.
  stats.estimable = fit.NOBS > NFREE;
  double s = 0.0;
  double t = 0.0;
  if (stats.estimable) {
    const double z = 1.0 / (fit.NOBS - NFREE);
    s = std::sqrt(z * fit.SSQ);
    t = t_quantile(z);
  }
  stats.s = s;
  stats.t = t;
  for (int j = 0; j < NFREE; ++j) {
    CoefficientEstimate& e = stats.estimates[size_t(j)];
    const double b = fit.b[j];
    e.name = fit.names[j];
    e.value = b;
    const double SE = d[j] * s;
    double T = 0.0;
    double lower = b;
    double upper = b;
    if (SE == 0.0) {
      // A perfect fit: the sign of the coefficient decides.
      T = b > 0.0 ? kTCap : (b < 0.0 ? -kTCap : 0.0);
    } else {
      T = std::min(b / SE, kTCap);
      if (std::isinf(T)) T = -kTCap;  // only -inf is left after the cap
      // For b = 2, SE = 0.5 and t = 2.228, h is 1.114 and the limits are 0.886 and 3.114.
      const double h = t * SE;
      lower = b - h;
      upper = b + h;
    }
    e.defined = stats.estimable && std::isfinite(SE) &&
                std::isfinite(lower) && std::isfinite(upper);
    e.SE = SE;
    e.T = T;
    e.lower = lower;
    e.upper = upper;
  }
  return stats;
}

void write_fit_statistics(textio::Report& report, const FitStatistics& stats) {
  const int NFREE = stats.NFREE;
  // Reused from line to line: put() passes on the leading count items, so leftovers behind them do
  // no harm. The longest line, a correlation row, needs NFREE + 1 items, at most 11 of the 12.
  Items items;
  if (NFREE > 1) {
    for (int j = 0; j < NFREE; ++j)
      items[j] = std::string_view(stats.estimates[size_t(j)].name);
    put(report, kCorrelationHeader, items, NFREE);
    for (int j = 0; j < NFREE; ++j) items[j] = j + 1;
    put(report, kCorrelationNumbers, items, NFREE);
    for (int i = 0; i < NFREE; ++i) {
      items[0] = i + 1;
      for (int j = 0; j <= i; ++j)
        items[1 + j] = printable(stats.correlation[i][j]);
      put(report, kCorrelationRow, items, i + 2);
    }
  }

  if (stats.RSQUARED) {
    items[0] = *stats.RSQUARED;
    put(report, kRsquared, items, 1);
  } else {
    put(report, kRsquaredUndefined, items, 0);
  }

  put(report, kResultsHeader, items, 0);
  for (int j = 0; j < NFREE; ++j) {
    const CoefficientEstimate& e = stats.estimates[size_t(j)];
    items[0] = std::string_view(e.name);
    items[1] = e.value;
    if (!e.defined) {
      put(report, kResultUndefined, items, 2);
      continue;
    }
    items[2] = e.SE;
    // A single coefficient drops T: kResultOne prints dashes in its place, so the limits move up
    // to items 3 and 4.
    if (NFREE == 1) {
      items[3] = e.lower;
      items[4] = e.upper;
      put(report, kResultOne, items, 5);
    } else {
      items[3] = e.T;
      items[4] = e.lower;
      items[5] = e.upper;
      put(report, kResult, items, 6);
    }
  }
}

void write_fit_statistics(textio::Report& report, const FitSummary& fit,
                          Matrix& A) {
  // A holds the solver's output afterwards, not the matrix passed in.
  write_fit_statistics(report, compute_fit_statistics(fit, A));
}

}  // namespace estimation
