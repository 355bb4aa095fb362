// Automatic start values: the free coefficients of a Problem estimated from
// its own observations, so that nobody has to type an initial estimate.
//
// The rules, in order (the observations prepared as analyse() prepares them:
// heads at least 1e-5, K/D on log10 under a log fit, default weights, the
// K/D weights times W12):
//
// Retention (MFIT 0 and 1), from the points sorted by head, one mean water
// content per distinct head:
//   theta_s  the largest water content (the wettest points).
//   theta_r  half the smallest water content (the driest points), and never
//            below kThetaRStart: a free coefficient at exactly 0 abandons
//            the run.
//   alpha    from the head h50 at half saturation, Se = (theta - theta_r) /
//            (theta_s - theta_r) interpolated on log h: van Genuchten
//            alpha = (2^(1/m) - 1)^(1/n) / h50, Brooks and Corey
//            alpha = 2^(1/n) / h50.
//   n        from the slope of Se against log10 h where 0.15 <= Se <= 0.85
//            (or the two points around h50): the n whose curve has that slope
//            at Se = 0.5 (Brooks and Corey: n = 2 |slope| / ln 10). m, where
//            it is free, starts at 1 - 1/n (Mualem) or 1 - 2/n (Burdine).
// K/D only (MFIT 2): theta_s 1 % of their range above the wettest K/D
//   water content, theta_r half the driest, n 1.5 (2.5 Burdine, 0.5 Brooks
//   and Corey), alpha 1 / (median head); the profile then sets them.
// Ks and l: the conditionally linear estimate at the other values. On the
//   log scale log10 K (or D) is log10 Ks + l log10 Se + terms of the shape
//   alone, so log10 Ks and a free l are the weighted least-squares solution
//   of a linear system, in closed form. A linear-scale fit takes l from the
//   log scale and Ks = sum w^2 y k / sum w^2 k^2 (k the model at Ks 1). l is
//   kept in [-10, 10] and at least 0.01 away from 0 (the EXPO rule's band).
// Profile (StartOptions::refine, the default): a grid over log10 alpha
//   (quarter decades from 5 decades below 1/h_max to 9 above 1/h_min; for
//   Brooks and Corey also 1/alpha between each two neighbouring heads) and
//   n (17 values from just above the evaluation's bound, 1.005, 2.005 or
//   0, up to 50 above it), m tied to n. At every point theta_r and theta_s
//   are the bounded linear least-squares values (theta_r >= 0, theta_s >
//   theta_r; with D(theta) data theta_s is put above the wettest D record,
//   where the evaluation holds log10 D at 30), Ks and l as above, and the
//   point is scored by the fit's own weighted sum of squares. A compass
//   search then starts from the rules' point and from the four best
//   distinct local minima of the grid (for Brooks and Corey also the best
//   point of each set of saturated heads, whose valley crosses the grid,
//   and for each cut between two heads the point where m n log10(alpha h)
//   passes 10 (Brooks and Corey) or 30 (van Genuchten) there: the
//   evaluation's Se = 0 beyond, at a huge theta_s);
//   the lowest end is the start, and the other distinct ends are kept as
//   alternatives for the multi-start. K/D against water content alone
//   searches theta_r and theta_s too (the run holds alpha).
// Every start is then made what the run accepts: n at least 1.05 (MTYPE 1,
// 3), 2.05 (MTYPE 2, 4) or 0.005 (Brooks and Corey), the linear ones solved
// again at that n, a free theta_r that the data put at 0 at kThetaRStart,
// and it is evaluated once: a start outside the model's domain is never
// returned. At most 256 points of each group enter the profile (a larger
// group is thinned evenly), so a large sample starts as fast as a small one.
#ifndef KOLA_ANALYSIS_START_VALUES_H_
#define KOLA_ANALYSIS_START_VALUES_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"

namespace analysis {

using CoefficientValues = std::array<double, kCoefficients>;  // k at k - 1

// Where the data say theta_r = 0, a free theta_r starts here: above 0, so
// the run is not abandoned, and below the WCR rule's 0.001, so that the
// rule fixes it at 0 from the fifth iteration on if the data agree.
inline constexpr double kThetaRStart = 0.0005;

// Codes of the starts that cannot be made (StartValues::code).
inline constexpr std::string_view kStartNoObservations = "no-observations";
inline constexpr std::string_view kStartNotFinite = "not-finite";
inline constexpr std::string_view kStartPreparation = "preparation";
inline constexpr std::string_view kStartOneHead = "one-head";
inline constexpr std::string_view kStartFlat = "flat";
inline constexpr std::string_view kStartRising = "rising";
inline constexpr std::string_view kStartKdOnePoint = "kd-one-point";
inline constexpr std::string_view kStartKdFlat = "kd-flat";
inline constexpr std::string_view kStartOutsideDomain = "outside-domain";

struct StartValues {
  // Empty when a start was found; otherwise one of the codes above, and
  // `reason` says why in one sentence.
  std::string code;
  std::string reason;
  // Coefficient k at index k - 1: the estimated value of each free one, the
  // problem's own value of each fixed one (m follows n for MTYPE 3 to 6).
  CoefficientValues values{};
  // Free in the fit, after the run's own adjustments (retention only fixes
  // l and Ks, and so on).
  std::array<bool, kCoefficients> free{};
  // The weighted sum of squares at `values`, as the fit's first log line.
  double SSQ = 0.0;
  // Other local minima of the profile, best first, each in a basin of its
  // own (the multi-start's first starts after `values`).
  std::vector<CoefficientValues> alternatives;

  bool ok() const { return code.empty(); }
};

struct StartOptions {
  // The profile over alpha and n after the rules; false: the rules alone.
  bool refine = true;
};

// The automatic start of `problem`. Deterministic, no I/O, no shared state.
// A forward problem (MFIT 3) and MAXIT 0 keep the problem's values. Fails
// (code set) when no start in the model's domain exists: no observations,
// a value that is not finite, a preparation that abandons the run (K or D
// of 0 or below under a log fit, `reason` its line), and, when the curve's
// shape is free, retention data of one head, without spread, or whose water
// contents do not fall with suction (the wetter half of the points holds no
// more water than the drier half), K/D-only data of one point or without
// spread.
[[nodiscard]] StartValues automatic_start(const Problem& problem,
                                          const StartOptions& options = {});

// `problem` with each coefficient's value taken from `values`.
[[nodiscard]] Problem with_values(Problem problem,
                                  const CoefficientValues& values);

}  // namespace analysis

#endif  // KOLA_ANALYSIS_START_VALUES_H_
