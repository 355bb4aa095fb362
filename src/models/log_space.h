// Numerics of the models after the six classic types. Their functions are
// taken in logarithms (of the head, the saturations, the pore integrals), so
// that neither a saturated nor an oven-dry end, nor an extreme coefficient,
// over- or underflows on the way; only the final log10 values are limited.
#ifndef KOLA_MODELS_LOG_SPACE_H_
#define KOLA_MODELS_LOG_SPACE_H_

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

namespace models {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kLn10 = std::numbers::ln10;

// ln h of a pressure head in cm (a suction is positive). A head that is not
// positive, NaN included, is saturation: -inf. An infinite head gives +inf.
[[nodiscard]] double log_head(double h);

// theta_r + (theta_s - theta_r) Se from ln Se, taken from theta_s's side
// above Se = 1/2: exactly theta_s at saturation, theta_r when dry, and never
// outside [theta_r, theta_s].
[[nodiscard]] double water_content_from_ln_se(double theta_r, double theta_s,
                                              double ln_se);

// ln(1 + e^x), exact to rounding for every x.
[[nodiscard]] double softplus(double x);

// ln(ln(1 + e^x)): keeps its precision where ln(1 + e^x) underflows.
[[nodiscard]] double ln_softplus(double x);

// ln(e^a + e^b); an argument of -inf drops out.
[[nodiscard]] double log_add(double a, double b);

// ln(1 - e^-y) for y >= 0 (-inf at y = 0).
[[nodiscard]] double log1mexp(double y);

// ln(1 - e^-y) from ln y, for y so small that y itself would underflow.
[[nodiscard]] double log1mexp_of_log(double ln_y);

// ln Q(z) with Q(z) = erfc(z/sqrt 2)/2, the normal upper tail; finite for
// every finite z (an asymptotic series past z = 35, where erfc underflows).
[[nodiscard]] double log_normal_tail(double z);

// ln of the relative conductivity S^l * R^power, with R the ratio of the
// pore integrals. Zero saturation or a vanishing integral gives -inf for
// every l (no water in the conducting pores), and l = 0 drops S^l.
[[nodiscard]] double ln_relative_conductivity(double l, double ln_s,
                                              double ln_ratio, double power);

// log10 K from ln K (K in cm/d), limited to [kLog10KFloor, kLog10KCeiling];
// NaN gives the floor.
[[nodiscard]] double log10_k_value(double ln_k);

// log10 D from ln K and ln |dtheta/dh| (1/cm), limited to [kLog10DFloor,
// kLog10DCeiling]: a K of exactly zero gives the floor, a flat retention
// curve (ln slope -inf) the ceiling, NaN the floor.
[[nodiscard]] double log10_d_value(double ln_k, double ln_slope);

// Eight-point Gauss-Legendre rule on [-1, 1]: nodes +-x[i] with weight
// w[i]. Exact for polynomials up to degree 15.
inline constexpr std::array<double, 4> kGauss8Nodes = {
    0.18343464249564980494, 0.52553240991632898582, 0.79666647741362673959,
    0.96028985649753623168};
inline constexpr std::array<double, 4> kGauss8Weights = {
    0.36268378337836198297, 0.31370664587788728734, 0.22238103445337447054,
    0.10122853629037625915};

// The integral of f over [a, b] by kGauss8.
template <class F>
double gauss8(const F& f, double a, double b) {
  const double c = 0.5 * (a + b);
  const double r = 0.5 * (b - a);
  double sum = 0.0;
  for (size_t i = 0; i < kGauss8Nodes.size(); ++i) {
    const double d = r * kGauss8Nodes[i];
    sum += kGauss8Weights[i] * (f(c - d) + f(c + d));
  }
  return r * sum;
}

// A function value and its derivative.
struct ValueSlope {
  double value;
  double slope;
};

// Moves `lo` down by 1, 2, 4, ... until g(lo) >= target, at most 64 times;
// false when it never gets there. g is decreasing.
template <class G>
[[nodiscard]] bool widen_down(const G& g, double target, double& lo) {
  double step = 1.0;
  for (int i = 0; i < 64; ++i) {
    if (g(lo).value >= target) return true;
    lo -= step;
    step *= 2.0;
  }
  return g(lo).value >= target;
}

// Moves `hi` up likewise until g(hi) <= target.
template <class G>
[[nodiscard]] bool widen_up(const G& g, double target, double& hi) {
  double step = 1.0;
  for (int i = 0; i < 64; ++i) {
    if (g(hi).value <= target) return true;
    hi += step;
    step *= 2.0;
  }
  return g(hi).value <= target;
}

// The root of g(u) = target for a decreasing g with g(lo) >= target >=
// g(hi), lo < hi finite: Newton's method on {value, slope} = g(u), kept in
// the bracket, and a bisection instead where the Newton step would leave the
// bracket or be more than half the step before last. Stops when a step falls
// below 1e-13 * max(1, |u|), or after 200 steps.
template <class G>
[[nodiscard]] double solve_decreasing(const G& g, double target, double lo,
                                      double hi) {
  assert(lo < hi);
  constexpr double kTolerance = 1e-13;
  double step_before_last = hi - lo;
  double step = step_before_last;
  double u = lo + 0.5 * (hi - lo);
  for (int i = 0; i < 200; ++i) {
    const ValueSlope v = g(u);
    const double r = v.value - target;
    if (r == 0.0) return u;
    if (r > 0.0) {
      lo = u;
    } else {
      hi = u;
    }
    const double newton = v.slope < 0.0 ? -r / v.slope : kInfinity;
    // Converged: a step this small may not even leave u, the new bracket end.
    if (std::abs(newton) <= kTolerance * std::max(1.0, std::abs(u))) {
      return u + newton;
    }
    const bool inside = u + newton > lo && u + newton < hi;
    const bool fast = std::abs(newton) <= 0.5 * std::abs(step_before_last);
    step_before_last = step;
    if (inside && fast) {
      step = newton;
      u += newton;
    } else {
      step = 0.5 * (hi - lo);
      u = lo + step;
    }
    if (std::abs(step) <= kTolerance * std::max(1.0, std::abs(u))) return u;
  }
  return u;
}

// The u where ln S(u) = ln_target, for a saturation S falling in u with
// 0 < S < 1 at the root; ln_s(u) gives {ln S, d ln S/du}. Newton runs on
// -ln(-ln S), which is nearly straight where S is near 1 (-ln S grows as a
// power of h there) and bends gently on the dry side. [lo, hi] is widened
// first where needed; if it cannot be, the end nearer the root is returned.
template <class L>
[[nodiscard]] double solve_saturation(const L& ln_s, double ln_target,
                                      double lo, double hi) {
  const auto g = [&ln_s](double u) {
    const ValueSlope v = ln_s(u);
    // A saturation that rounds a hair above 1 is 1.
    const double ln = std::min(v.value, 0.0);
    return ValueSlope{-std::log(-ln), -v.slope / ln};
  };
  const double target = -std::log(-ln_target);
  if (!widen_down(g, target, lo)) return lo;
  if (!widen_up(g, target, hi)) return hi;
  return solve_decreasing(g, target, lo, hi);
}

}  // namespace models

#endif  // KOLA_MODELS_LOG_SPACE_H_
