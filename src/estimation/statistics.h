// The statistics of a finished fit: correlation matrix, RSQUARED and the
// final results with standard errors, t-values and 95% confidence limits.
#ifndef KOLA_ESTIMATION_STATISTICS_H_
#define KOLA_ESTIMATION_STATISTICS_H_

#include <array>
#include <optional>
#include <span>
#include <string>

#include "estimation/solver.h"
#include "textio/report.h"

namespace estimation {

// The 0.975 quantile of Student's t for NOBS - NFREE degrees of freedom,
// approximated by a polynomial in z = 1 / (NOBS - NFREE).
[[nodiscard]] double t_quantile(double z);

// Coefficient of determination of observed (y) against fitted (f) values,
// with the weights w entering once; all three of the same length. Empty when
// it is undefined: no observations, or the observed or the fitted values
// without spread.
[[nodiscard]] std::optional<double> RSQUARED(std::span<const double> y,
                                             std::span<const double> f,
                                             std::span<const double> w);

// What a finished fit hands to its statistics.
struct FitSummary {
  int NFREE = 0;                       // 0..7
  std::span<const std::string> names;  // NFREE names of 5 characters
  std::span<const double> b;           // NFREE final values
  double SSQ = 0.0;                    // at the final values
  int NOBS = 0;
  std::span<const double> y, f, w;  // NOBS each
};

// One free coefficient of the final results. `defined` is false where the
// report prints dashes (no degrees of freedom left, or a standard error or
// limit that is not finite); SE, T, lower and upper are then not to be used.
struct CoefficientEstimate {
  std::string name;
  double value = 0.0;
  bool defined = false;
  double SE = 0.0;
  double T = 0.0;  // capped at +-999999; the report prints dashes for NFREE 1
  double lower = 0.0, upper = 0.0;  // 95% confidence limits
};

// The statistics of a finished fit, as values.
struct FitStatistics {
  int NFREE = 0;
  // correlation[i][j] for j <= i, as the report prints it (may be non-finite
  // where the normal matrix is singular; the report shows asterisks).
  Matrix correlation{};
  std::optional<double> RSQUARED;
  bool estimable = false;  // NOBS > NFREE
  double s = 0.0;          // sqrt(SSQ / (NOBS - NFREE)), when estimable
  double t = 0.0;          // t_quantile for NOBS - NFREE, when estimable
  std::array<CoefficientEstimate, kMaxFree> estimates;  // NFREE of them
};

// The statistics of `fit`. `A` is the normal matrix of the last iteration
// (NFREE by NFREE); it is replaced by its inverse.
[[nodiscard]] FitStatistics compute_fit_statistics(const FitSummary& fit,
                                                   Matrix& A);

// Writes the blocks, in order: correlation matrix (NFREE > 1), RSQUARED,
// final results. Nothing non-finite is printed.
void write_fit_statistics(textio::Report& report, const FitStatistics& stats);

// compute_fit_statistics, then write_fit_statistics.
void write_fit_statistics(textio::Report& report, const FitSummary& fit,
                          Matrix& A);

}  // namespace estimation

#endif  // KOLA_ESTIMATION_STATISTICS_H_
