// The lognormal retention model (Kosugi 1996) with Mualem's or Burdine's
// conductivity, both in closed form:
//   Se = Q(z),  z = ln(h/h_m)/sigma,  Q(z) = erfc(z/sqrt 2)/2,
//   theta = theta_r + (theta_s - theta_r) Se,
//   Mualem  Kr = Se^l Q(z + sigma)^2    (Kosugi 1996),
//   Burdine Kr = Se^l Q(z + 2 sigma),
//   K = Ks Kr,  D = K dh/dtheta with dSe/dh = -phi(z)/(sigma h).
// K. Kosugi (1996), Lognormal distribution model for unsaturated soil
// hydraulic properties, Water Resour. Res. 32(9), 2697-2703.
// Heads in cm (a suction positive), K in cm/d, D in cm2/d. Q is taken in
// logarithms (an asymptotic series where erfc underflows), so Se -> 0 and
// h -> 0 give finite values; log10 K and log10 D are limited as
// coefficient_bounds.h says.
#ifndef KOLA_MODELS_KOSUGI_H_
#define KOLA_MODELS_KOSUGI_H_

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "models/coefficient_bounds.h"
#include "models/curve_functions.h"

namespace models {

class KosugiModel : public CurveFunctions<KosugiModel> {
 public:
  // In the order of bounds().
  struct Coefficients {
    double theta_r;  // cm3/cm3
    double theta_s;  // cm3/cm3
    double h_m;      // cm, the median head (Se = 1/2)
    double sigma;    // -, the spread of ln h
    double l;        // -, pore connectivity
    double Ks;       // cm/d
  };
  static constexpr size_t kCount = 6;

  // "kosugi-mualem" or "kosugi-burdine".
  [[nodiscard]] static std::string_view name(Theory theory);
  [[nodiscard]] static std::span<const CoefficientBounds, kCount> bounds();
  // v.size() == kCount, in the order of bounds().
  [[nodiscard]] static Coefficients from_values(std::span<const double> v);
  [[nodiscard]] static std::array<double, kCount> values(const Coefficients& c);
  // The first reason c is outside the domain: the table's ranges in order,
  // then "theta_s must exceed theta_r". nullopt when c is admitted.
  [[nodiscard]] static std::optional<std::string_view> domain_error(
      const Coefficients& c);

  // c must be admitted by domain_error.
  KosugiModel(const Coefficients& c, Theory theory);

  [[nodiscard]] const Coefficients& coefficients() const { return c_; }
  [[nodiscard]] Theory theory() const { return theory_; }
  // theta_r to theta_s.
  [[nodiscard]] ThetaRange theta_range() const {
    return {c_.theta_r, c_.theta_s};
  }

 private:
  friend class CurveFunctions<KosugiModel>;

  double u_dry() const { return kInfinity; }
  double z_at(double u) const { return (u - ln_hm_) / c_.sigma; }
  double theta_at(double u) const;
  double ln_k_at(double u) const;
  double ln_slope_at(double u) const;
  double u_of_theta(double theta) const;

  Coefficients c_;
  Theory theory_;
  double ln_hm_;
  double ln_ks_;
  double ln_dtheta_;
};

}  // namespace models

#endif  // KOLA_MODELS_KOSUGI_H_
