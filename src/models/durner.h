// The bimodal van Genuchten model (Durner 1994) with Mualem's or Burdine's
// conductivity in closed form:
//   Se = w1 S1 + w2 S2,  Si = [1 + (alpha_i h)^n_i]^-m_i,  w1 = 1 - w2,
//   Mualem  m_i = 1 - 1/n_i,
//           Kr = Se^l [sum w_i alpha_i (1 - (1 - Si^(1/m_i))^m_i)
//                      / sum w_i alpha_i]^2     (Priesack & Durner 2006),
//   Burdine m_i = 1 - 2/n_i,
//           Kr = Se^l  sum w_i alpha_i^2 (1 - (1 - Si^(1/m_i))^m_i)
//                      / sum w_i alpha_i^2,
//   theta = theta_r + (theta_s - theta_r) Se,  K = Ks Kr,
//   D = K dh/dtheta with the analytic dSe/dh.
// W. Durner (1994), Hydraulic conductivity estimation for soils with
// heterogeneous pore structure, Water Resour. Res. 30(2), 211-223.
// E. Priesack, W. Durner (2006), Closed-form expression for the
// multi-modal unsaturated conductivity function, Vadose Zone J. 5, 121-124.
// With w2 = 0 it is the classic van Genuchten-Mualem (MTYPE 3) or
// -Burdine (MTYPE 4) model; alpha2 and n2 then have no effect. The two modes
// may swap without changing the curve. Heads in cm, K in cm/d, D in cm2/d;
// every term is taken in logarithms, and log10 K and log10 D are limited as
// coefficient_bounds.h says.
#ifndef KOLA_MODELS_DURNER_H_
#define KOLA_MODELS_DURNER_H_

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "models/coefficient_bounds.h"
#include "models/curve_functions.h"
#include "models/vg_term.h"

namespace models {

class DurnerModel : public CurveFunctions<DurnerModel> {
 public:
  // In the order of bounds().
  struct Coefficients {
    double theta_r;  // cm3/cm3
    double theta_s;  // cm3/cm3
    double alpha;    // 1/cm, first mode
    double n;        // -, first mode
    double w2;       // -, weight of the second mode
    double alpha2;   // 1/cm
    double n2;       // -
    double l;        // -, pore connectivity
    double Ks;       // cm/d
  };
  static constexpr size_t kCount = 9;

  // "durner-mualem" or "durner-burdine".
  [[nodiscard]] static std::string_view name(Theory theory);
  // n and n2 above 1 for Mualem, above 2 for Burdine.
  [[nodiscard]] static std::span<const CoefficientBounds, kCount> bounds(
      Theory theory);
  [[nodiscard]] static Coefficients from_values(std::span<const double> v);
  [[nodiscard]] static std::array<double, kCount> values(const Coefficients& c);
  // The table's ranges in order, then "theta_s must exceed theta_r".
  [[nodiscard]] static std::optional<std::string_view> domain_error(
      const Coefficients& c, Theory theory);

  // c must be admitted by domain_error for the same theory.
  DurnerModel(const Coefficients& c, Theory theory);

  [[nodiscard]] const Coefficients& coefficients() const { return c_; }
  [[nodiscard]] Theory theory() const { return theory_; }
  [[nodiscard]] ThetaRange theta_range() const {
    return {c_.theta_r, c_.theta_s};
  }

 private:
  friend class CurveFunctions<DurnerModel>;

  double u_dry() const { return kInfinity; }
  double ln_se(double u) const;
  // {ln Se, ln |dSe/d ln h|}.
  ValueSlope ln_se_and_slope(double u) const;
  double theta_at(double u) const;
  double ln_k_at(double u) const;
  double ln_slope_at(double u) const;
  double u_of_theta(double theta) const;

  Coefficients c_;
  Theory theory_;
  std::array<VgTerm, 2> mode_;
  std::array<double, 2> ln_w_;
  // ln of the weights of the pore integrals, w_i alpha_i or w_i alpha_i^2.
  std::array<double, 2> ln_pore_weight_;
  double ln_pore_total_;
  double ln_ks_;
  double ln_dtheta_;
};

}  // namespace models

#endif  // KOLA_MODELS_DURNER_H_
