#include "analysis/start_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_test_support.h"
#include "analysis/multistart.h"

namespace analysis {
namespace {

using testing::kHeads;
using testing::model_values;
using testing::observations;
using testing::settings;
using testing::Truth;

// van Genuchten - Mualem, m = 1 - 1/n.
const Truth kVg{0.06, 0.42, 0.02, 1.8, 1.0 - 1.0 / 1.8, 0.5, 20.0};

std::vector<double> Thetas(const Truth& t, int MTYPE,
                           const std::vector<double>& heads) {
  return model_values(t, MTYPE, 1, true, heads);
}

Problem Retention(std::vector<Observation> data, int MTYPE = 3) {
  Problem p = settings(MTYPE, 4, 1, "1111001");
  p.retention = std::move(data);
  return p;
}

// What every start that was made must be: inside what the run accepts,
// and a run from it that is not abandoned.
void ExpectUsable(const Problem& p, const StartValues& s) {
  ASSERT_TRUE(s.ok()) << s.code << ": " << s.reason;
  const CoefficientValues& v = s.values;
  EXPECT_TRUE(std::isfinite(s.SSQ));
  for (int k = 1; k <= 7; ++k) {
    EXPECT_TRUE(std::isfinite(v[size_t(k - 1)])) << k;
    // A free coefficient at 0 abandons the run.
    if (s.free[size_t(k - 1)]) {
      EXPECT_NE(v[size_t(k - 1)], 0.0) << k;
    }
  }
  if (s.free[0]) {
    EXPECT_GE(v[0], kThetaRStart);
  }
  EXPECT_LT(v[0], v[1]);
  EXPECT_GT(v[2], 0.0);
  const double n_floor =
      p.MTYPE >= 5 ? 0.005 : (p.MTYPE == 2 || p.MTYPE == 4 ? 2.05 : 1.05);
  if (s.free[3]) {
    EXPECT_GE(v[3], n_floor);
  }
  if (s.free[5]) {
    EXPECT_GE(std::fabs(v[5]), 0.01);
  }
  const Analysis a = analyse(with_values(p, v));
  EXPECT_EQ(a.outcome, Outcome::kFitted) << a.abandon_line;
}

TEST(AutomaticStart, RetentionInTheShapesRawDataComeIn) {
  const std::vector<double> theta = Thetas(kVg, 3, kHeads);
  auto take = [&](std::vector<size_t> order) {
    std::vector<Observation> out;
    for (size_t i : order) out.push_back({kHeads[i], theta[i], 1.0});
    return out;
  };
  std::vector<Observation> sorted = take({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  std::vector<Observation> zero_heads = sorted;
  zero_heads.insert(zero_heads.begin(), {{0.0, 0.42, 1.0}, {0.0, 0.421, 1.0}});
  std::vector<Observation> negative_head = sorted;
  negative_head.push_back({-5.0, 0.42, 0.0});
  std::vector<Observation> repeated;
  for (const Observation& o : sorted) {
    repeated.push_back(o);
    repeated.push_back({o.x, o.y + 0.002, 1.0});
  }
  std::vector<Observation> bump = sorted;  // one water content rises
  bump[5].y = bump[3].y + 0.01;
  std::vector<Observation> flat = sorted;
  for (Observation& o : flat) o.y = 0.3;
  std::vector<Observation> rising = sorted;
  for (size_t i = 0; i < rising.size(); ++i) {
    rising[i].y = theta[rising.size() - 1 - i];
  }
  std::vector<Observation> one_head;
  for (double y : {0.30, 0.31, 0.29, 0.305}) one_head.push_back({100.0, y, 1.0});

  struct Case {
    int line;
    std::vector<Observation> data;
    std::string_view code;  // empty: a start is made
    double largest_ssq;     // of the fit from it
  };
  const Case kCases[] = {
      {__LINE__, sorted, "", 1e-12},
      {__LINE__, take({10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), "", 1e-12},
      {__LINE__, take({4, 9, 0, 7, 2, 10, 5, 1, 8, 3, 6}), "", 1e-12},
      {__LINE__, zero_heads, "", 2e-6},
      {__LINE__, negative_head, "", 1e-12},
      {__LINE__, repeated, "", 2.5e-5},
      {__LINE__, bump, "", 0.011},
      {__LINE__, take({2, 5, 8}), "", 1e-12},
      {__LINE__, take({3, 7}), "", 1e-12},
      {__LINE__, flat, kStartFlat, 0.0},
      {__LINE__, rising, kStartRising, 0.0},
      {__LINE__, one_head, kStartOneHead, 0.0},
      {__LINE__, take({4}), kStartOneHead, 0.0},
      {__LINE__, {}, kStartNoObservations, 0.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const Problem p = Retention(c.data);
    const StartValues s = automatic_start(p);
    EXPECT_EQ(s.code, c.code) << s.reason;
    if (!c.code.empty()) {
      EXPECT_FALSE(s.reason.empty());
      continue;
    }
    ExpectUsable(p, s);
    const Analysis a = analyse(with_values(p, s.values));
    EXPECT_LE(a.SSQ, c.largest_ssq);
    // The rules alone make a usable start too.
    ExpectUsable(p, automatic_start(p, {.refine = false}));
  }
}

// Every model type with every kind of fit, on the model's own values: the
// start is usable, and the multi-start from it finds the curve again.
class EveryKindOfFit : public ::testing::TestWithParam<int> {};

TEST_P(EveryKindOfFit, StartsAndFindsTheCurve) {
  const int MTYPE = GetParam();
  const bool burdine = MTYPE == 2 || MTYPE == 4;
  Truth t{0.06, 0.42, 0.02, MTYPE >= 5 ? 0.8 : (burdine ? 2.6 : 1.8),
          0.0,  0.5,  20.0};
  t[4] = MTYPE <= 2   ? 0.5
         : MTYPE == 3 ? 1.0 - 1.0 / t[3]
         : MTYPE == 4 ? 1.0 - 2.0 / t[3]
                      : 1.0;
  // K/D records away from saturation, where D is held at its limit.
  const std::vector<double> kd_heads{60, 100, 200, 500, 1000, 3000, 15000};
  struct Kind {
    int MFIT;
    int METHOD;
  };
  std::vector<Kind> kinds{{1, 1}};
  for (int MFIT : {0, 2}) {
    for (int METHOD = 1; METHOD <= 6; ++METHOD) kinds.push_back({MFIT, METHOD});
  }
  for (const Kind& kind : kinds) {
    SCOPED_TRACE("MFIT " + std::to_string(kind.MFIT) + " METHOD " +
                 std::to_string(kind.METHOD));
    const bool by_head = kind.METHOD == 3 || kind.METHOD == 4;
    const std::vector<double> kx =
        by_head ? kd_heads : Thetas(t, MTYPE, kd_heads);
    Problem p = settings(MTYPE, kind.METHOD, kind.MFIT,
                         MTYPE <= 2 ? "1111101" : "1111001");
    if (kind.MFIT != 2) p.retention = observations(kHeads, Thetas(t, MTYPE, kHeads));
    if (kind.MFIT != 1) {
      p.kd = observations(kx, model_values(t, MTYPE, kind.METHOD, false, kx));
    }
    const StartValues s = automatic_start(p);
    ExpectUsable(p, s);
    const MultiStart m = analyse_multistart(p);
    ASSERT_TRUE(m.best.has_value());
    EXPECT_EQ(m.best->outcome, Outcome::kFitted);
    EXPECT_LT(m.best->SSQ, 1e-7);
  }
}

INSTANTIATE_TEST_SUITE_P(Mtype, EveryKindOfFit, ::testing::Range(1, 7));

TEST(AutomaticStart, KeepsTheFixedCoefficients) {
  Problem p = Retention(observations(kHeads, Thetas(kVg, 3, kHeads)));
  p.coefficients[0] = {"WCR  ", 0.1, false};
  p.coefficients[2] = {"ALPHA", 0.05, false};
  p.coefficients[6] = {"CONDS", 123.0, false};
  const StartValues s = automatic_start(p);
  ASSERT_TRUE(s.ok()) << s.reason;
  EXPECT_EQ(s.values[0], 0.1);
  EXPECT_EQ(s.values[2], 0.05);
  EXPECT_EQ(s.values[6], 123.0);
  EXPECT_FALSE(s.free[0]);
  EXPECT_TRUE(s.free[1]);
  // The run's own adjustments: retention only fixes l and Ks, m follows n.
  EXPECT_FALSE(s.free[4]);
  EXPECT_FALSE(s.free[5]);
  EXPECT_EQ(s.values[4], 1.0 - 1.0 / s.values[3]);
}

// Where the data say theta_r = 0 the start is just above it, and the WCR
// rule then fixes it at 0.
TEST(AutomaticStart, ThetaRJustAboveZeroWhereTheDataPutItThere) {
  Truth t = kVg;
  t[0] = 0.0;
  const Problem p = Retention(observations(kHeads, Thetas(t, 3, kHeads)));
  const StartValues s = automatic_start(p);
  ASSERT_TRUE(s.ok()) << s.reason;
  EXPECT_EQ(s.values[0], kThetaRStart);
  const Analysis a = analyse(with_values(p, s.values));
  ASSERT_EQ(a.outcome, Outcome::kFitted);
  EXPECT_EQ(a.values[0], 0.0);
  EXPECT_LT(a.SSQ, 1e-12);
}

// log10 K is linear in log10 Ks and l given the shape: with the shape
// fixed at the curve's own, the estimate is the curve's Ks and l.
TEST(AutomaticStart, KsAndLAreTheConditionallyLinearEstimate) {
  struct Case {
    int line;
    int METHOD;
    double l;
    const char* free;
  };
  const Case kCases[] = {
      {__LINE__, 4, 0.5, "0000001"},  {__LINE__, 4, -2.0, "0000011"},
      {__LINE__, 4, 1.5, "0000011"},  {__LINE__, 3, 0.5, "0000001"},
      {__LINE__, 2, -1.0, "0000011"}, {__LINE__, 6, 2.0, "0000011"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Truth t = kVg;
    t[5] = c.l;
    const bool by_head = c.METHOD == 3 || c.METHOD == 4;
    const std::vector<double> kx =
        by_head ? std::vector<double>{30, 100, 300, 1000, 3000}
                : Thetas(t, 3, {30, 100, 300, 1000, 3000});
    Problem p = settings(3, c.METHOD, 0, c.free);
    for (int k = 0; k < 5; ++k) p.coefficients[size_t(k)].value = t[size_t(k)];
    p.retention = observations(kHeads, Thetas(t, 3, kHeads));
    p.kd = observations(kx, model_values(t, 3, c.METHOD, false, kx));
    const StartValues s = automatic_start(p);
    ASSERT_TRUE(s.ok()) << s.reason;
    EXPECT_NEAR(s.values[6], t[6], 1e-9 * t[6]);
    if (s.free[5]) {
      EXPECT_NEAR(s.values[5], c.l, 1e-9);
    }
    EXPECT_LT(s.SSQ, 1e-20);
  }
}

// A free l starts on the side of 0 the data point to: the iteration never
// changes its sign.
TEST(AutomaticStart, LOnTheSideTheDataPointTo) {
  for (double l : {-3.0, -0.4, 0.7, 2.5}) {
    SCOPED_TRACE(l);
    Truth t = kVg;
    t[5] = l;
    Problem p = settings(3, 4, 0, "1111011");
    p.retention = observations(kHeads, Thetas(t, 3, kHeads));
    const std::vector<double> kh{10, 30, 100, 300, 1000, 3000};
    p.kd = observations(kh, model_values(t, 3, 4, false, kh));
    const StartValues s = automatic_start(p);
    ASSERT_TRUE(s.ok()) << s.reason;
    EXPECT_EQ(std::signbit(s.values[5]), std::signbit(l));
  }
}

TEST(AutomaticStart, SaysWhyNoStartExists) {
  const std::vector<Observation> good =
      observations(kHeads, Thetas(kVg, 3, kHeads));
  const std::vector<double> kh{10, 100, 1000};
  struct Case {
    int line;
    Problem problem;
    std::string_view code;
    std::string reason;  // empty: any
  };
  Problem nan = Retention(good);
  nan.retention[3].y = std::numeric_limits<double>::quiet_NaN();
  Problem no_log = settings(3, 4, 0, "1111001");
  no_log.retention = good;
  no_log.kd = observations(kh, {1.0, 0.0, 0.01});
  // K/D alone, the retention rows present but not fitted: still the K/D row.
  Problem no_log_kd_only = no_log;
  no_log_kd_only.MFIT = 2;
  Problem kd_point = settings(3, 4, 2, "0011001");
  kd_point.kd = observations({100, 100}, {0.5, 0.6});
  Problem kd_flat = settings(3, 4, 2, "0011001");
  kd_flat.kd = observations(kh, {0.5, 0.5, 0.5});
  Problem wcs_below = Retention(good);
  wcs_below.coefficients[0] = {"WCR  ", 0.3, false};
  wcs_below.coefficients[1] = {"WCS  ", 0.2, false};
  const Case kCases[] = {
      {__LINE__, Retention({}), kStartNoObservations,
       "There are no observations to fit."},
      {__LINE__, nan, kStartNotFinite,
       "Retention observation 4 holds a value that is not a finite number."},
      {__LINE__, no_log, kStartPreparation,
       "K/D observation 2 has the value 0, which a fit on the logarithm "
       "cannot take."},
      {__LINE__, no_log_kd_only, kStartPreparation,
       "K/D observation 2 has the value 0, which a fit on the logarithm "
       "cannot take."},
      {__LINE__, kd_point, kStartKdOnePoint, ""},
      {__LINE__, kd_flat, kStartKdFlat, ""},
      {__LINE__, wcs_below, kStartOutsideDomain,
       "theta_s is not above theta_r, which the model needs."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const StartValues s = automatic_start(c.problem);
    EXPECT_EQ(s.code, c.code);
    if (!c.reason.empty()) {
      EXPECT_EQ(s.reason, c.reason);
    }
    EXPECT_FALSE(s.reason.empty());
  }
}

// The problem's values stand where nothing is fitted.
TEST(AutomaticStart, ForwardProblemAndMaxitZeroKeepTheValues) {
  for (int MFIT : {3, 1}) {
    Problem p = Retention(observations(kHeads, Thetas(kVg, 3, kHeads)));
    p.MFIT = MFIT;
    if (MFIT == 1) p.MAXIT = 0;
    const StartValues s = automatic_start(p);
    ASSERT_TRUE(s.ok());
    for (int k = 0; k < 7; ++k) EXPECT_EQ(s.values[size_t(k)], 0.5);
  }
}

// K(h) data alone do not use theta_r and theta_s; left free, they get
// values the model accepts, and the run is not abandoned.
TEST(AutomaticStart, KOfHAloneWithThetasLeftFree) {
  Problem p = settings(3, 4, 2, "1111001");
  const std::vector<double> kh{10, 30, 100, 300, 1000, 3000};
  p.kd = observations(kh, model_values(kVg, 3, 4, false, kh));
  const StartValues s = automatic_start(p);
  ExpectUsable(p, s);
  EXPECT_FALSE(s.free[0]);
  EXPECT_FALSE(s.free[1]);
}

// The best fit can sit where the evaluation sets Se to 0 (m n log10(alpha h)
// above 10 for Brooks and Corey, 30 for van Genuchten): the driest points
// at theta_r, the others on a power law, theta_s of 10^7 and more (van
// Genuchten's at the bound alpha h <= 10^300 the starts keep). The
// automatic start alone reaches it. UNSODA 2.0 samples 2210, 3302 and 4530
// (examples/unsoda/lab_drying_h_t.csv); the best sums are
// tools/start_quality's own search.
TEST(AutomaticStart, ReachesTheCutOffOptimum) {
  struct Case {
    int line;
    int MTYPE;
    std::vector<double> h, theta;
    double best;
  };
  const Case kCases[] = {
      {__LINE__, 5,
       {99, 133, 134, 150, 178, 275, 428},
       {0.1153, 0.0992, 0.097, 0.0916, 0.0897, 0.0811, 0.0683},
       1.319901e-05},
      {__LINE__, 5,
       {10, 16, 50, 100, 158, 500, 15850},
       {0.352, 0.343, 0.313, 0.293, 0.279, 0.253, 0.135},
       6.763039e-05},
      {__LINE__, 3,
       {3, 7, 15, 21, 32, 43, 52, 78, 101, 130, 158, 1000, 16000, 420000},
       {0.43, 0.415, 0.398, 0.389, 0.377, 0.37, 0.363, 0.355, 0.347, 0.341,
        0.338, 0.308, 0.217, 0.042},
       2.323132e-03},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const Problem p = Retention(observations(c.h, c.theta), c.MTYPE);
    const StartValues s = automatic_start(p);
    ExpectUsable(p, s);
    EXPECT_GT(s.values[1], 1e6);  // the cut-off's theta_s
    const Analysis a = analyse(with_values(p, s.values));
    ASSERT_EQ(a.outcome, Outcome::kFitted);
    EXPECT_LE(a.SSQ, c.best * kNearBest);
  }
}

// A large sample is profiled on an even selection of its points; the start
// is still the curve's.
TEST(AutomaticStart, LargeSample) {
  std::vector<double> heads;
  for (int i = 0; i < 5000; ++i) heads.push_back(std::pow(10.0, 4.2 * i / 4999.0));
  const Problem p = Retention(observations(heads, Thetas(kVg, 3, heads)));
  const StartValues s = automatic_start(p);
  ExpectUsable(p, s);
  EXPECT_NEAR(s.values[2], kVg[2], 0.05 * kVg[2]);
  EXPECT_NEAR(s.values[3], kVg[3], 0.05 * kVg[3]);
}

}  // namespace
}  // namespace analysis
