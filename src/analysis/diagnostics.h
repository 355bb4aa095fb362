// How far to trust a fit: short stable codes with one sentence each, from
// an Analysis and the observations of its Problem, and the 95 % limits of
// alpha and Ks taken on log10 (which stay positive).
#ifndef KOLA_ANALYSIS_DIAGNOSTICS_H_
#define KOLA_ANALYSIS_DIAGNOSTICS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"

namespace analysis {

// The codes, in the order diagnose() lists them.
// The iteration stopped at MAXIT without meeting the convergence test.
inline constexpr std::string_view kNotConverged = "not-converged";
// n ended on the evaluation's bound (1.005, or 2.005 for Burdine), or on
// a named model's bound of n.
inline constexpr std::string_view kNAtBound = "n-at-bound";
// A named model's other coefficient ended on its domain's edge (n there is
// n-at-bound).
inline constexpr std::string_view kAtBound = "at-bound";
// The WCR rule fixed theta_r at 0.
inline constexpr std::string_view kThetaRZero = "theta-r-zero";
// The EXPO rule fixed l.
inline constexpr std::string_view kLFixed = "l-fixed";
// Two free coefficients with |r| > kCorrelationLimit (one per pair).
inline constexpr std::string_view kCorrelated = "correlated";
// A coefficient's standard error or 95 % limits are undefined, or only
// those of a singular matrix.
inline constexpr std::string_view kUndefined = "undefined";
// A 95 % interval holding 0 (one per coefficient).
inline constexpr std::string_view kIncludesZero = "ci-includes-zero";
// A 95 % interval leaving the physical range without holding 0: theta_r or
// theta_s above 1 (one per coefficient).
inline constexpr std::string_view kOutsideRange = "ci-outside-range";
// Fewer observations than twice the free coefficients.
inline constexpr std::string_view kFewObservations = "few-observations";
// Ks more than kKsFactor times above or below the largest measured K.
inline constexpr std::string_view kKsFar = "ks-far";

inline constexpr double kCorrelationLimit = 0.99;
inline constexpr double kKsFactor = 10.0;

struct Diagnostic {
  std::string code;     // one of the codes above
  std::string message;  // one sentence; numbers always finite
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// The diagnostics of a fitted analysis (Outcome::kFitted; any other
// outcome has none), `problem` the one it was made from (the largest
// measured K comes from its K/D data). Coefficients are named by
// kCoefficientKeys, or, for a named model, by its coefficient table (the
// checks of the classic rules and of n's bound do not apply to it; theta_r
// and theta_s are its coefficients 1 and 2 too).
[[nodiscard]] std::vector<Diagnostic> diagnose(const Analysis& a,
                                               const Problem& problem);

// The 95 % limits of coefficient k (3 alpha, 7 Ks, or any positive one)
// on log10: 10^(log10 b +- t SE / (b ln 10)), t the report's
// (estimation::t_quantile for NOBS - NFREE). Empty where k is not free, its
// statistics are undefined, b <= 0, or a limit is not finite.
struct LogLimits {
  double lower = 0.0, upper = 0.0;
};
[[nodiscard]] std::optional<LogLimits> log10_limits(const Analysis& a, int k);

}  // namespace analysis

#endif  // KOLA_ANALYSIS_DIAGNOSTICS_H_
