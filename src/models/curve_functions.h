// The functions every model after the six classic types offers, built once
// from each model's few functions of u = ln h (h in cm, a suction positive).
#ifndef KOLA_MODELS_CURVE_FUNCTIONS_H_
#define KOLA_MODELS_CURVE_FUNCTIONS_H_

#include <cassert>
#include <optional>
#include <span>

#include "models/log_space.h"

namespace models {

// The water contents a model's retention curve runs through: wet at h = 0,
// dry at its dry end (theta_r, or 0 where adsorbed water is part of it).
struct ThetaRange {
  double dry;
  double wet;
};

// Model supplies, as const members reachable from here:
//   ThetaRange theta_range();
//   double u_dry();                      ln h of the dry end (+inf if none)
//   double theta_at(double u);           theta at u, u = -inf saturation
//   double ln_k_at(double u);            ln K (cm/d), unlimited
//   double ln_slope_at(double u);        ln |dtheta/dh| (1/cm)
//   double u_of_theta(double theta);     for dry < theta < wet
// Every value returned below is finite.
template <class Model>
class CurveFunctions {
 public:
  // theta(h) in cm3/cm3; a head that is not positive is saturation.
  [[nodiscard]] double theta(double h) const {
    return self().theta_at(log_head(h));
  }
  // log10 K(h), K in cm/d, within [kLog10KFloor, kLog10KCeiling].
  [[nodiscard]] double log10_k(double h) const {
    return log10_k_value(self().ln_k_at(log_head(h)));
  }
  // log10 D(h) = log10 of K dh/dtheta, D in cm2/d, within [kLog10DFloor,
  // kLog10DCeiling].
  [[nodiscard]] double log10_d(double h) const {
    const double u = log_head(h);
    return log10_d_value(self().ln_k_at(u), self().ln_slope_at(u));
  }
  // log10 h (cm) of the head where the curve holds theta; nullopt unless
  // theta lies strictly inside theta_range() (saturation has h = 0; a
  // curve that only approaches its dry end has no head for it).
  [[nodiscard]] std::optional<double> log10_head(double theta) const {
    const ThetaRange r = self().theta_range();
    if (!(theta > r.dry && theta < r.wet)) return std::nullopt;
    return self().u_of_theta(theta) / kLn10;
  }
  // log10 K and log10 D at a water content: at the head of the curve, at
  // saturation for theta >= wet, at the dry end for theta <= dry (NaN too).
  [[nodiscard]] double log10_k_of_theta(double theta) const {
    return log10_k_value(self().ln_k_at(u_of(theta)));
  }
  [[nodiscard]] double log10_d_of_theta(double theta) const {
    const double u = u_of(theta);
    return log10_d_value(self().ln_k_at(u), self().ln_slope_at(u));
  }

  // The same over a span each; out holds at least in.size() values.
  void theta(std::span<const double> h, std::span<double> out) const {
    apply(h, out, [this](double x) { return theta(x); });
  }
  void log10_k(std::span<const double> h, std::span<double> out) const {
    apply(h, out, [this](double x) { return log10_k(x); });
  }
  void log10_d(std::span<const double> h, std::span<double> out) const {
    apply(h, out, [this](double x) { return log10_d(x); });
  }
  void log10_k_of_theta(std::span<const double> theta,
                        std::span<double> out) const {
    apply(theta, out, [this](double x) { return log10_k_of_theta(x); });
  }
  void log10_d_of_theta(std::span<const double> theta,
                        std::span<double> out) const {
    apply(theta, out, [this](double x) { return log10_d_of_theta(x); });
  }

 private:
  const Model& self() const { return static_cast<const Model&>(*this); }

  double u_of(double theta) const {
    const ThetaRange r = self().theta_range();
    if (theta >= r.wet) return -kInfinity;
    if (!(theta > r.dry)) return self().u_dry();
    return self().u_of_theta(theta);
  }

  template <class F>
  static void apply(std::span<const double> in, std::span<double> out,
                    const F& f) {
    assert(out.size() >= in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
  }
};

}  // namespace models

#endif  // KOLA_MODELS_CURVE_FUNCTIONS_H_
