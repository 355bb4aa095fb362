#include "models/fredlund_xing.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "models/log_space.h"

namespace models {

namespace {

constexpr double kE = std::numbers::e;
// Below ln(min(h_lo, h_r)) - 40 the curve rounds to saturation.
constexpr double kWetSpan = 40.0;

constexpr std::array<CoefficientBounds, FredlundXingModel::kCount> kBounds = {{
    {"theta_r", "cm3/cm3", -kUnbounded, kUnbounded, true, true,
     "theta_r must be finite"},
    {"theta_s", "cm3/cm3", -kUnbounded, kUnbounded, true, true,
     "theta_s must be finite"},
    {"alpha", "1/cm", 0.0, kUnbounded, true, true,
     "alpha must be positive and finite"},
    {"n", "-", 1.0, 100.0, true, false, "n must exceed 1 and be at most 100"},
    {"m", "-", 0.0, 50.0, true, false, "m must be positive and at most 50"},
    {"h_r", "cm", 0.0, kUnbounded, true, true,
     "h_r must be positive and finite"},
    {"h_max", "cm", 0.0, kUnbounded, true, true,
     "h_max must be positive and finite"},
    {"l", "-", -100.0, 100.0, false, false, "l must lie in [-100, 100]"},
    {"Ks", "cm/d", 0.0, kUnbounded, true, true,
     "Ks must be positive and finite"},
}};

}  // namespace

std::string_view FredlundXingModel::name() { return "fx-mualem"; }

std::span<const CoefficientBounds, FredlundXingModel::kCount>
FredlundXingModel::bounds() {
  return kBounds;
}

FredlundXingModel::Coefficients FredlundXingModel::from_values(
    std::span<const double> v) {
  assert(v.size() == kCount);
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
}

std::array<double, FredlundXingModel::kCount> FredlundXingModel::values(
    const Coefficients& c) {
  return {c.theta_r, c.theta_s, c.alpha, c.n, c.m, c.h_r, c.h_max, c.l, c.Ks};
}

std::optional<std::string_view> FredlundXingModel::domain_error(
    const Coefficients& c) {
  const auto v = values(c);
  if (auto e = range_error(kBounds, v)) return e;
  if (!(c.theta_s > c.theta_r)) return "theta_s must exceed theta_r";
  // In logarithms: the product may overflow. The air-entry head 1/alpha,
  // where the conductivity integral starts, must lie below h_max.
  if (!(-std::log(c.alpha) < std::log(c.h_max))) {
    return "alpha must exceed 1/h_max";
  }
  return std::nullopt;
}

FredlundXingModel::FredlundXingModel(const Coefficients& c)
    : c_(c),
      ln_alpha_(std::log(c.alpha)),
      lc_(std::log1p(c.h_max / c.h_r)),
      ln_lc_(std::log(lc_)),
      u_lo_(std::log(kWetEnd) - ln_alpha_),
      u_series_(std::min(u_lo_, std::log(kWetEnd * c.h_r))),
      u_max_(std::log(c.h_max)),
      u_air_entry_(-std::log(c.alpha)),
      ln_mn_(std::log(c.m * c.n)),
      ln_ks_(std::log(c.Ks)),
      ln_dtheta_(std::log(c.theta_s - c.theta_r)) {
  assert(!domain_error(c));
  // h_lo is an edge: the integrand gains its C term there.
  const double width = std::min(1.0, 2.0 / c.n);
  const auto add_panels = [this, width](double a, double b) {
    const double count = std::ceil((b - a) / width);
    for (double k = 1; k < count; ++k) {
      edges_.push_back(a + k * (b - a) / count);
    }
    edges_.push_back(b);
  };
  edges_.push_back(u_series_);
  if (u_series_ < u_lo_) add_panels(u_series_, u_lo_);
  add_panels(u_lo_, u_max_);
  scale_ = -kInfinity;
  for (double u : edges_) scale_ = std::max(scale_, at(u).ln_slope());
  cumulative_.assign(edges_.size(), 0.0);
  const auto f = [this](double u) { return integrand(u); };
  for (size_t k = edges_.size() - 1; k-- > 0;) {
    cumulative_[k] = cumulative_[k + 1] + gauss8(f, edges_[k], edges_[k + 1]);
  }
  ln_total_ =
      log_add(std::log(cumulative_[0]) + scale_, ln_wet_series(u_series_));
  ln_air_entry_ = ln_integral(u_air_entry_);
}

double FredlundXingModel::pore_ratio(double h) const {
  return std::exp(ln_integral(log_head(h)) - ln_total_);
}

double FredlundXingModel::Point::ln_slope() const {
  return log_add(ln_c_term, ln_g_term);
}

FredlundXingModel::Point FredlundXingModel::at(double u) const {
  if (u > u_max_) return {-kInfinity, -kInfinity, -kInfinity};
  const double h = std::exp(u);
  const double t1 = c_.n * (u + ln_alpha_) - 1.0;
  const double sp = softplus(t1);       // ln(1 + x^n/e)
  const double ln_le = std::log1p(sp);  // ln ln(e + x^n)
  const double ln_g = -c_.m * ln_le;
  // C = ln((h_r + h_max)/(h_r + h))/ln(1 + h_max/h_r), exact near h_max.
  // Held at 0 where exp(ln h_max) rounds above h_max.
  const double ln_c =
      std::log(std::max(0.0, std::log1p((c_.h_max - h) / (c_.h_r + h)) / lc_));
  // Zero water from h_max on, whatever ln h_max rounds to.
  const double ln_se = u >= u_max_ ? -kInfinity : ln_c + ln_g;
  // |C'| G = G/((h_r + h) ln(1 + h_max/h_r)).
  const double c_term = ln_g - std::log(c_.h_r + h) - ln_lc_;
  if (u == -kInfinity) return {ln_se, c_term, -kInfinity};  // C |G'| is 0
  // C |G'| = C (m n/h) (G/ln(e + x^n)) x^n/(e + x^n); the last factor is
  // 1/(1 + e^-t1), whose logarithm t1 - sp rounds only absolutely.
  const double g_term = ln_c + ln_mn_ + ln_g - ln_le + (t1 - sp) - u;
  return {ln_se, c_term, g_term};
}

double FredlundXingModel::integrand(double u) const {
  const Point p = at(u);
  const double ln_f = u < u_lo_ ? p.ln_g_term : p.ln_slope();
  return std::exp(ln_f - scale_);
}

double FredlundXingModel::ln_wet_series(double u) const {
  // ln of the closed form in the header: the leading term times
  // 1 - r1 - r2.
  const double n = c_.n;
  const double m = c_.m;
  const double ln_x = u + ln_alpha_;
  if (ln_x == -kInfinity) return -kInfinity;
  const double x_n = std::exp(n * ln_x);
  const double r1 = (m + 2.0) * (n - 1.0) * x_n / (kE * (2.0 * n - 1.0));
  const double r2 = (n - 1.0) * std::exp(u) / (n * c_.h_r * lc_);
  return ln_alpha_ + std::log(m * n / (kE * (n - 1.0))) + (n - 1.0) * ln_x +
         std::log1p(-r1 - r2);
}

double FredlundXingModel::ln_integral(double u) const {
  if (u >= u_max_) return -kInfinity;
  if (u < u_series_) {
    return ln_total_ + std::log1p(-std::exp(ln_wet_series(u) - ln_total_));
  }
  // The panel holding u: edges_[k] <= u < edges_[k + 1].
  const size_t k = static_cast<size_t>(
      std::upper_bound(edges_.begin(), edges_.end() - 1, u) - edges_.begin() -
      1);
  const auto f = [this](double v) { return integrand(v); };
  return std::log(cumulative_[k + 1] + gauss8(f, u, edges_[k + 1])) + scale_;
}

double FredlundXingModel::theta_at(double u) const {
  return water_content_from_ln_se(c_.theta_r, c_.theta_s, at(u).ln_se);
}

double FredlundXingModel::conductivity_ratio(double h) const {
  return std::exp(ln_conductivity_ratio(log_head(h)));
}

double FredlundXingModel::ln_conductivity_ratio(double u) const {
  // Wetter than the air-entry head every conducting pore is full.
  if (u <= u_air_entry_) return 0.0;
  return ln_integral(u) - ln_air_entry_;
}

double FredlundXingModel::ln_k_at(double u) const {
  return ln_ks_ + ln_relative_conductivity(c_.l, at(u).ln_se,
                                           ln_conductivity_ratio(u), 2.0);
}

double FredlundXingModel::ln_slope_at(double u) const {
  return ln_dtheta_ + at(u).ln_slope();
}

double FredlundXingModel::u_of_theta(double theta) const {
  const double target =
      std::log((theta - c_.theta_r) / (c_.theta_s - c_.theta_r));
  const auto ln_s = [this](double u) {
    const Point p = at(u);
    return ValueSlope{p.ln_se, -std::exp(u + p.ln_slope() - p.ln_se)};
  };
  return solve_saturation(ln_s, target,
                          std::min(u_lo_, std::log(c_.h_r)) - kWetSpan, u_max_);
}

}  // namespace models
