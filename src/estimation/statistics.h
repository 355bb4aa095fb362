// The statistics of a finished fit: correlation matrix, RSQUARED and the
// final results with standard errors, t-values and 95% confidence limits.
#ifndef KOLA_ESTIMATION_STATISTICS_H_
#define KOLA_ESTIMATION_STATISTICS_H_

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

// Writes the blocks, in order: correlation matrix (NFREE > 1), RSQUARED,
// final results. `A` is the normal matrix of the last iteration (NFREE by
// NFREE); it is replaced by its inverse. Nothing non-finite is printed.
void write_fit_statistics(textio::Report& report, const FitSummary& fit,
                          Matrix& A);

}  // namespace estimation

#endif  // KOLA_ESTIMATION_STATISTICS_H_
