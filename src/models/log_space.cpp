#include "models/log_space.h"

#include "models/coefficient_bounds.h"

namespace models {

namespace {

constexpr double kInvSqrt2 = 0.70710678118654752440;
constexpr double kHalfLn2Pi = 0.91893853320467274178;
// Past this z, erfc(z/sqrt 2) is near the bottom of the double range; seven
// terms of the asymptotic series are exact to rounding there.
constexpr double kTailSeriesFrom = 35.0;

}  // namespace

double log_head(double h) {
  if (!(h > 0.0)) return -kInfinity;
  return std::log(h);
}

double water_content_from_ln_se(double theta_r, double theta_s, double ln_se) {
  const double range = theta_s - theta_r;
  ln_se = std::min(ln_se, 0.0);  // a sum of weighted terms may round above 1
  if (ln_se > -std::numbers::ln2) return theta_s + range * std::expm1(ln_se);
  return theta_r + range * std::exp(ln_se);
}

double softplus(double x) {
  if (x > 0.0) return x + std::log1p(std::exp(-x));
  return std::log1p(std::exp(x));
}

double ln_softplus(double x) {
  // ln(1 + e^x) = e^x (1 - e^x/2 + ...) for very negative x.
  if (x < -30.0) return x - 0.5 * std::exp(x);
  return std::log(softplus(x));
}

double log_add(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b == -kInfinity) return a;
  return a + std::log1p(std::exp(b - a));
}

double log1mexp(double y) {
  // Maechler's switch: each branch keeps its precision on its side of ln 2.
  if (y <= std::numbers::ln2) return std::log(-std::expm1(-y));
  return std::log1p(-std::exp(-y));
}

double log1mexp_of_log(double ln_y) {
  // 1 - e^-y = y (1 - y/2 + ...) below y = 2e-9.
  if (ln_y < -20.0) return ln_y - 0.5 * std::exp(ln_y);
  return log1mexp(std::exp(ln_y));
}

double log_normal_tail(double z) {
  if (z < 0.0) return std::log1p(-0.5 * std::erfc(-z * kInvSqrt2));
  if (z < kTailSeriesFrom) return std::log(0.5 * std::erfc(z * kInvSqrt2));
  // Q(z) = phi(z)/z * (1 - 1/z^2 + 3/z^4 - 15/z^6 + ...).
  const double r = 1.0 / (z * z);
  const double series =
      1.0 -
      r * (1.0 -
           3.0 * r *
               (1.0 -
                5.0 * r *
                    (1.0 - 7.0 * r * (1.0 - 9.0 * r * (1.0 - 11.0 * r)))));
  return -0.5 * z * z - std::log(z) - kHalfLn2Pi + std::log(series);
}

double ln_relative_conductivity(double l, double ln_s, double ln_ratio,
                                double power) {
  if (ln_s == -kInfinity || ln_ratio == -kInfinity) return -kInfinity;
  const double tortuosity = l == 0.0 ? 0.0 : l * ln_s;
  return tortuosity + power * ln_ratio;
}

double log10_k_value(double ln_k) {
  const double v = ln_k / kLn10;
  if (!(v > kLog10KFloor)) return kLog10KFloor;
  return std::min(v, kLog10KCeiling);
}

double log10_d_value(double ln_k, double ln_slope) {
  if (ln_k == -kInfinity) return kLog10DFloor;
  if (ln_slope == -kInfinity) return kLog10DCeiling;
  const double v = (ln_k - ln_slope) / kLn10;
  if (!(v > kLog10DFloor)) return kLog10DFloor;
  return std::min(v, kLog10DCeiling);
}

}  // namespace models
