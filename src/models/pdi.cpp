/*
 * Evaluates the PDI retention and conductivity curves in logarithms, with u = ln h as the running
 * variable. The constructor turns admitted coefficients into constants fixed at the dry end h0,
 * and the const methods only read them. Each saturation has its own log function, which the water
 * content, conductivity and public head-based methods combine. Value and slope of theta are
 * computed together, and both the capacity and the inversion from theta to u draw on that pair. A
 * log of minus infinity stands for an exact zero throughout, so a part with zero weight drops out
 * of a sum.
 */
#include "models/pdi.h"

#include <cassert>
#include <cmath>

#include "models/log_space.h"

namespace models {

namespace {

// With alpha above this bound, x_a stays below 6.8 and span_, a divisor in the adsorbed terms, is
// positive.
constexpr double kAlphaMin = 1.5848931924611134e-7;  // 10^-6.8 = 1/h0
// Below ln(1/alpha) - 40 both saturations round to 1.
constexpr double kWetSpan = 40.0;

constexpr CoefficientBounds kThetaR{"theta_r",
                                  "cm3/cm3",
                                  0.0,
                                  kUnbounded,
                                  false,
                                  true,
                                  "theta_r must be finite and not negative"};
// No positive lower limit is needed here: theta_r is at least 0 and domain_error requires theta_s
// above it, so an admitted theta_s is positive and its logarithm exists.
constexpr CoefficientBounds kThetaS{"theta_s",
                                  "cm3/cm3",
                                  -kUnbounded,
                                  kUnbounded,
                                  true,
                                  true,
                                  "theta_s must be finite"};
constexpr CoefficientBounds kAlpha{"alpha",
                                 "1/cm",
                                 kAlphaMin,
                                 kUnbounded,
                                 true,
                                 true,
                                 "alpha must exceed 10^-6.8 1/cm (1/h0) and "
                                 "be finite"};
constexpr CoefficientBounds kL{
    "l", "-", -100.0, 100.0, false, false, "l must lie in [-100, 100]"};
constexpr CoefficientBounds kKs{"Ks",
                              "cm/d",
                              0.0,
                              kUnbounded,
                              true,
                              true,
                              "Ks must be positive and finite"};
constexpr CoefficientBounds kOmega{
    "omega", "-", 0.0, 1.0, false, false, "omega must lie in [0, 1]"};

constexpr std::array<CoefficientBounds, PdiModel::kCount> kMualemSpecs = {{
    kThetaR,
    kThetaS,
    kAlpha,
    {"n", "-", 1.0, kUnbounded, true, true, "n must exceed 1 and be finite"},
    kL,
    kKs,
    kOmega,
}};

constexpr std::array<CoefficientBounds, PdiModel::kCount> kBurdineSpecs = {{
    kThetaR,
    kThetaS,
    kAlpha,
    {"n", "-", 2.0, kUnbounded, true, true, "n must exceed 2 and be finite"},
    kL,
    kKs,
    kOmega,
}};

}  // namespace

std::string_view PdiModel::name(Theory theory) {
  return theory == Theory::kMualem ? "pdi" : "pdi-burdine";
}

std::span<const CoefficientBounds, PdiModel::kCount> PdiModel::bounds(
    Theory theory) {
  if (theory == Theory::kMualem) return kMualemSpecs;
  return kBurdineSpecs;
}

PdiModel::Coefficients PdiModel::from_values(std::span<const double> v) {
  assert(v.size() == kCount);
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

std::array<double, PdiModel::kCount> PdiModel::values(const Coefficients& c) {
  return {c.theta_r, c.theta_s, c.alpha, c.n, c.l, c.Ks, c.omega};
}

// The ranges are checked first, so the comparison of the two water contents only decides once each
// value is acceptable by itself.
std::optional<std::string_view> PdiModel::domain_error(const Coefficients& c,
                                                       Theory theory) {
  const auto v = values(c);
  if (auto e = range_error(bounds(theory), v)) return e;
  if (!(c.theta_s > c.theta_r)) return "theta_s must exceed theta_r";
  return std::nullopt;
}

// The order of assignments matters: vg_ and u0_ give t0, and t0 gives the constants at h0. Some
// logs may be minus infinity: ln_theta_r_ at theta_r = 0, ln_film_weight_ at omega = 0 and
// ln_cap_weight_ at omega = 1.
PdiModel::PdiModel(const Coefficients& c, Theory theory)
    : c_(c), theory_(theory) {
  assert(!domain_error(c, theory));
  vg_ = VgTerm::make(c.alpha, c.n, theory);
  // h0 as the double nearest 10^6.8: theta(h0) is then exactly 0.
  u0_ = std::log(std::pow(10.0, kLog10H0));
  const double t0 = vg_.t(u0_);
  ln_g0_ = vg_.ln_s(t0);
  ln_1m_g0_ = std::log1p(-std::exp(ln_g0_));
  ln_sp0_ = ln_softplus(-t0);
  x_a_ = -std::log10(c.alpha);
  span_ = kLog10H0 - x_a_;
  // For theta_r = 0.1, theta_s = 0.4 and n = 2 the ratio is 1/3, the bracket about 0.105, and b
  // about 0.1053. With theta_r = 0 it is exactly 0.1.
  const double ratio = c.theta_r / (c.theta_s - c.theta_r);
  b_ = 0.1 + 0.2 / (c.n * c.n) * (1.0 - std::exp(-ratio * ratio));
  ln_alpha_h0_ = vg_.ln_alpha + u0_;
  ln_dtheta_ = std::log(c.theta_s - c.theta_r);
  ln_theta_r_ = std::log(c.theta_r);
  ln_ks_ = std::log(c.Ks);
  ln_cap_weight_ = std::log1p(-c.omega);
  ln_film_weight_ = std::log(c.omega);
}

double PdiModel::capillary_saturation(double h) const {
  return std::exp(ln_s_cap(log_head(h)));
}

double PdiModel::adsorbed_saturation(double h) const {
  return std::exp(ln_s_ad(log_head(h)));
}

double PdiModel::log10_kr_capillary(double h) const {
  return log10_k_value(ln_kr_cap(log_head(h)));
}

double PdiModel::log10_kr_film(double h) const {
  return log10_k_value(ln_kr_film(log_head(h)));
}

double PdiModel::ln_s_cap(double u) const {
  if (u >= u0_) return -kInfinity;
  return ln_s_cap_from(vg_.ln_s(vg_.t(u)));
}

double PdiModel::ln_s_cap_from(double ln_g) const {
  // G - G0 = G (1 - G0/G). Where G and G0 both underflow (n near the top of
  // the double range) there is no capillary water left.
  if (!(ln_g > ln_g0_)) return -kInfinity;
  return ln_g + log1mexp(ln_g - ln_g0_) - ln_1m_g0_;
}

double PdiModel::ln_s_ad(double u) const {
  if (u >= u0_) return -kInfinity;
  // u is a natural log, so dividing by kLn10 gives x. For alpha = 0.01, x_a is 2 and span_ 4.8; at
  // h = 100 with b = 0.1 the drop is 0.1 ln 2 / 4.8, about 0.014, so S_ad is about 0.986.
  const double drop = b_ * softplus((u / kLn10 - x_a_) / b_) / span_;
  if (!(drop < 1.0)) return -kInfinity;  // the hair below 0 before h0
  return std::log1p(-drop);
}

double PdiModel::ln_kr_cap(double u) const {
  if (u >= u0_) return -kInfinity;
  // 1 - A/A0 with A = (1 - G^(1/m))^m = exp(-m ln(1 + e^-t)):
  // A/A0 = exp(-d), d = m [ln(1 + e^-t) - ln(1 + e^-t0)].
  const double ln_sp = ln_softplus(-vg_.t(u));
  if (!(ln_sp > ln_sp0_)) return -kInfinity;  // both underflow: as ln_s_cap
  // d is kept as a logarithm, so a very small d near h0 is not lost in a subtraction of nearly
  // equal numbers.
  const double ln_d = std::log(vg_.m) + ln_sp + log1mexp(ln_sp - ln_sp0_);
  const double power = theory_ == Theory::kMualem ? 2.0 : 1.0;
  return ln_relative_conductivity(c_.l, ln_s_cap(u), log1mexp_of_log(ln_d),
                                  power);
}

// From h0 on S_ad is 0 and the result stays constant at -1.5 ln(h0/h_a). For alpha = 0.01 that is
// a relative conductivity of 10^-7.2.
double PdiModel::ln_kr_film(double u) const {
  const double ln_s = ln_s_ad(u);
  const double s_ad = ln_s == -kInfinity ? 0.0 : std::exp(ln_s);
  return kFilmSlope * (1.0 - s_ad) * ln_alpha_h0_;
}

ValueSlope PdiModel::at(double u) const {
  if (u > u0_) return {-kInfinity, -kInfinity};  // flat from h0 on
  const ValueSlope g = vg_.ln_s_and_slope(vg_.t(u));
  const double ln_s_cap = u < u0_ ? ln_s_cap_from(g.value) : -kInfinity;
  // G0 is a constant, so it leaves the derivative and only the scaling by 1 - G0 remains.
  const double cap_slope = ln_dtheta_ + g.slope - ln_1m_g0_;
  const double v = (u / kLn10 - x_a_) / b_;
  const double sp = softplus(v);
  const double drop = b_ * sp / span_;
  // Where S_ad is held at 0 its slope is dropped as well, keeping value and slope consistent. At
  // h0 itself the value is minus infinity while the slope is the capillary one approached from the
  // wet side.
  if (!(drop < 1.0) || u == u0_) {  // S_ad held at 0
    return {ln_dtheta_ + ln_s_cap, cap_slope};
  }
  // dS_ad/du = -logistic(v)/((x0 - x_a) ln 10); ln logistic(v) = v - sp.
  const double ad_slope = ln_theta_r_ + (v - sp) - std::log(span_ * kLn10);
  return {log_add(ln_dtheta_ + ln_s_cap, ln_theta_r_ + std::log1p(-drop)),
          log_add(cap_slope, ad_slope)};
}

double PdiModel::theta_at(double u) const {
  if (u == -kInfinity) return c_.theta_s;
  const double theta = (c_.theta_s - c_.theta_r) * std::exp(ln_s_cap(u)) +
                       c_.theta_r * std::exp(ln_s_ad(u));
  return std::min(theta, c_.theta_s);  // the two parts may round above
}

// Beyond h0 the capillary term vanishes, but with omega above 0 the film term keeps K positive.
double PdiModel::ln_k_at(double u) const {
  return ln_ks_ + log_add(ln_cap_weight_ + ln_kr_cap(u),
                          ln_film_weight_ + ln_kr_film(u));
}

double PdiModel::ln_slope_at(double u) const {
  if (u == -kInfinity) return -kInfinity;  // flat at saturation
  // dtheta/dh is dtheta/d ln h divided by h, hence the subtraction of u.
  return at(u).slope - u;
}

double PdiModel::u_of_theta(double theta) const {
  // theta/theta_s stands for the saturation.
  const double ln_theta_s = std::log(c_.theta_s);
  const auto ln_s = [this, ln_theta_s](double u) {
    // The slope in at() is the log of a magnitude. Dividing by theta gives the derivative of ln
    // theta, and the minus sign restores that theta falls as u rises.
    const ValueSlope v = at(u);
    return ValueSlope{v.value - ln_theta_s, -std::exp(v.slope - v.value)};
  };
  return solve_saturation(ln_s, std::log(theta) - ln_theta_s,
                          -vg_.ln_alpha - kWetSpan, u0_);
}

}  // namespace models
