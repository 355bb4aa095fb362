// The retention, conductivity and diffusivity functions of the six model
// types. Pure: they depend only on the coefficients, MTYPE and the argument.
#ifndef KOLA_MODELS_HYDRAULIC_H_
#define KOLA_MODELS_HYDRAULIC_H_

#include "models/parameter_set.h"

namespace models {

// The seven coefficients from slots 8..14.
struct Coefficients {
  double wcr, wcs, alpha, n, m, l, ks;
};

// Slots 8..14 of a parameter vector, coefficient k from slot_of(k).
[[nodiscard]] Coefficients coefficients_of(const ParameterVector& b);

// q must exceed this for MTYPE 1 and 2. Single precision widened on purpose:
// the boundary of "n too small" depends on it.
inline constexpr double kQLimit = static_cast<double>(0.004f);

// Which form of the pore-integral term 1 - (1 - zeta)^m MTYPE 3 and 4 use.
enum class PoreForm {
  kObservation,  // u = 1 - zeta kept in [1e-7, 0.999999]
  kTable,        // 1 - Se*(alpha*h)^mn with the table's own pressure head
};

// A coefficient set with the quantities derived from it. start_model fills
// JT, mn, p and q; derive_kd the rest (after the caller's tests).
struct Model {
  Coefficients c{};
  int MTYPE = 1;
  int JT = 1;  // 1 Mualem, 2 Burdine
  double mn = 0.0;
  double p = 0.0;    // MTYPE 1, 2 only
  double q = 0.0;    // MTYPE 1, 2 only
  double Bpq = 0.0;  // MTYPE 1, 2 only
  double SEL = 0.0;  // MTYPE 1, 2 only
  double C0 = 0.0;   // MTYPE 1, 2 only
  double SLOPE = 0.0;
  double DCON = 0.0;
  double LKS = 0.0;

  // MTYPE 1 and 2: m and n independent, the incomplete beta function.
  bool independent_mn() const { return MTYPE == 1 || MTYPE == 2; }
  bool van_genuchten() const { return MTYPE <= 4; }
  // q <= 0.004: the conductivity and diffusivity cannot be evaluated.
  bool n_too_small() const { return independent_mn() && q <= kQLimit; }
};

// JT = MTYPE - 2*((MTYPE - 1) div 2).
[[nodiscard]] int theory_index(int MTYPE);

// JT, mn and (MTYPE 1, 2) p and q. MTYPE is 1..6.
[[nodiscard]] Model start_model(const Coefficients& c, int MTYPE);

// Bpq, SEL and C0 (MTYPE 1, 2), SLOPE, DCON and LKS. Needs a coefficient set
// that passed check_domain with the K/D tests and is not n_too_small.
void derive_kd(Model& model);

// Effective saturation at pressure head h (a suction is positive). Exactly 1
// for alpha*h < 1e-20 and for Brooks & Corey up to h = 1/alpha.
[[nodiscard]] double effective_saturation(const Model& model, double h);

// theta = WCR + (WCS - WCR)*Se.
[[nodiscard]] double water_content(const Coefficients& c, double Se);

// (theta - WCR)/(WCS - WCR), without any limit.
[[nodiscard]] double saturation_from_water_content(const Coefficients& c,
                                                   double theta);

// log10 of the pressure head at 0 < Se < 1; for van Genuchten the
// correction term is left out once log10(Se) <= -6m.
[[nodiscard]] double LOGP_from_se(const Model& model, double Se);

// The power-law values at LSE = log10(Se). LOGD_a turns a log10 K (the
// power law's, or MTYPE 1, 2's small-zeta C0 + LOGK_a) into its log10 D.
[[nodiscard]] double LOGK_a(const Model& model, double LSE);
[[nodiscard]] double LOGD_a(const Model& model, double LSE, double logk_a);

struct LogKD {
  double LOGK;
  double LOGD;
};

// log10 K and log10 D at 0 < Se < 1 (LSE = log10(Se)) by the full kernel,
// without the callers' limits. h is the pressure head of the table form and
// is read only for PoreForm::kTable with MTYPE 3, 4. Where the formulas as
// written overflow (Se^l for a very negative l, zeta rounding to 1) the same
// quantity is taken in logarithms; a vanishing pore integral gives -inf.
// Results can be infinite or NaN only for coefficient sets at the edge of
// the floating-point range; the callers guard their output.
// Without `want_logd` the LOGD returned is 0 and not formed: LOGK is the same
// bit for bit.
[[nodiscard]] LogKD conductivity_kernel(const Model& model, double Se,
                                        double LSE, PoreForm form, double h,
                                        bool want_logd = true);

}  // namespace models

#endif  // KOLA_MODELS_HYDRAULIC_H_
