// The Peters-Durner-Iden model (PDI): capillary plus adsorbed water, and
// capillary plus film conductivity, in the full moisture range down to
// oven dryness at h0 = 10^6.8 cm. The adsorbed-water saturation and the
// film term are Peters' (2013), with x_a = log10(1/alpha) and the smoothing
// width b tied to n and theta_r/(theta_s - theta_r) as Iden & Durner (2014)
// proposed:
//   theta = (theta_s - theta_r) S_cap + theta_r S_ad,
//   S_cap = (G - G0)/(1 - G0),  G = [1 + (alpha h)^n]^-m,  G0 = G(h0),
//   S_ad  = 1 + [x - x_a + b ln(1 + e^((x_a - x)/b))]/(x_a - x0)
//         = 1 - b ln(1 + e^((x - x_a)/b))/(x0 - x_a),
//   x = log10 h, x_a = log10(1/alpha), x0 = 6.8,
//   b = 0.1 + (0.2/n^2) [1 - exp(-(theta_r/(theta_s - theta_r))^2)];
// theta_r is the largest adsorbed water content; theta = 0 at h0, and from
// h0 on. The smoothed S_ad falls a hair below 0 just before h0; it is held
// at 0 there.
//   K = Ks [(1 - omega) Kr_cap + omega Kr_film],
//   Kr_cap  = S_cap^l [1 - (1 - G^(1/m))^m/(1 - G0^(1/m))^m]^2,
//             m = 1 - 1/n (Mualem's integral over S_cap, Peters 2013),
//   Kr_film = (h0/h_a)^(a (1 - S_ad)),  h_a = 1/alpha,  a = -1.5
//             (film flow falling as h^-1.5; Peters 2013, Tokunaga 2009).
// With theta_r = 0 and omega = 0 it is its capillary part alone: van
// Genuchten-Mualem scaled to reach zero at h0. The Burdine variant takes
// m = 1 - 2/n and the bracket to the first power (the same construction
// with Burdine's integral; not a published variant). D = K dh/dtheta with
// the analytic dtheta/dh. Heads in cm, K in cm/d, D in cm2/d; every term is
// taken in logarithms; log10 K and log10 D are limited as
// coefficient_bounds.h says.
// A. Peters (2013), Simple consistent models for water retention and
// hydraulic conductivity in the complete moisture range, Water Resour. Res.
// 49, 6765-6780. S.C. Iden, W. Durner (2014), Comment on "Simple consistent
// models ...", Water Resour. Res. 50, 7530-7534. J.T. Tokunaga (2009),
// Hydraulic properties of adsorbed water films in unsaturated porous media,
// Water Resour. Res. 45, W06415.
#ifndef KOLA_MODELS_PDI_H_
#define KOLA_MODELS_PDI_H_

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "models/coefficient_bounds.h"
#include "models/curve_functions.h"
#include "models/vg_term.h"

namespace models {

class PdiModel : public CurveFunctions<PdiModel> {
 public:
  // In the order of bounds().
  struct Coefficients {
    double theta_r;  // cm3/cm3, the largest adsorbed water content
    double theta_s;  // cm3/cm3
    double alpha;    // 1/cm
    double n;        // -
    double l;        // -, pore connectivity of the capillary part
    double Ks;       // cm/d
    double omega;    // -, weight of the film conductivity
  };
  static constexpr size_t kCount = 7;
  static constexpr double kLog10H0 = 6.8;  // oven dryness, log10 cm
  static constexpr double kFilmSlope = -1.5;

  // "pdi" (Mualem) or "pdi-burdine".
  [[nodiscard]] static std::string_view name(Theory theory);
  [[nodiscard]] static std::span<const CoefficientBounds, kCount> bounds(
      Theory theory);
  [[nodiscard]] static Coefficients from_values(std::span<const double> v);
  [[nodiscard]] static std::array<double, kCount> values(const Coefficients& c);
  // The table's ranges in order, then "theta_s must exceed theta_r".
  [[nodiscard]] static std::optional<std::string_view> domain_error(
      const Coefficients& c, Theory theory);

  // c must be admitted by domain_error for the same theory.
  PdiModel(const Coefficients& c, Theory theory);

  [[nodiscard]] const Coefficients& coefficients() const { return c_; }
  [[nodiscard]] Theory theory() const { return theory_; }
  // 0 (at h0) to theta_s.
  [[nodiscard]] ThetaRange theta_range() const { return {0.0, c_.theta_s}; }
  // The smoothing width b of S_ad, from n, theta_r and theta_s.
  [[nodiscard]] double b() const { return b_; }
  // The two saturations and the two relative conductivities at h; for the
  // tests and the figures.
  [[nodiscard]] double capillary_saturation(double h) const;
  [[nodiscard]] double adsorbed_saturation(double h) const;
  [[nodiscard]] double log10_kr_capillary(double h) const;
  [[nodiscard]] double log10_kr_film(double h) const;

 private:
  friend class CurveFunctions<PdiModel>;

  double u_dry() const { return u0_; }
  double ln_s_cap(double u) const;
  double ln_s_cap_from(double ln_g) const;
  double ln_s_ad(double u) const;
  double ln_kr_cap(double u) const;
  double ln_kr_film(double u) const;
  // {ln theta, ln |dtheta/d ln h|}.
  ValueSlope at(double u) const;
  double theta_at(double u) const;
  double ln_k_at(double u) const;
  double ln_slope_at(double u) const;
  double u_of_theta(double theta) const;

  Coefficients c_;
  Theory theory_;
  VgTerm vg_;
  double u0_;        // ln h0
  double ln_g0_;     // ln G0
  double ln_1m_g0_;  // ln(1 - G0)
  double ln_sp0_;    // ln ln(1 + e^-t0), the pore term at h0
  double x_a_;
  double span_;  // x0 - x_a
  double b_;
  double ln_alpha_h0_;  // ln(h0/h_a)
  double ln_dtheta_;
  double ln_theta_r_;
  double ln_ks_;
  double ln_cap_weight_;
  double ln_film_weight_;
};

}  // namespace models

#endif  // KOLA_MODELS_PDI_H_
