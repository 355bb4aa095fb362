/*
 * Computes model values for observations from one parameter vector: water contents for the first
 * NRET, then K, D or their log10 as METHOD selects. plan_evaluation spreads the free parameters
 * into their slots, restricts n and m, checks the domain and fills an EvalPlan. evaluate_range
 * only reads that plan, so disjoint ranges can be filled independently. EVALOBS runs both in turn
 * and stops early if the plan fails.
 */
#include "models/evalobs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace models {

namespace {

// Not the driver's 1.05 and 2.05 for the initial values: the two bounds
// differ on purpose.
constexpr double kNMinMualem = 1.005;   // MTYPE 1, 3
constexpr double kNMinBurdine = 2.005;  // MTYPE 2, 4
constexpr double kSeDry = 1e-10;
constexpr double kSeWet = 0.999999;
constexpr double kLogLimit = 30.0;
// kDry and kWet are ten to the power of -kLogLimit and +kLogLimit, so plain and log10 results
// agree at the ends; change them together.
constexpr double kDry = 1e-30;
constexpr double kWet = 1e30;

// The largest double stands for a K that overflows.
double finite_power_of_ten(double x) {
  const double v = std::pow(10.0, x);
  return std::isfinite(v) ? v : std::numeric_limits<double>::max();
}

// The limits of the observation values: LOGK >= -30, -30 <= LOGD <= 30. A
// value the kernel could not form (NaN) counts as no conductivity.
LogKD limit(LogKD v) {
  if (!(v.LOGK >= -kLogLimit)) v.LOGK = -kLogLimit;
  // Only +inf passes this test, so LOGK stays finite without a lower ceiling.
  if (v.LOGK > std::numeric_limits<double>::max()) {
    v.LOGK = std::numeric_limits<double>::max();
  }
  if (!(v.LOGD >= -kLogLimit)) v.LOGD = -kLogLimit;
  v.LOGD = std::min(kLogLimit, v.LOGD);
  return v;
}

}  // namespace

EvalStatus check_domain(const Coefficients& c, int MTYPE, bool check_kd) {
  // Negated comparisons so that a NaN fails as well.
  if (!(c.wcs > c.wcr)) return EvalStatus::kWcsNotAboveWcr;
  if (!(c.alpha > 0.0)) return EvalStatus::kAlphaNotPositive;
  if (!(c.n > 0.0)) return EvalStatus::kNNotPositive;
  if (!(c.m > 0.0)) return EvalStatus::kMNotPositive;
  if (!check_kd) return EvalStatus::kOk;
  if (!(c.ks > 0.0)) return EvalStatus::kKsNotPositive;
  const Model md = start_model(c, MTYPE);
  if (md.independent_mn() && !(md.p > 0.0 && md.q > 0.0 && c.m + 1.0 > 0.0)) {
    return EvalStatus::kGammaArgNotPositive;
  }
  return EvalStatus::kOk;
}

EvalStatus plan_evaluation(ParameterVector& b, int NRET, int NOBS, int MTYPE,
                           int METHOD, const std::array<int, 7>& INDEX,
                           EvalPlan& plan) {
  assert(0 <= NRET && NRET <= NOBS);
  constexpr int kN = slot_of(4);
  constexpr int kM = slot_of(5);

  // The free values sit packed at the front of b. If INDEX starts 1, 0, 1, then b[0] goes to
  // coefficient 1 and b[1] to coefficient 3. J never exceeds k, so reads stay in the first seven
  // entries, ahead of the target slots 8..14.
  int J = 0;
  for (int k = 1; k <= kCoefficients; ++k) {
    if (INDEX[k - 1] != 0) {
      J = J + 1;
      b[slot_of(k)] = b[J - 1];
    }
  }

  // n is raised before m is derived from it. For MTYPE 3, n = 1 becomes 1.005 and m about 0.005;
  // the raw value would give m = 0 and fail the domain test.
  if (MTYPE == 1 || MTYPE == 3) b[kN] = std::max(kNMinMualem, b[kN]);
  if (MTYPE == 3) b[kM] = 1.0 - 1.0 / b[kN];
  if (MTYPE == 2 || MTYPE == 4) b[kN] = std::max(kNMinBurdine, b[kN]);
  if (MTYPE == 4) b[kM] = 1.0 - 2.0 / b[kN];
  // n is the fourth coefficient, so the count of free ones among the first four is its packed
  // position: 1, 0, 1, 1 gives b[2]. Writing it back keeps the caller's vector in step with the n
  // used.
  if (INDEX[3] == 1) {
    const int free_slot = INDEX[0] + INDEX[1] + INDEX[2] + INDEX[3];
    if (free_slot >= 1 && free_slot <= kCoefficients) {
      b[free_slot - 1] = b[kN];
    }
  }

  const Coefficients c = coefficients_of(b);
  Model md = start_model(c, MTYPE);
  // Without K/D observations, q and Ks are not tested and derive_kd is not run.
  const bool kd = NRET != NOBS;
  if (kd && md.n_too_small()) return EvalStatus::kNTooSmall;
  if (const EvalStatus s = check_domain(c, MTYPE, kd); s != EvalStatus::kOk) {
    return s;
  }
  if (kd) derive_kd(md);
  // The plan is filled only on success, whereas b has already been changed when a status other
  // than kOk is returned.
  plan.c = c;
  plan.md = md;
  plan.NRET = NRET;
  plan.METHOD = METHOD;
  return EvalStatus::kOk;
}

void evaluate_range(const EvalPlan& plan, std::span<double> f,
                    std::span<const double> x, int first, int last) {
  assert(0 <= first && first <= last);
  assert(f.size() >= static_cast<size_t>(last));
  assert(x.size() >= static_cast<size_t>(last));
  const Coefficients& c = plan.c;
  const Model& md = plan.md;
  const int NRET = plan.NRET;
  const int METHOD = plan.METHOD;
  // i counts from 1 to compare directly with NRET: first = 2, last = 5 handles i = 3 to 5, that is
  // x[2] to x[4].
  for (int i = first + 1; i <= last; ++i) {
    const double xi = x[i - 1];
    double& fi = f[i - 1];
    double Se = 0.0;
    if (i <= NRET) {
      fi = water_content(c, effective_saturation(md, xi));
      continue;
    }
    // For METHOD 3 and 4 x is a head; for the others it is a water content.
    if (METHOD == 3 || METHOD == 4) {
      Se = effective_saturation(md, xi);
    } else if (METHOD == 1 || METHOD == 2 || METHOD == 5 || METHOD == 6) {
      Se = saturation_from_water_content(c, xi);
    } else {
      continue;  // no such kind of K/D data: nothing to write
    }

    double LOGK = 0.0;
    double LOGD = 0.0;
    double K = 0.0;
    double D = 0.0;
    if (Se <= kSeDry) {
      LOGK = -kLogLimit;
      LOGD = -kLogLimit;
      K = kDry;
      D = kDry;
    } else if (Se >= kSeWet) {
      // This branch bypasses limit(), so the saturated LOGK is not held to the floor of -30.
      LOGK = md.LKS;
      K = c.ks;
      LOGD = kLogLimit;
      D = kWet;
    } else {
      const double LSE = std::log10(Se);
      const double logk_a = LOGK_a(md, LSE);
      // LOGD only where METHOD reports a diffusivity.
      const bool want_logd = METHOD == 5 || METHOD == 6;
      LogKD v;
      // The kernel is skipped when LOGK_a is already below the floor or the saturation is very
      // small: with m = 0.2 that is LSE below -3, or Se below 0.001.
      if (logk_a < -kLogLimit || LSE < -15.0 * c.m) {
        v = {logk_a, want_logd ? LOGD_a(md, LSE, logk_a) : 0.0};
      } else {
        v = conductivity_kernel(md, Se, LSE, PoreForm::kObservation, 0.0,
                                want_logd);
      }
      v = limit(v);
      LOGK = v.LOGK;
      LOGD = v.LOGD;
      // Only the power that METHOD reports is formed.
      if (METHOD == 1 || METHOD == 3) K = finite_power_of_ten(LOGK);
      // limit() holds LOGD within 30 of zero, so this power cannot overflow; LOGK has no such
      // ceiling.
      if (METHOD == 5) D = std::pow(10.0, LOGD);
    }
    switch (METHOD) {
      case 1:
      case 3:
        fi = K;
        break;
      case 2:
      case 4:
        fi = LOGK;
        break;
      case 5:
        fi = D;
        break;
      // Only METHOD 6 arrives here, as unknown values left the loop body earlier.
      default:
        fi = LOGD;
        break;
    }
  }
}

EvalStatus EVALOBS(ParameterVector& b, std::span<double> f,
                   std::span<const double> x, int NRET, int NOBS, int MTYPE,
                   int METHOD, const std::array<int, 7>& INDEX) {
  assert(f.size() >= static_cast<size_t>(NOBS));
  assert(x.size() >= static_cast<size_t>(NOBS));
  EvalPlan plan;
  const EvalStatus s =
      plan_evaluation(b, NRET, NOBS, MTYPE, METHOD, INDEX, plan);
  if (s != EvalStatus::kOk) return s;
  evaluate_range(plan, f, x, 0, NOBS);
  return EvalStatus::kOk;
}

}  // namespace models
