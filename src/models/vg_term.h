// One van Genuchten term S = [1 + (alpha h)^n]^-m in logarithms, as the
// bimodal and the Peters-Durner-Iden models use it. t = n ln(alpha h), so
// the term is read at every head without forming (alpha h)^n.
#ifndef KOLA_MODELS_VG_TERM_H_
#define KOLA_MODELS_VG_TERM_H_

#include <cmath>

#include "models/coefficient_bounds.h"
#include "models/log_space.h"

namespace models {

struct VgTerm {
  double ln_alpha = 0.0;
  double n = 2.0;
  double m = 0.5;  // 1 - 1/n (Mualem) or 1 - 2/n (Burdine)
  double ln_mn = 0.0;

  // m from n by the theory's restriction.
  static double m_of(double n, Theory theory) {
    return theory == Theory::kMualem ? 1.0 - 1.0 / n : 1.0 - 2.0 / n;
  }
  static VgTerm make(double alpha, double n, Theory theory) {
    const double m = m_of(n, theory);
    return {std::log(alpha), n, m, std::log(m * n)};
  }

  // t at u = ln h.
  double t(double u) const { return n * (ln_alpha + u); }

  // ln S.
  double ln_s(double t) const { return -m * softplus(t); }

  // ln |dS/d ln h| = ln S + ln(m n) + ln(1/(1 + e^-t)).
  double ln_slope(double t) const { return ln_s(t) + ln_mn - softplus(-t); }

  // {ln S, ln |dS/d ln h|} from one exponential and one logarithm.
  ValueSlope ln_s_and_slope(double t) const {
    double sp = 0.0;        // ln(1 + e^t)
    double logistic = 0.0;  // ln(1/(1 + e^-t))
    if (t > 0.0) {
      logistic = -std::log1p(std::exp(-t));
      sp = t - logistic;
    } else {
      sp = std::log1p(std::exp(t));
      logistic = t - sp;
    }
    const double ln_s_t = -m * sp;
    return {ln_s_t, ln_s_t + ln_mn + logistic};
  }

  // ln of 1 - (1 - S^(1/m))^m: the pore integral from dry to S over its
  // whole, Mualem's with m = 1 - 1/n and Burdine's with m = 1 - 2/n. Here
  // 1 - S^(1/m) = 1/(1 + e^-t), so (1 - S^(1/m))^m = exp(-m ln(1 + e^-t)).
  double ln_pore(double t) const {
    return log1mexp_of_log(std::log(m) + ln_softplus(-t));
  }
};

}  // namespace models

#endif  // KOLA_MODELS_VG_TERM_H_
