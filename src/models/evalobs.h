// EVALOBS: the model value of every observation for one parameter vector,
// with the model-type restrictions on n and m.
#ifndef KOLA_MODELS_EVALOBS_H_
#define KOLA_MODELS_EVALOBS_H_

#include <array>
#include <span>

#include "models/hydraulic.h"
#include "models/parameter_set.h"

namespace models {

// Why a coefficient set cannot be evaluated (IERR). kOk is IERR 0.
enum class EvalStatus {
  kOk,
  kNTooSmall,  // MTYPE 1, 2 with q <= 0.004
  kWcsNotAboveWcr,
  kAlphaNotPositive,
  kNNotPositive,
  kMNotPositive,
  kKsNotPositive,
  kGammaArgNotPositive,
};

// Coefficients (slots 8..14) is declared in models/hydraulic.h.

// The domain test shared by EVALOBS and PROPTABLE, in this order:
// WCS > WCR, Alpha > 0, n > 0, m > 0; then, only when `check_kd`, Ks > 0 and
// (MTYPE 1, 2) the three GAMMAF arguments p, q, m+1 > 0.
[[nodiscard]] EvalStatus check_domain(const Coefficients& c, int MTYPE,
                                      bool check_kd);

// Unpacks the free slots into 8..14 per INDEX, applies the restrictions on n
// and m (writing n's free slot back), tests q and the domain, and writes f[i]
// for i = 0..NOBS-1 unless the result is not kOk (then f is left untouched).
// x and f hold at least NOBS values. Every value written is finite: LOGK is
// at least -30, LOGD in [-30, 30] (the saturated LOGK is log10 Ks unlimited);
// a K beyond the double range is written as the largest double.
[[nodiscard]] EvalStatus EVALOBS(ParameterVector& b, std::span<double> f,
                                 std::span<const double> x, int NRET, int NOBS,
                                 int MTYPE, int METHOD,
                                 const std::array<int, 7>& INDEX);

// EVALOBS in two halves, so that the observations can be evaluated in parts
// (on several threads) with the same values: plan_evaluation does everything
// but the loop over the observations (and writes b as EVALOBS does);
// evaluate_range writes f[i] for i in [first, last) from a plan that was kOk.
struct EvalPlan {
  Coefficients c{};
  Model md{};
  int NRET = 0;
  int METHOD = 1;
};
[[nodiscard]] EvalStatus plan_evaluation(ParameterVector& b, int NRET,
                                         int NOBS, int MTYPE, int METHOD,
                                         const std::array<int, 7>& INDEX,
                                         EvalPlan& plan);
void evaluate_range(const EvalPlan& plan, std::span<double> f,
                    std::span<const double> x, int first, int last);

}  // namespace models

#endif  // KOLA_MODELS_EVALOBS_H_
