/*
 * Evaluates a retention and conductivity curve made of two weighted van Genuchten terms, working
 * in logarithms over u = ln h. The bounds tables and domain_error vet the coefficients; the
 * constructor relies on that and stores the logs of the weights, pore total, Ks and water content
 * span. The curve methods combine both modes from these stored values with log_add, and u_of_theta
 * inverts the retention curve with a solver. They are const, so they may be called in any order
 * after construction.
 */
#include "models/durner.h"

#include <cassert>
#include <cmath>

#include "models/log_space.h"

namespace models {

namespace {

// Below ln(1/alpha) - 40 both terms round to 1 (n > 1).
constexpr double kWetSpan = 40.0;

// Any finite value passes, negative ones too; the order of theta_r and theta_s is left to
// domain_error.
constexpr CoefficientBounds kThetaR{"theta_r",
                                  "cm3/cm3",
                                  -kUnbounded,
                                  kUnbounded,
                                  true,
                                  true,
                                  "theta_r must be finite"};
constexpr CoefficientBounds kThetaS{"theta_s",
                                  "cm3/cm3",
                                  -kUnbounded,
                                  kUnbounded,
                                  true,
                                  true,
                                  "theta_s must be finite"};
constexpr CoefficientBounds kAlpha{"alpha",
                                 "1/cm",
                                 0.0,
                                 kUnbounded,
                                 true,
                                 true,
                                 "alpha must be positive and finite"};
// Both ends are closed, so 0 or 1 may switch one mode off; the log of its weight is then -inf.
constexpr CoefficientBounds kW2{
    "w2", "-", 0.0, 1.0, false, false, "w2 must lie in [0, 1]"};
constexpr CoefficientBounds kAlpha2{"alpha2",
                                  "1/cm",
                                  0.0,
                                  kUnbounded,
                                  true,
                                  true,
                                  "alpha2 must be positive and finite"};
constexpr CoefficientBounds kL{
    "l", "-", -100.0, 100.0, false, false, "l must lie in [-100, 100]"};
constexpr CoefficientBounds kKs{"Ks",
                              "cm/d",
                              0.0,
                              kUnbounded,
                              true,
                              true,
                              "Ks must be positive and finite"};

// The order must match from_values and values, which pair with this table by position only.
constexpr std::array<CoefficientBounds, DurnerModel::kCount> kMualemSpecs = {{
    kThetaR,
    kThetaS,
    kAlpha,
    {"n", "-", 1.0, kUnbounded, true, true, "n must exceed 1 and be finite"},
    kW2,
    kAlpha2,
    {"n2", "-", 1.0, kUnbounded, true, true, "n2 must exceed 1 and be finite"},
    kL,
    kKs,
}};

// Only the limits on n and n2 differ from the Mualem table: m = 1 - 2/n is positive only above n =
// 2, so n = 2.5 gives m = 0.2.
constexpr std::array<CoefficientBounds, DurnerModel::kCount> kBurdineSpecs = {{
    kThetaR,
    kThetaS,
    kAlpha,
    {"n", "-", 2.0, kUnbounded, true, true, "n must exceed 2 and be finite"},
    kW2,
    kAlpha2,
    {"n2", "-", 2.0, kUnbounded, true, true, "n2 must exceed 2 and be finite"},
    kL,
    kKs,
}};

}  // namespace

std::string_view DurnerModel::name(Theory theory) {
  return theory == Theory::kMualem ? "durner-mualem" : "durner-burdine";
}

std::span<const CoefficientBounds, DurnerModel::kCount> DurnerModel::bounds(
    Theory theory) {
  if (theory == Theory::kMualem) return kMualemSpecs;
  return kBurdineSpecs;
}

DurnerModel::Coefficients DurnerModel::from_values(std::span<const double> v) {
  assert(v.size() == kCount);
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

std::array<double, DurnerModel::kCount> DurnerModel::values(
    const Coefficients& c) {
  return {c.theta_r, c.theta_s, c.alpha, c.n, c.w2, c.alpha2, c.n2, c.l, c.Ks};
}

std::optional<std::string_view> DurnerModel::domain_error(const Coefficients& c,
                                                          Theory theory) {
  const auto v = values(c);
  if (auto e = range_error(bounds(theory), v)) return e;
  // Equal water contents would make ln_dtheta_ the log of zero.
  if (!(c.theta_s > c.theta_r)) return "theta_s must exceed theta_r";
  return std::nullopt;
}

DurnerModel::DurnerModel(const Coefficients& c, Theory theory)
    : c_(c), theory_(theory) {
  assert(!domain_error(c, theory));
  mode_[0] = VgTerm::make(c.alpha, c.n, theory);
  mode_[1] = VgTerm::make(c.alpha2, c.n2, theory);
  // log1p keeps ln(1 - w2) accurate when w2 is small.
  ln_w_ = {std::log1p(-c.w2), std::log(c.w2)};
  // The power of alpha in the pore weight: with w = 0.5 and alpha = 0.01 it is 0.005 for Mualem
  // and 0.00005 for Burdine.
  const double p = theory == Theory::kMualem ? 1.0 : 2.0;
  for (size_t i = 0; i < 2; ++i) {
    ln_pore_weight_[i] = ln_w_[i] + p * mode_[i].ln_alpha;
  }
  // The denominator in ln_k_at, formed once because it does not depend on the head.
  ln_pore_total_ = log_add(ln_pore_weight_[0], ln_pore_weight_[1]);
  ln_ks_ = std::log(c.Ks);
  ln_dtheta_ = std::log(c.theta_s - c.theta_r);
}

// A positive ln Se would put theta above theta_s, hence the cap at 0.
double DurnerModel::ln_se(double u) const {
  // w1 + w2 may round a hair above 1.
  return std::min(0.0, log_add(ln_w_[0] + mode_[0].ln_s(mode_[0].t(u)),
                               ln_w_[1] + mode_[1].ln_s(mode_[1].t(u))));
}

double DurnerModel::theta_at(double u) const {
  return water_content_from_ln_se(c_.theta_r, c_.theta_s, ln_se(u));
}

double DurnerModel::ln_k_at(double u) const {
  // The log of an empty sum, so the first pass leaves just the first mode's term.
  double ln_pore = -kInfinity;
  for (size_t i = 0; i < 2; ++i) {
    const double t = mode_[i].t(u);
    ln_pore = log_add(ln_pore, ln_pore_weight_[i] + mode_[i].ln_pore(t));
  }
  const double power = theory_ == Theory::kMualem ? 2.0 : 1.0;
  return ln_ks_ + ln_relative_conductivity(c_.l, ln_se(u),
                                           ln_pore - ln_pore_total_, power);
}

// Both modes fall as h grows, so the magnitudes of their slopes add under the same weights, with
// no cancellation.
ValueSlope DurnerModel::ln_se_and_slope(double u) const {
  const ValueSlope a = mode_[0].ln_s_and_slope(mode_[0].t(u));
  const ValueSlope b = mode_[1].ln_s_and_slope(mode_[1].t(u));
  return {log_add(ln_w_[0] + a.value, ln_w_[1] + b.value),
          log_add(ln_w_[0] + a.slope, ln_w_[1] + b.slope)};
}

double DurnerModel::ln_slope_at(double u) const {
  // At h = 0 the formula below would subtract an infinite u from a log slope of -inf, giving NaN.
  if (u == -kInfinity) return -kInfinity;  // flat at saturation (n > 1)
  // From dtheta/dh = (theta_s - theta_r) dSe/du / h: dividing by h becomes subtracting u.
  return ln_dtheta_ + ln_se_and_slope(u).slope - u;
}

double DurnerModel::u_of_theta(double theta) const {
  // This is ln Se. The callers in CurveFunctions admit only theta strictly between dry and wet,
  // which keeps the ratio between 0 and 1.
  const double target =
      std::log((theta - c_.theta_r) / (c_.theta_s - c_.theta_r));
  // The solver works on ln Se, whose derivative is (dSe/du) / Se; the minus sign restores the
  // direction that the stored magnitude lacks.
  const auto ln_s = [this](double u) {
    const ValueSlope v = ln_se_and_slope(u);
    return ValueSlope{v.value, -std::exp(v.slope - v.value)};
  };
  // ln(1/alpha) marks the head scale of a mode. For alpha = 0.01 and alpha2 = 0.1 these are 4.61
  // and 2.30, so the solver gets -37.70 and 4.61.
  const double u1 = -mode_[0].ln_alpha;
  const double u2 = -mode_[1].ln_alpha;
  // Se falls as a power of h, slowly for n near 1: the dry side may be far.
  return solve_saturation(ln_s, target, std::min(u1, u2) - kWetSpan,
                          std::max(u1, u2));
}

}  // namespace models
