// The model values of every kind of observation, bit for bit as EVALOBS
// gave them before its evaluation was split into a plan and a range and
// stopped forming the values METHOD does not report: the earlier EVALOBS
// is kept below, unchanged, as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "models/evalobs.h"
#include "models/hydraulic.h"

namespace models {
namespace reference {
namespace {

// Not the driver's 1.05 and 2.05 for the initial values: the two bounds
// differ on purpose.
constexpr double kNMinMualem = 1.005;   // MTYPE 1, 3
// At this bound MTYPE 4 still gets a positive m: 1 - 2/2.005 is about 0.0025.
constexpr double kNMinBurdine = 2.005;  // MTYPE 2, 4
// At or beyond these two ends of Se fixed values are used, so log10(Se) and the kernel only see
// what lies strictly between them.
constexpr double kSeDry = 1e-10;
constexpr double kSeWet = 0.999999;
constexpr double kLogLimit = 30.0;
constexpr double kDry = 1e-30;
constexpr double kWet = 1e30;

// The largest double stands for a K that overflows.
double finite_power_of_ten(double x) {
  // LOGK has no upper limit of 30, so its power can overflow: pow(10, 400) is infinite and becomes
  // about 1.8e308.
  const double v = std::pow(10.0, x);
  return std::isfinite(v) ? v : std::numeric_limits<double>::max();
}

// The limits of the observation values: LOGK >= -30, -30 <= LOGD <= 30. A
// value the kernel could not form (NaN) counts as no conductivity.
LogKD limit(LogKD v) {
  // The negated comparison also holds for NaN; LOGK < -30 would let a NaN through.
  if (!(v.LOGK >= -kLogLimit)) v.LOGK = -kLogLimit;
  if (v.LOGK > std::numeric_limits<double>::max()) {
    v.LOGK = std::numeric_limits<double>::max();
  }
  if (!(v.LOGD >= -kLogLimit)) v.LOGD = -kLogLimit;
  v.LOGD = std::min(kLogLimit, v.LOGD);
  return v;
}

}  // namespace

// Unpacks and bounds the coefficients in b, checks them, then fills f. The first NRET entries of x
// are heads for water contents, the rest K/D data of the kind METHOD names. On a failure status f
// is untouched, but b already holds the unpacked and bounded values.
EvalStatus reference_EVALOBS(ParameterVector& b, std::span<double> f,
                   std::span<const double> x, int NRET, int NOBS, int MTYPE,
                   int METHOD, const std::array<int, 7>& INDEX) {
  assert(0 <= NRET && NRET <= NOBS);
  assert(f.size() >= static_cast<size_t>(NOBS));
  assert(x.size() >= static_cast<size_t>(NOBS));
  constexpr int kN = slot_of(4);
  constexpr int kM = slot_of(5);

  // Free values lie packed at the front of b in coefficient order. With INDEX {0,1,1,0,0,0,1},
  // b[0] goes to coefficient 2, b[1] to 3 and b[2] to 7.
  int J = 0;
  for (int k = 1; k <= kCoefficients; ++k) {
    if (INDEX[k - 1] != 0) {
      J = J + 1;
      b[slot_of(k)] = b[J - 1];
    }
  }

  // n is bounded before m is derived from it. For MTYPE 3, n = 0.9 becomes 1.005 and m about
  // 0.005; from the unbounded n, m would be negative.
  if (MTYPE == 1 || MTYPE == 3) b[kN] = std::max(kNMinMualem, b[kN]);
  if (MTYPE == 3) b[kM] = 1.0 - 1.0 / b[kN];
  if (MTYPE == 2 || MTYPE == 4) b[kN] = std::max(kNMinBurdine, b[kN]);
  if (MTYPE == 4) b[kM] = 1.0 - 2.0 / b[kN];
  // The bounded n also goes back to its packed slot, so both copies agree. The flags up to n's own
  // add up to its position: {0,1,1,1} gives 3, hence b[2].
  if (INDEX[3] == 1) {
    const int free_slot = INDEX[0] + INDEX[1] + INDEX[2] + INDEX[3];
    if (free_slot >= 1 && free_slot <= kCoefficients) {
      b[free_slot - 1] = b[kN];
    }
  }

  const Coefficients c = coefficients_of(b);
  Model md = start_model(c, MTYPE);
  const bool kd = NRET != NOBS;
  // This comes before check_domain, so with K/D data a too small n is reported even where wcs does
  // not exceed wcr either.
  if (kd && md.n_too_small()) return EvalStatus::kNTooSmall;
  if (const EvalStatus s = check_domain(c, MTYPE, kd); s != EvalStatus::kOk) {
    return s;
  }
  if (kd) derive_kd(md);

  for (int i = 1; i <= NOBS; ++i) {
    const double xi = x[i - 1];
    double& fi = f[i - 1];
    double Se = 0.0;
    // For METHOD 3 and 4 the K/D points are heads as well; the water content stored here is
    // overwritten by the switch below.
    if (METHOD == 3 || METHOD == 4 || i <= NRET) {
      Se = effective_saturation(md, xi);
      fi = water_content(c, Se);
      if (i <= NRET) continue;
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
      // K is Ks itself, not 10^LKS, which could differ in the last bits.
      LOGK = md.LKS;
      K = c.ks;
      LOGD = kLogLimit;
      D = kWet;
    } else {
      const double LSE = std::log10(Se);
      const double logk_a = LOGK_a(md, LSE);
      LogKD v;
      // The power law serves where LOGK_a is already below -30 or Se is below 10^(-15m); for m =
      // 0.1 that is LSE < -1.5.
      if (logk_a < -kLogLimit || LSE < -15.0 * c.m) {
        v = {logk_a, LOGD_a(md, LSE, logk_a)};
      } else {
        v = conductivity_kernel(md, Se, LSE, PoreForm::kObservation, 0.0);
      }
      // The limit must precede the powers: it turns a NaN into -30, which finite_power_of_ten
      // would otherwise turn into the largest double.
      v = limit(v);
      LOGK = v.LOGK;
      LOGD = v.LOGD;
      // Only the power that METHOD reports is formed.
      if (METHOD == 1 || METHOD == 3) K = finite_power_of_ten(LOGK);
      // LOGD is at most 30 here, so this power cannot overflow and needs no finite check.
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
      default:
        fi = LOGD;
        break;
    }
  }
  return EvalStatus::kOk;
}

}  // namespace reference

namespace {

// A fixed-seed generator, so the sweep is the same on every run.
class Sweep {
 public:
  double uniform(double lo, double hi) {
    // Unsigned arithmetic wraps by definition, and the top 53 bits fit a double exactly, so u lies
    // in [0, 1). Each draw advances the state: one more draw anywhere changes all later data.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = double(state_ >> 11) / double(1ULL << 53);
    return lo + (hi - lo) * u;
  }
  double log_uniform(double lo, double hi) {
    return std::pow(10.0, uniform(std::log10(lo), std::log10(hi)));
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs of the same bits.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(EvalobsSweep, EveryValueAsTheEarlierEvaluationGaveIt) {
  constexpr int kNobs = 64;
  constexpr int kSets = 1500;  // per MTYPE and METHOD
  Sweep rnd;
  long compared = 0;
  long evaluated = 0;
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    for (int METHOD = 1; METHOD <= 6; ++METHOD) {
      for (int set = 0; set < kSets; ++set) {
        SCOPED_TRACE(::testing::Message() << "MTYPE " << MTYPE << " METHOD "
                                          << METHOD << " set " << set);
        ParameterVector b{};
        // The remainders plant special values at different intervals: equal water contents, zero
        // alpha and negative Ks provoke domain failures, whose statuses must agree too. Set 0
        // meets all of them at once.
        const double wcr = set % 17 == 0 ? 0.0 : rnd.uniform(-0.05, 0.3);
        const double wcs = set % 29 == 0 ? wcr : rnd.uniform(0.25, 0.7);
        b[slot_of(1)] = wcr;
        b[slot_of(2)] = wcs;
        b[slot_of(3)] = set % 31 == 0 ? 0.0 : rnd.log_uniform(1e-5, 50.0);
        // The lower end 0.9 lies below both bounds on n, so raising n is exercised.
        b[slot_of(4)] = MTYPE >= 5 ? rnd.log_uniform(0.01, 8.0)
                                   : rnd.uniform(0.9, 9.0);
        b[slot_of(5)] = rnd.uniform(0.01, 3.0);
        b[slot_of(6)] = set % 13 == 0 ? rnd.uniform(-40.0, 40.0)
                                      : rnd.uniform(-6.0, 6.0);
        b[slot_of(7)] = set % 37 == 0 ? -1.0 : rnd.log_uniform(1e-6, 1e6);
        // Some free coefficients, packed as the iteration packs them.
        std::array<int, 7> INDEX{};
        int J = 0;
        for (int k = 1; k <= 7; ++k) {
          INDEX[size_t(k - 1)] = rnd.uniform(0, 1) < 0.5 ? 1 : 0;
          if (INDEX[size_t(k - 1)] != 0) b[size_t(J++)] = b[slot_of(k)];
        }
        // Every eleventh set has retention data only, which skips the K/D checks; the others keep
        // at least one K/D observation.
        const int NRET = set % 11 == 0 ? kNobs : int(rnd.uniform(0, kNobs));
        std::vector<double> x(kNobs);
        for (int i = 0; i < kNobs; ++i) {
          const bool head = i < NRET || METHOD == 3 || METHOD == 4;
          if (head) {
            x[size_t(i)] = i % 9 == 0 ? 0.0 : rnd.log_uniform(1e-6, 1e8);
          } else {
            // The margin of 0.1 on both sides reaches the fixed dry and wet values.
            x[size_t(i)] = rnd.uniform(wcr - 0.1, wcs + 0.1);
          }
        }
        ParameterVector b_old = b, b_new = b;
        // The same filler in both vectors shows any entry that only one evaluation writes, also
        // after a failure.
        std::vector<double> f_old(kNobs, -7.0), f_new(kNobs, -7.0);
        const EvalStatus s_old = reference::reference_EVALOBS(
            b_old, f_old, x, NRET, kNobs, MTYPE, METHOD, INDEX);
        const EvalStatus s_new =
            EVALOBS(b_new, f_new, x, NRET, kNobs, MTYPE, METHOD, INDEX);
        ASSERT_EQ(s_new, s_old);
        if (s_new == EvalStatus::kOk) ++evaluated;
        for (size_t k = 0; k < b.size(); ++k) {
          ASSERT_TRUE(same_bits(b_new[k], b_old[k])) << "slot " << k;
        }
        for (int i = 0; i < kNobs; ++i) {
          ASSERT_TRUE(same_bits(f_new[size_t(i)], f_old[size_t(i)]))
              << "observation " << i << ": " << f_new[size_t(i)] << " vs "
              << f_old[size_t(i)];
        }
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 6L * 6 * kSets);
  // Most sets lie inside the domain, so most compare real values.
  EXPECT_GT(evaluated, compared / 2) << evaluated << " of " << compared;
}

// The parts of a split evaluation give the values of the whole.
TEST(EvalobsSweep, RangesEqualTheWholeEvaluation) {
  constexpr int kNobs = 1000;
  Sweep rnd;
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    for (int METHOD = 1; METHOD <= 6; ++METHOD) {
      SCOPED_TRACE(::testing::Message() << "MTYPE " << MTYPE << " METHOD "
                                        << METHOD);
      ParameterVector b{};
      const double c[7] = {0.05, 0.45, 0.02, MTYPE >= 5 ? 0.6 : 2.1,
                           0.4,  0.5,  12.0};
      for (int k = 1; k <= 7; ++k) b[slot_of(k)] = c[k - 1];
      const std::array<int, 7> INDEX{};
      std::vector<double> x(kNobs);
      for (int i = 0; i < kNobs; ++i) {
        // The 400 here must equal the NRET passed below, since it decides which entries are heads.
        x[size_t(i)] = i < 400 || METHOD == 3 || METHOD == 4
                           ? rnd.log_uniform(1e-3, 1e6)
                           : rnd.uniform(0.05, 0.45);
      }
      ParameterVector b_whole = b;
      std::vector<double> whole(kNobs), parts(kNobs);
      ASSERT_EQ(EVALOBS(b_whole, whole, x, 400, kNobs, MTYPE, METHOD, INDEX),
                EvalStatus::kOk);
      EvalPlan plan;
      ParameterVector b_parts = b;
      ASSERT_EQ(plan_evaluation(b_parts, 400, kNobs, MTYPE, METHOD, INDEX,
                                plan),
                EvalStatus::kOk);
      // Ranges are half-open and come out of order, some overlapping: 500 to 750, 0 to 250, 999 to
      // 1000, 123 to 373 and 777 to 1000. One plan serves them all.
      for (int first : {500, 0, 999, 123, 777}) {
        const int last = std::min(kNobs, first + 250);
        evaluate_range(plan, parts, x, first, last);
      }
      // These two close the gaps left at 373 to 500 and 750 to 777; the first also crosses from
      // retention to K/D data at 400.
      evaluate_range(plan, parts, x, 250, 500);
      evaluate_range(plan, parts, x, 750, 777);
      for (int i = 0; i < kNobs; ++i) {
        ASSERT_TRUE(same_bits(parts[size_t(i)], whole[size_t(i)])) << i;
      }
    }
  }
}

}  // namespace
}  // namespace models
