/*
 * Turns a coefficient set into saturation, pressure head, conductivity and diffusivity, going over
 * to log10 where a power could leave the range of a double. start_model comes first; once the
 * caller has ruled out a q that is too small, derive_kd adds the constants that
 * conductivity_kernel, LOGK_a and LOGD_a read. The retention functions need only start_model.
 */
#include "models/hydraulic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "models/gamma_beta.h"

namespace models {

namespace {

constexpr double kSaturatedProduct = 1e-20;   // alpha*h below this: saturated
constexpr double kSmallZetaAsymptote = 1e-6;  // MTYPE 1, 2: C0 + LOGK_a
constexpr double kSmallZetaSeries = 1e-4;     // MTYPE 3, 4: two-term series
constexpr double kULow = 1e-7;
constexpr double kUHigh = 0.999999;

// 1 - Se^(1/m), taken from the logarithm when the power rounds to 1.
double one_minus_zeta(double zeta, double Se, double m) {
  const double w = 1.0 - zeta;
  if (w > 0.0) return w;
  return -std::expm1(std::log(Se) / m);
}

}  // namespace

Coefficients coefficients_of(const ParameterVector& b) {
  return {b[slot_of(1)], b[slot_of(2)], b[slot_of(3)], b[slot_of(4)],
          b[slot_of(5)], b[slot_of(6)], b[slot_of(7)]};
}

int theory_index(int MTYPE) { return MTYPE - 2 * ((MTYPE - 1) / 2); }

Model start_model(const Coefficients& c, int MTYPE) {
  Model md;
  md.c = c;
  md.MTYPE = MTYPE;
  md.JT = theory_index(MTYPE);
  md.mn = c.m * c.n;
  if (md.independent_mn()) {
    // p + q = m + 1, which is why derive_kd divides by GAMMAF(m + 1) to get the complete beta
    // function.
    md.p = c.m + md.JT / c.n;
    md.q = 1.0 - md.JT / c.n;
  }
  return md;
}

void derive_kd(Model& md) {
  const Coefficients& c = md.c;
  if (md.independent_mn()) {
    md.Bpq = GAMMAF(md.p) * GAMMAF(md.q) / GAMMAF(c.m + 1.0);
    md.SEL = std::max(2.0 / (c.m + 2.0), 0.2);
    // For small zeta the incomplete beta function tends to zeta^p / (p*Bpq), and p = (mn + JT)/n.
    // C0 is the log10 of that coefficient, doubled for Mualem; the power of Se that goes with it
    // is in SLOPE.
    md.C0 = (3 - md.JT) * std::log10(c.n / ((md.mn + md.JT) * md.Bpq));
  }
  md.SLOPE = (3 - md.JT) + 2.0 / md.mn + c.l;
  md.DCON = std::log10((c.wcs - c.wcr) * md.mn * c.alpha);
  if (!std::isfinite(md.DCON)) {
    // The product over- or underflows for an extreme Alpha; its logarithm
    // does not.
    md.DCON =
        std::log10(c.wcs - c.wcr) + std::log10(md.mn) + std::log10(c.alpha);
  }
  md.LKS = std::log10(c.ks);
}

double effective_saturation(const Model& md, double h) {
  const Coefficients& c = md.c;
  const double y = c.alpha * h;
  if (y < kSaturatedProduct) return 1.0;
  double t = c.n * std::log10(y);
  if (!md.van_genuchten()) {
    if (y <= 1.0) return 1.0;
    if (t > 10.0) return 0.0;
    return std::pow(y, -md.mn);
  }
  if (t <= -10.0) return 1.0;
  if (t < 10.0) return std::pow(1.0 + std::pow(y, c.n), -c.m);
  // From y^n = 1e10 on, the 1 in 1 + y^n no longer matters, so m*t is -log10(Se) and the cut at 30
  // means Se <= 1e-30.
  t = c.m * t;
  if (t >= 30.0) return 0.0;
  return std::pow(y, -md.mn);
}

double water_content(const Coefficients& c, double Se) {
  return c.wcr + (c.wcs - c.wcr) * Se;
}

double saturation_from_water_content(const Coefficients& c, double theta) {
  return (theta - c.wcr) / (c.wcs - c.wcr);
}

double LOGP_from_se(const Model& md, double Se) {
  const Coefficients& c = md.c;
  const double LSE = std::log10(Se);
  double LOGP = -std::log10(c.alpha) - LSE / md.mn;
  // LSE > -6m is the same as zeta > 1e-6; below that the correction is at most about 4.3e-7/n in
  // log10 h.
  if (md.van_genuchten() && LSE > -6.0 * c.m) {
    const double zeta = std::pow(Se, 1.0 / c.m);
    LOGP = LOGP + std::log10(one_minus_zeta(zeta, Se, c.m)) / c.n;
  }
  return LOGP;
}

double LOGK_a(const Model& md, double LSE) { return LSE * md.SLOPE + md.LKS; }

double LOGD_a(const Model& md, double LSE, double logk_a) {
  return logk_a - (md.mn + 1.0) / md.mn * LSE - md.DCON;
}

LogKD conductivity_kernel(const Model& md, double Se, double LSE, PoreForm form,
                          double h, bool want_logd) {
  const Coefficients& c = md.c;
  const double logk_a = LOGK_a(md, LSE);
  if (!md.van_genuchten()) {
    if (!want_logd) return {logk_a, 0.0};
    // With m = 1 this is LOGD_a written out: SLOPE less (mn + 1)/mn.
    return {logk_a, (c.l + 2.0 - md.JT + 1.0 / c.n) * LSE + md.LKS - md.DCON};
  }
  const double zeta = std::pow(Se, 1.0 / c.m);
  double BI = 0.0;
  if (md.independent_mn()) {
    if (zeta <= kSmallZetaAsymptote) {
      const double LOGK = md.C0 + logk_a;
      return {LOGK, want_logd ? LOGD_a(md, LSE, LOGK) : 0.0};
    }
    if (Se <= md.SEL) {
      BI = INCBETA(zeta, md.p, md.q, md.Bpq);
    } else {
      // Uses I_x(p, q) = 1 - I_(1-x)(q, p) so that the fraction gets a small argument near
      // saturation, where ten numerators suffice. Bpq serves both orders because it is symmetric.
      BI = 1.0 - INCBETA(1.0 - zeta, md.q, md.p, md.Bpq);
    }
  } else if (zeta < kSmallZetaSeries) {
    // Second-order expansion of 1 - (1 - zeta)^m, which would lose digits by cancellation for so
    // small a zeta.
    BI = c.m * zeta * (1.0 - 0.5 * (c.m - 1.0) * zeta);
  } else if (form == PoreForm::kObservation) {
    double u = 1.0 - zeta;
    u = std::max(u, kULow);
    u = std::min(u, kUHigh);
    BI = 1.0 - std::pow(u, c.m);
  } else {
    // Se*(alpha*h)^mn equals (1 - zeta)^m only if h is the head belonging to this Se.
    BI = 1.0 - Se * std::pow(c.alpha * h, md.mn);
  }

  double Kr = std::pow(Se, c.l) * BI;
  // Mualem squares the pore integral and Burdine does not, the same choice as the factor 3 - JT in
  // the logarithmic forms.
  if (md.JT < 1.5) Kr = Kr * BI;
  double LOGK = 0.0;
  if (Kr > 0.0 && Kr <= std::numeric_limits<double>::max()) {
    LOGK = std::log10(Kr) + md.LKS;
  } else if (BI > 0.0) {
    // Se^l over- or underflows; the logarithm of the product does not.
    LOGK = c.l * LSE + (3 - md.JT) * std::log10(BI) + md.LKS;
  } else {
    LOGK = -std::numeric_limits<double>::infinity();  // no pore integral
  }
  if (!want_logd) return {LOGK, 0.0};
  const double LOGD =
      LOGK - (c.n - 1.0) / c.n * std::log10(one_minus_zeta(zeta, Se, c.m)) -
      (md.mn + 1.0) / md.mn * LSE - md.DCON;
  return {LOGK, LOGD};
}

}  // namespace models
