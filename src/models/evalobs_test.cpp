/*
 * Checks EVALOBS against values worked out by hand or formed from the model functions it builds
 * on. Most tests turn a coefficient set into a parameter vector, pass it through a helper that
 * prefills the results with a marker, and then inspect the returned vector, values and status. The
 * marker shows which entries an evaluation left alone, above all after a failure. The cases go
 * from unpacking and bounding coefficients, through the dry, wet and interior branches, to the
 * order of domain failures and a grid of extreme coefficients. One test calls the domain check
 * directly, for a state the bounds on n would otherwise prevent.
 */
#include "models/evalobs.h"

#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"

namespace models {
namespace {

constexpr double kUntouched = -777.0;
constexpr double kNaN() { return std::numeric_limits<double>::quiet_NaN(); }

// Only the seven coefficient slots get values. A test that frees coefficients through INDEX must
// fill the packed slots at the front itself, or the marker is unpacked as a coefficient.
ParameterVector vector_of(const Coefficients& c) {
  ParameterVector b{};
  b.fill(kUntouched);
  const double v[7] = {c.wcr, c.wcs, c.alpha, c.n, c.m, c.l, c.ks};
  for (int k = 1; k <= 7; ++k) b[slot_of(k)] = v[k - 1];
  return b;
}

constexpr std::array<int, 7> kAllFixed{};
// m = 1 - 1/1.6 = 0.375 already obeys the MTYPE 3 restriction, so that type leaves it unchanged.
const Coefficients kLoam{0.05, 0.45, 0.02, 1.6, 1 - 1 / 1.6, 0.5, 25.0};

struct Evaluation {
  ParameterVector b;
  std::vector<double> f;
  EvalStatus status;
};

// b is taken by value, so the caller's vector keeps its state and the changed copy comes back in
// the result. NOBS is the length of x; NRET equal to it means retention data only.
Evaluation run(ParameterVector b, const std::vector<double>& x, int NRET,
               int MTYPE, int METHOD,
               const std::array<int, 7>& INDEX = kAllFixed) {
  std::vector<double> f(x.size(), kUntouched);
  const EvalStatus s =
      EVALOBS(b, f, x, NRET, static_cast<int>(x.size()), MTYPE, METHOD, INDEX);
  return {b, f, s};
}

TEST(Evalobs, UnpacksTheFreeSlotsInCoefficientOrder) {
  ParameterVector b = vector_of(kLoam);
  const std::array<int, 7> INDEX{0, 1, 1, 0, 0, 0, 1};
  b[0] = 0.41;   // WCS
  b[1] = 0.035;  // Alpha
  b[2] = 7.5;    // Ks
  // MTYPE 5 has no bound on n, so the fixed 1.6 must come back exactly.
  const Evaluation r = run(b, {100.0}, 1, 5, 1, INDEX);
  ASSERT_EQ(r.status, EvalStatus::kOk);
  EXPECT_EQ(r.b[slot_of(1)], 0.05);
  EXPECT_EQ(r.b[slot_of(2)], 0.41);
  EXPECT_EQ(r.b[slot_of(3)], 0.035);
  EXPECT_EQ(r.b[slot_of(4)], 1.6);
  EXPECT_EQ(r.b[slot_of(7)], 7.5);
  // Three flags are set, so only b[0] to b[2] are packed values and the fourth entry must keep its
  // marker.
  EXPECT_EQ(r.b[3], kUntouched);
}

TEST(Evalobs, RetentionOnlyMakesNoQTest) {
  Coefficients c = kLoam;
  // Just above the bound 2.005, so n is not raised and the model built from c below has the same n
  // as the evaluation.
  c.n = 2.006;
  c.m = 0.4;
  c.ks = 0.0;  // not tested without K/D observations either
  const std::vector<double> h = {0.0, 10.0, 100.0, 1e4};
  const Evaluation r = run(vector_of(c), h, 4, 2, 2);
  ASSERT_EQ(r.status, EvalStatus::kOk);
  const Model md = start_model(c, 2);
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(r.f[i], water_content(c, effective_saturation(md, h[i]))) << i;
  }
  // At head 0 the soil is saturated, and the water content is exactly wcs.
  EXPECT_EQ(r.f[0], 0.45);
}

TEST(Evalobs, TrialNBelowTheBurdineBoundIsRaisedThenTooSmall) {
  ParameterVector b = vector_of(kLoam);
  b[slot_of(5)] = 0.4;
  const std::array<int, 7> INDEX{0, 1, 1, 1, 1, 0, 0};
  b[0] = 0.45;
  b[1] = 0.02;
  b[2] = 2.003;  // n's free slot: 0 + 1 + 1 + 1
  b[3] = 0.4;
  // The second observation is K/D data, which brings in the test on n. It fails even at the raised
  // 2.005; the raised value must still stand in both places in b.
  const Evaluation r = run(b, {100.0, 0.3}, 1, 2, 1, INDEX);
  EXPECT_EQ(r.status, EvalStatus::kNTooSmall);
  EXPECT_EQ(r.b[slot_of(4)], 2.005);
  EXPECT_EQ(r.b[2], 2.005);
  EXPECT_EQ(r.f, (std::vector<double>{kUntouched, kUntouched}));
}

TEST(Evalobs, RestrictionsOnNAndM) {
  struct Case {
    // The source line of the row, shown by SCOPED_TRACE to identify a failing case.
    int line;
    int MTYPE;
    double n, m, want_n, want_m;
  };
  const Case kCases[] = {
      {__LINE__, 1, 0.9, 0.3, 1.005, 0.3},
      {__LINE__, 3, 0.9, 0.3, 1.005, 1 - 1 / 1.005},  // m about 0.004975
      {__LINE__, 3, 1.6, 0.3, 1.6, 1 - 1 / 1.6},
      {__LINE__, 2, 1.5, 0.3, 2.005, 0.3},
      {__LINE__, 4, 1.5, 0.3, 2.005, 1 - 2 / 2.005},
      {__LINE__, 4, 3.0, 0.3, 3.0, 1 - 2 / 3.0},
      {__LINE__, 5, 0.3, 1.0, 0.3, 1.0},  // no bound for Brooks & Corey
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Coefficients co = kLoam;
    co.n = c.n;
    co.m = c.m;
    // The single observation is a retention point, so n raised to 2.005 is not rejected as too
    // small and the restricted values can be read from b.
    const Evaluation r = run(vector_of(co), {50.0}, 1, c.MTYPE, 1);
    EXPECT_EQ(r.status, EvalStatus::kOk);
    EXPECT_EQ(r.b[slot_of(4)], c.want_n);
    EXPECT_EQ(r.b[slot_of(5)], c.want_m);
  }
}

TEST(Evalobs, FixedValuesAtTheEndsOfTheSaturationRange) {
  struct Case {
    int line;
    int METHOD;
    double x, want;
  };
  // The comparison below is exact, so this has to be the same double the model keeps as LKS.
  const double lks = std::log10(25.0);
  const Case kCases[] = {
      {__LINE__, 1, 0.05, 1e-30},  {__LINE__, 2, 0.05, -30.0},
      {__LINE__, 5, 0.05, 1e-30},  {__LINE__, 6, 0.05, -30.0},
      {__LINE__, 1, 0.0, 1e-30},   {__LINE__, 1, 0.45, 25.0},
      {__LINE__, 2, 0.45, lks},    {__LINE__, 5, 0.45, 1e30},
      {__LINE__, 6, 0.45, 30.0},   {__LINE__, 6, 0.9, 30.0},
      {__LINE__, 3, 0.0, 25.0},    {__LINE__, 4, -20.0, lks},
      {__LINE__, 3, 1e300, 1e-30}, {__LINE__, 4, 1e300, -30.0},
  };
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    Coefficients c = kLoam;
    c.n = MTYPE <= 4 ? 2.5 : 0.5;
    // The m for MTYPE 3 and 4 follows their restrictions with n = 2.5: 0.6 and 0.2.
    c.m = MTYPE == 3 ? 1 - 1 / 2.5 : MTYPE == 4 ? 0.2 : MTYPE <= 2 ? 0.5 : 1;
    for (const Case& k : kCases) {
      SCOPED_TRACE(testing::Message()
                   << "MTYPE " << MTYPE << " line " << k.line);
      // The leading head of 10 fills the one retention place, so the case's x is the K/D
      // observation. It is a head for METHOD 3 and 4, where -20 counts as saturated, and otherwise
      // a water content, where 0.0 and 0.9 lie outside the range 0.05 to 0.45.
      const Evaluation r = run(vector_of(c), {10.0, k.x}, 1, MTYPE, k.METHOD);
      ASSERT_EQ(r.status, EvalStatus::kOk);
      EXPECT_EQ(r.f[1], k.want);
    }
  }
}

TEST(Evalobs, HeadMethodsReplaceTheWaterContent) {
  const Evaluation r3 = run(vector_of(kLoam), {10.0, 80.0}, 1, 3, 3);
  const Evaluation r4 = run(vector_of(kLoam), {10.0, 80.0}, 1, 3, 4);
  ASSERT_EQ(r3.status, EvalStatus::kOk);
  EXPECT_LT(r3.f[1], 25.0);
  EXPECT_GT(r3.f[1], 1e-30);
  // Only nearly equal, as one side went through a power and back through a logarithm.
  EXPECT_DOUBLE_EQ(std::log10(r3.f[1]), r4.f[1]);
  EXPECT_EQ(r3.f[0], r4.f[0]);  // retention values do not depend on METHOD
}

TEST(Evalobs, DryPointsTakeThePowerLawWithoutLeadingCoefficient) {
  // MTYPE 3, n = 2: SLOPE = 2 + 2/1 + 0.5 = 4.5, LKS = 0. LOGK_a = -40 at
  // LSE = -40/4.5: the power-law value, then the limit -30.
  const Coefficients c{0.0, 0.5, 0.1, 2.0, 0.5, 0.5, 1.0};
  // Se is about 1.3e-9, still above the 1e-10 of the fixed dry values, so the -30 comes from
  // limiting the power law's -40.
  const double wc = 0.5 * std::pow(10.0, -40.0 / 4.5);
  const Evaluation r = run(vector_of(c), {1.0, wc, wc}, 1, 3, 2);
  EXPECT_EQ(r.f[1], -30.0);
  // MTYPE 1 below Se = 10^(-15m): LOGK_a, no C0 (it is far from 0 here).
  const Coefficients g{0.0, 0.5, 0.1, 2.0, 0.1, 0.5, 100.0};
  Model md = start_model(g, 1);
  derive_kd(md);
  // Makes the check below meaningful: had C0 been added, the result would be off by over 0.3
  // against a tolerance of 1e-12.
  ASSERT_GT(std::abs(md.C0), 0.3);
  const double wg = 0.5 * 0.01;  // LSE = -2 < -1.5
  const Evaluation rg = run(vector_of(g), {1.0, wg}, 1, 1, 2);
  // The slope is 2 + 2/(0.1 * 2) + 0.5 = 12.5, so LOGK = -2 * 12.5 + log10(100) = -23, which the
  // limit of -30 leaves alone.
  EXPECT_NEAR(rg.f[1], -2.0 * (2 + 2 / 0.2 + 0.5) + 2.0, 1e-12);
  const double LSE = std::log10(saturation_from_water_content(g, wg));
  EXPECT_EQ(rg.f[1], LOGK_a(md, LSE));
}

TEST(Evalobs, InteriorPointsUseTheKernel) {
  const Coefficients c = kLoam;
  Model md = start_model(c, 3);
  derive_kd(md);
  // Se = (0.3 - 0.05)/0.4 = 0.625, so LSE is about -0.2, far above -15m = -5.6, and the kernel is
  // used rather than the power law.
  const double wc = 0.3;
  const double Se = saturation_from_water_content(c, wc);
  const LogKD v =
      conductivity_kernel(md, Se, std::log10(Se), PoreForm::kObservation, 0.0);
  const Evaluation r2 = run(vector_of(c), {1.0, wc}, 1, 3, 2);
  const Evaluation r5 = run(vector_of(c), {1.0, wc}, 1, 3, 5);
  const Evaluation r6 = run(vector_of(c), {1.0, wc}, 1, 3, 6);
  EXPECT_EQ(r2.f[1], v.LOGK);
  EXPECT_EQ(r5.f[1], std::pow(10.0, v.LOGD));
  EXPECT_EQ(r6.f[1], v.LOGD);
}

TEST(Evalobs, DomainFailuresInOrder) {
  struct Case {
    int line;
    int MTYPE;
    int NRET;  // of 2 observations
    Coefficients c;
    EvalStatus want;
  };
  using S = EvalStatus;
  // Several rows break more than one rule, and the first test to fail decides the status. With K/D
  // data n too small comes first; then wcs, alpha, n and m, and last Ks, again only with K/D data.
  // The two rows with n = 2.003 differ only in NRET and so in their status. A NaN for Ks counts as
  // not positive.
  const Case kCases[] = {
      {__LINE__, 5, 1, {0.3, 0.3, 0.02, 1.5, 1, 0.5, 1}, S::kWcsNotAboveWcr},
      {__LINE__, 5, 1, {0.4, 0.3, -1, -1, -1, 0.5, -1}, S::kWcsNotAboveWcr},
      {__LINE__, 5, 1, {0.1, 0.3, 0.0, -1, -1, 0.5, -1}, S::kAlphaNotPositive},
      {__LINE__, 6, 2, {0.1, 0.3, 0.1, 0.0, -1, 0.5, -1}, S::kNNotPositive},
      {__LINE__, 1, 1, {0.1, 0.3, 0.1, 2.0, 0.0, 0.5, -1}, S::kMNotPositive},
      {__LINE__, 2, 2, {0.1, 0.3, 0.1, 3.0, -0.5, 0.5, 1}, S::kMNotPositive},
      {__LINE__, 3, 1, {0.1, 0.3, 0.1, 2.0, 0.5, 0.5, 0.0}, S::kKsNotPositive},
      {__LINE__, 3, 2, {0.1, 0.3, 0.1, 2.0, 0.5, 0.5, 0.0}, S::kOk},
      {__LINE__, 2, 1, {0.4, 0.3, 0.1, 2.003, 0.5, 0.5, 1}, S::kNTooSmall},
      {__LINE__, 2, 2, {0.4, 0.3, 0.1, 2.003, 0.5, 0.5, 1}, S::kWcsNotAboveWcr},
      {__LINE__,
       1,
       1,
       {0.1, 0.3, 0.1, 2.0, 0.5, 0.5, kNaN()},
       S::kKsNotPositive},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    const Evaluation r = run(vector_of(k.c), {100.0, 0.2}, k.NRET, k.MTYPE, 1);
    EXPECT_EQ(r.status, k.want);
    if (k.want != S::kOk) {
      EXPECT_EQ(r.f, (std::vector<double>{kUntouched, kUntouched}));
    }
  }
}

TEST(CheckDomain, GammaArgumentsOnlyWithKdData) {
  // q = 1 - 1/0.8 < 0: reachable only where no n bound came first.
  const Coefficients c{0.1, 0.3, 0.1, 0.8, 0.5, 0.5, 1};
  // EVALOBS would raise n = 0.8 to 1.005 for MTYPE 1 before this check, so check_domain is called
  // directly.
  EXPECT_EQ(check_domain(c, 1, true), EvalStatus::kGammaArgNotPositive);
  EXPECT_EQ(check_domain(c, 1, false), EvalStatus::kOk);
  EXPECT_EQ(check_domain(c, 3, true), EvalStatus::kOk);
  EXPECT_EQ(check_domain(c, 5, true), EvalStatus::kOk);
}

// Whatever admissible-looking coefficients the iteration tries, the model
// values stay finite.
TEST(Evalobs, ValuesStayFiniteAtExtremeCoefficients) {
  const std::vector<double> heads = {-5.0, 0.0, 1e-30, 1e-3, 1.0,
                                     37.0, 1e4, 1e8,   1e12};
  // Values outside both ends and close to them. 0.0500001 gives Se = 2.5e-7, an interior point,
  // while 0.4499999 gives 0.99999975, already above the 0.999999 of the fixed wet values.
  const std::vector<double> contents = {-1.0, 0.05,      0.0500001, 0.1,
                                        0.3,  0.4499999, 0.45,      3.0};
  const double alphas[] = {1e-300, 1e-12, 0.02, 1e6, 1e300};
  const double ns[] = {1.005, 1.0051, 2.0081, 3.0, 40.0};
  const double ms[] = {1e-4, 0.3, 1.0, 60.0};
  const double ls[] = {-60.0, -3.0, 0.5, 60.0};
  const double kss[] = {1e-5, 9999.0};
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    for (int METHOD = 1; METHOD <= 6; ++METHOD) {
      const bool by_head = METHOD == 3 || METHOD == 4;
      std::vector<double> x = heads;
      // Both operands are const vectors of one type, so the conditional names the vector itself
      // without a copy, and begin and end belong to the same one.
      x.insert(x.end(), (by_head ? heads : contents).begin(),
               (by_head ? heads : contents).end());
      for (double alpha : alphas) {
        for (double n : ns) {
          for (double m : ms) {
            for (double l : ls) {
              for (double ks : kss) {
                // MTYPE 5 and 6 run with m = 1 whatever the grid says.
                const double mm = MTYPE >= 5 ? 1.0 : m;
                const Evaluation r =
                    run(vector_of({0.05, 0.45, alpha, n, mm, l, ks}), x,
                        static_cast<int>(heads.size()), MTYPE, METHOD);
                // Rejected sets are passed over, such as MTYPE 2 with n = 1.005, which is raised
                // to 2.005 and is then too small. Finite values are required only of accepted
                // sets.
                if (r.status != EvalStatus::kOk) continue;
                for (size_t i = 0; i < x.size(); ++i) {
                  ASSERT_TRUE(std::isfinite(r.f[i]))
                      << "MTYPE " << MTYPE << " METHOD " << METHOD << " alpha "
                      << alpha << " n " << n << " m " << mm << " l " << l
                      << " Ks " << ks << " x " << x[i];
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace models
