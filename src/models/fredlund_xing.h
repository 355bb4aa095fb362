// The Fredlund-Xing retention model (Fredlund & Xing 1994) with Mualem's
// conductivity by numerical integration:
//   Se = C(h) G(h),  G(h) = [ln(e + (alpha h)^n)]^-m,
//   C(h) = 1 - ln(1 + h/h_r)/ln(1 + h_max/h_r)  (0 from h = h_max on),
//   theta = theta_r + (theta_s - theta_r) Se.
// The paper's theta = C(h) theta_s/[ln(e + (h/a)^n)]^m is theta_r = 0 here,
// with alpha = 1/a; theta_r > 0 scales the curve between theta_r and
// theta_s, as in the other models. h_max is the head of zero water (the
// paper's 10^6 kPa; 10^6 cm is the usual setting here).
//
// Mualem's integral from the wet end, Kr = Se^l [I(h)/I(0)]^2 with
// I(h) = int_h^h_max |dSe/dh'| dh'/h', does not converge: C'(0) =
// -1/(h_r ln(1 + h_max/h_r)) is not 0, so the integrand goes as 1/h' at
// h' = 0. As Fredlund, Xing & Huang (1994) do, the integral starts at the
// air-entry head, here h_a = 1/alpha (the paper's a), and normalises by the
// same integral from there:
//   Kr = Se^l [I(h)/I(h_a)]^2 for h > h_a,  Kr = Se^l for h <= h_a,
// continuous at h_a; alpha > 1/h_max keeps h_a below h_max.
// I is taken in u = ln h by the 8-point Gauss-Legendre rule on panels of
// width min(1, 2/n). For pore_ratio (the integral from the wet end, for the
// tests of the integration) the C term is taken from h_lo = 1e-6/alpha on
// and the G term from 0, down to h_s = 1e-6 min(1/alpha, h_r); below h_s
// the G term is added in closed form from the series in x = alpha h and
// h/h_r (both below 1e-6 there):
//   int_0^h C|G'| dh'/h' = alpha [m n x^(n-1)/(e(n-1))
//       - m(m+2) n x^(2n-1)/(e^2 (2n-1))] - m x^n/(e h_r ln(1 + h_max/h_r)).
// The integrand's singularities lie at least pi/n off the real axis of u, so
// each panel is exact to about 1e-13 relative, and I to about 1e-12 (the
// tests hold it to 1e-11 against a Richardson-extrapolated sum over the
// retention curve). I from each panel edge to h_max is tabled when the model
// is built; a value of I(h) then costs one panel's rule.
// There is no Burdine form: its integral has no closed form either.
// D = K dh/dtheta with the analytic dSe/dh; D(theta_s) is finite here,
// since C'(0) is not 0. Heads in cm, K in cm/d, D in cm2/d; log10 K and
// log10 D are limited as coefficient_bounds.h says.
// D.G. Fredlund, A. Xing (1994), Equations for the soil-water
// characteristic curve, Can. Geotech. J. 31, 521-532.
// D.G. Fredlund, A. Xing, S. Huang (1994), Predicting the permeability
// function for unsaturated soils using the soil-water characteristic curve,
// Can. Geotech. J. 31, 533-546.
// Y. Mualem (1976), A new model for predicting the hydraulic conductivity of
// unsaturated porous media, Water Resour. Res. 12(3), 513-522.
#ifndef KOLA_MODELS_FREDLUND_XING_H_
#define KOLA_MODELS_FREDLUND_XING_H_

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "models/coefficient_bounds.h"
#include "models/curve_functions.h"

namespace models {

class FredlundXingModel : public CurveFunctions<FredlundXingModel> {
 public:
  // In the order of bounds().
  struct Coefficients {
    double theta_r;  // cm3/cm3
    double theta_s;  // cm3/cm3
    double alpha;    // 1/cm, 1/a of the paper
    double n;        // -
    double m;        // -
    double h_r;      // cm, the head of the correction C(h)
    double h_max;    // cm, zero water content; usually fixed at 1e6
    double l;        // -, pore connectivity
    double Ks;       // cm/d
  };
  static constexpr size_t kCount = 9;
  static constexpr double kHMax = 1e6;  // cm, h_max's usual value
  // h_lo = kWetEnd/alpha, where the C term of Mualem's integral starts.
  static constexpr double kWetEnd = 1e-6;

  // "fx-mualem".
  [[nodiscard]] static std::string_view name();
  // n is bounded above (the cost of the integral grows with n) and m too
  // (for the series below h_lo).
  [[nodiscard]] static std::span<const CoefficientBounds, kCount> bounds();
  [[nodiscard]] static Coefficients from_values(std::span<const double> v);
  [[nodiscard]] static std::array<double, kCount> values(const Coefficients& c);
  // The table's ranges in order, then "theta_s must exceed theta_r", then
  // "alpha must exceed 1/h_max" (h_a must lie below h_max).
  [[nodiscard]] static std::optional<std::string_view> domain_error(
      const Coefficients& c);

  // c must be admitted by domain_error. Tables the integral: at most a few
  // thousand evaluations of the integrand (n = 100), about 250 for n = 2.
  explicit FredlundXingModel(const Coefficients& c);

  [[nodiscard]] const Coefficients& coefficients() const { return c_; }
  [[nodiscard]] ThetaRange theta_range() const {
    return {c_.theta_r, c_.theta_s};
  }
  // I(h)/I(0) of Mualem's integral from the wet end, in [0, 1]; exposed
  // for the tests of the integration.
  [[nodiscard]] double pore_ratio(double h) const;
  // I(h)/I(h_a), h_a = 1/alpha, for h > h_a, and 1 below: the ratio K
  // takes, in [0, 1].
  [[nodiscard]] double conductivity_ratio(double h) const;

 private:
  friend class CurveFunctions<FredlundXingModel>;

  double u_dry() const { return u_max_; }
  // At u = ln h: ln Se and the logarithms of the two terms of |dSe/dh|,
  // |C'| G and C |G'|; |dSe/dh| is the integrand of I over u.
  struct Point {
    double ln_se;
    double ln_c_term;
    double ln_g_term;
    double ln_slope() const;
  };
  Point at(double u) const;
  // The integrand, without its C term below h_lo, in units of exp(scale_)
  // so that no extreme coefficient underflows it.
  double integrand(double u) const;
  // ln I(u) in ln(1/cm), unscaled.
  double ln_integral(double u) const;
  // ln of the closed form of I's G term from 0 to u <= u_series_, unscaled.
  double ln_wet_series(double u) const;
  double theta_at(double u) const;
  double ln_conductivity_ratio(double u) const;
  double ln_k_at(double u) const;
  double ln_slope_at(double u) const;
  double u_of_theta(double theta) const;

  Coefficients c_;
  double ln_alpha_;
  double lc_;  // ln(1 + h_max/h_r)
  double ln_lc_;
  double u_lo_;      // ln h_lo
  double u_series_;  // ln h_s
  double u_max_;
  double u_air_entry_;  // ln(1/alpha)
  double scale_;
  std::vector<double> edges_;       // of the panels, u_series_ to u_max_
  std::vector<double> cumulative_;  // scaled I from each edge to h_max
  double ln_total_;                 // ln I(0)
  double ln_air_entry_;             // ln I(h_a)
  double ln_mn_;
  double ln_ks_;
  double ln_dtheta_;
};

}  // namespace models

#endif  // KOLA_MODELS_FREDLUND_XING_H_
