/*
 * Evaluates the lognormal model in u = ln h and returns logarithms of K and of the retention
 * slope, so that very dry states do not underflow. Each function first maps u to z = (u - ln
 * h_m)/sigma and takes the normal tail there. u_of_theta goes the other way, solving for z and
 * mapping it back to u. A coefficient set must pass domain_error before a model is built from it.
 */
#include "models/kosugi.h"

#include <cassert>
#include <cmath>

#include "models/log_space.h"

namespace models {

namespace {

constexpr double kHalfLn2Pi = 0.91893853320467274178;
// Q(-40) is 1 and Q(40) below the smallest double: every Se a double can
// hold lies between.
constexpr double kZSpan = 40.0;

// Entries are matched by position with from_values and values, so the three orders must change
// together.
constexpr std::array<CoefficientBounds, KosugiModel::kCount> kBounds = {{
    {"theta_r", "cm3/cm3", -kUnbounded, kUnbounded, true, true,
     "theta_r must be finite"},
    {"theta_s", "cm3/cm3", -kUnbounded, kUnbounded, true, true,
     "theta_s must be finite"},
    {"h_m", "cm", 0.0, kUnbounded, true, true,
     "h_m must be positive and finite"},
    {"sigma", "-", 0.0, 1000.0, true, false,
     "sigma must be positive and at most 1000"},
    {"l", "-", -100.0, 100.0, false, false, "l must lie in [-100, 100]"},
    {"Ks", "cm/d", 0.0, kUnbounded, true, true,
     "Ks must be positive and finite"},
}};

}  // namespace

std::string_view KosugiModel::name(Theory theory) {
  return theory == Theory::kMualem ? "kosugi-mualem" : "kosugi-burdine";
}

std::span<const CoefficientBounds, KosugiModel::kCount> KosugiModel::bounds() {
  return kBounds;
}

KosugiModel::Coefficients KosugiModel::from_values(std::span<const double> v) {
  assert(v.size() == kCount);
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::array<double, KosugiModel::kCount> KosugiModel::values(
    const Coefficients& c) {
  return {c.theta_r, c.theta_s, c.h_m, c.sigma, c.l, c.Ks};
}

std::optional<std::string_view> KosugiModel::domain_error(
    const Coefficients& c) {
  const auto v = values(c);
  if (auto e = range_error(kBounds, v)) return e;
  // Equal contents are refused as well: the constructor takes the logarithm of their difference.
  if (!(c.theta_s > c.theta_r)) return "theta_s must exceed theta_r";
  return std::nullopt;
}

KosugiModel::KosugiModel(const Coefficients& c, Theory theory)
    : c_(c),
      theory_(theory),
      ln_hm_(std::log(c.h_m)),
      ln_ks_(std::log(c.Ks)),
      ln_dtheta_(std::log(c.theta_s - c.theta_r)) {
  // The logarithms above are formed before this check runs, and builds with NDEBUG drop it, so
  // callers have to test the domain themselves.
  assert(!domain_error(c));
}

double KosugiModel::theta_at(double u) const {
  return water_content_from_ln_se(c_.theta_r, c_.theta_s,
                                  log_normal_tail(z_at(u)));
}

double KosugiModel::ln_k_at(double u) const {
  const double z = z_at(u);
  const double ln_se = log_normal_tail(z);
  // At h = h_m with sigma = 1, z is 0: Mualem takes Q(1)^2, about 0.025, and Burdine Q(2), about
  // 0.023.
  const double ln_ratio = theory_ == Theory::kMualem
                              ? log_normal_tail(z + c_.sigma)
                              : log_normal_tail(z + 2.0 * c_.sigma);
  const double power = theory_ == Theory::kMualem ? 2.0 : 1.0;
  return ln_ks_ + ln_relative_conductivity(c_.l, ln_se, ln_ratio, power);
}

double KosugiModel::ln_slope_at(double u) const {
  // Without this return, -z*z/2 and -u would be infinities of opposite sign and their sum NaN.
  if (u == -kInfinity) return -kInfinity;  // flat at saturation
  const double z = z_at(u);
  // Logarithm of |dtheta/dh| = (theta_s - theta_r) * phi(z)/(sigma*h); the negative sign of the
  // slope is dropped, and -u is the division by h.
  return ln_dtheta_ - 0.5 * z * z - kHalfLn2Pi - std::log(c_.sigma) - u;
}

double KosugiModel::u_of_theta(double theta) const {
  // This is ln Se: 0 at theta_s, and minus infinity at theta_r.
  const double target =
      std::log((theta - c_.theta_r) / (c_.theta_s - c_.theta_r));
  // In z, where the slope does not depend on sigma.
  const auto ln_s = [](double z) {
    const double ln_se = log_normal_tail(z);
    // d ln Q/dz = -phi(z)/Q(z).
    const double ln_phi = -0.5 * z * z - kHalfLn2Pi;
    // The ratio is formed from logarithms because towards z = 40 both phi and Q underflow and
    // their quotient would be 0/0.
    return ValueSlope{ln_se, -std::exp(ln_phi - ln_se)};
  };
  // Maps the root back to ln h: a theta halfway between the limits gives z = 0 and so ln h_m.
  return ln_hm_ + c_.sigma * solve_saturation(ln_s, target, -kZSpan, kZSpan);
}

}  // namespace models
