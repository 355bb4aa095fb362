/*
 * Checks multi-start from two sides: the set of starts that start_set() builds, and what
 * analyse_multistart() keeps of the runs. Problems() supplies fits on real soils plus one flat
 * curve without an automatic start, and ExpectSameResult() compares two results bit for bit across
 * thread counts. Other tests compare the best SSQ with reference optima, recount the near-best
 * bookkeeping from the recorded runs, and take the paths where nothing is fitted. The StartSet
 * tests call start_set() directly and check the vectors without running a fit.
 */
#include "analysis/multistart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_test_support.h"
#include "estimation/parallel.h"

namespace analysis {
namespace {

using testing::kHeads;
using testing::model_values;
using testing::observations;
using testing::settings;
using testing::soil;

// Bit for bit, as the determinism across threads requires.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The ASSERT lines leave only this helper, not the calling test, so the remaining problems are
// still compared. They come before the loops because those index both results with the size of the
// first.
void ExpectSameResult(const MultiStart& a, const MultiStart& b) {
  ASSERT_EQ(a.best.has_value(), b.best.has_value());
  EXPECT_EQ(a.best_start, b.best_start);
  EXPECT_EQ(a.near_best, b.near_best);
  EXPECT_EQ(a.first_was_best, b.first_was_best);
  ASSERT_EQ(a.runs.size(), b.runs.size());
  for (size_t i = 0; i < a.runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.runs[i].outcome, b.runs[i].outcome);
    EXPECT_EQ(a.runs[i].NIT, b.runs[i].NIT);
    EXPECT_TRUE(Same(a.runs[i].SSQ, b.runs[i].SSQ));
    for (size_t k = 0; k < 7; ++k) {
      EXPECT_TRUE(Same(a.runs[i].start[k], b.runs[i].start[k]));
    }
  }
  // Presence was found equal above, so when `a` has no best neither has `b`, and the dereferences
  // below are valid.
  if (!a.best) return;
  EXPECT_TRUE(Same(a.best->SSQ, b.best->SSQ));
  for (size_t k = 0; k < 7; ++k) {
    EXPECT_TRUE(Same(a.best->values[k], b.best->values[k]));
  }
  // Only the length of the log is compared, not its content.
  EXPECT_EQ(a.best->log.size(), b.best->log.size());
  ASSERT_EQ(a.best->estimates.size(), b.best->estimates.size());
  for (size_t j = 0; j < a.best->estimates.size(); ++j) {
    EXPECT_TRUE(Same(a.best->estimates[j].se, b.best->estimates[j].se));
  }
}

// Real soils, several kinds of fit, and the automatic start's failure.
std::vector<Problem> Problems() {
  // The arguments of settings() are MTYPE, METHOD, MFIT and the free flags. The flags follow the
  // coefficient order theta_r, theta_s, alpha, n, m, l, Ks, so "1111011" fixes m alone and
  // "1111001" fixes m and l.
  std::vector<Problem> out;
  out.push_back(soil("hollern", "HOLLERN.DAT", settings(3, 4, 0, "1111011")));
  out.push_back(soil("rosdorf", "ROSDORF.DAT", settings(3, 2, 0, "1111001")));
  out.push_back(soil("seelow", "SEELOW.DAT", settings(5, 4, 1, "1111001")));
  out.push_back(soil("hoffmeister", "HOFFM.DAT", settings(1, 6, 0, "1111101")));
  out.push_back(soil("grenoble", "GRENOBLE.DAT", settings(4, 3, 2, "0011011")));
  // Equal water contents at each head give the automatic start nothing to work with, so this
  // problem yields neither runs nor a best.
  Problem flat = settings(3, 4, 1, "1111001");
  flat.retention = observations({1, 10, 100}, {0.3, 0.3, 0.3});
  out.push_back(flat);
  return out;
}

// Compares three ways of running: no executor, a pool of one and a pool of eight. The serial
// result is the yardstick for both pools.
TEST(MultiStart, SameResultOnOneAndEightThreads) {
  estimation::ThreadPool one(1);
  estimation::ThreadPool eight(8);
  for (const Problem& p : Problems()) {
    // The trace packs the settings into one number: 340 stands for MTYPE 3, METHOD 4, MFIT 0.
    SCOPED_TRACE(p.MTYPE * 100 + p.METHOD * 10 + p.MFIT);
    const MultiStart serial = analyse_multistart(p);
    const MultiStart on_one = analyse_multistart(p, {.executor = &one});
    const MultiStart on_eight = analyse_multistart(p, {.executor = &eight});
    ExpectSameResult(serial, on_one);
    ExpectSameResult(serial, on_eight);
  }
}

// The best sums of squares of examples/soils/README.md (l = 0.5, and l
// fitted), found there by another program: every one is reached.
TEST(MultiStart, ReachesTheReferenceOptimaOfTheRealSoils) {
  struct Case {
    const char* folder;
    const char* file;
    int METHOD;
    double retention, joint, joint_l;  // 0: no K/D data
  };
  const Case kCases[] = {
      {"benin1", "BENIN1.DAT", 4, 8.53972e-4, 0, 0},
      {"grenoble", "GRENOBLE.DAT", 4, 1.03919e-2, 1.77324e-2, 1.30598e-2},
      {"hamar", "HAMAR.DAT", 4, 8.06630e-4, 1.50504e-3, 1.48343e-3},
      {"hoffmeister", "HOFFM.DAT", 6, 7.65587e-4, 1.99053e-2, 1.15091e-2},
      {"hollern", "HOLLERN.DAT", 4, 2.63391e-4, 1.34435e-1, 7.90396e-2},
      {"rosdorf", "ROSDORF.DAT", 2, 6.55542e-4, 1.74729e-2, 1.69112e-2},
      {"seelow", "SEELOW.DAT", 4, 8.79969e-5, 2.56639e-2, 2.28588e-3},
      {"swiss2", "SWISS2.DAT", 4, 1.80106e-3, 1.08542e-2, 6.07447e-3},
      {"swiss6", "SWISS6.DAT", 4, 2.47051e-3, 1.81234e-2, 1.66011e-2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder);
    struct Fit {
      int MFIT;
      const char* free;
      double reference;
    };
    // Three fits per soil: retention alone, retention with K/D at fixed l, and the same with l
    // free. A reference of 0 skips the fit, so benin1 is run for retention only.
    for (const Fit& f : {Fit{1, "1111001", c.retention},
                         Fit{0, "1111001", c.joint},
                         Fit{0, "1111011", c.joint_l}}) {
      if (f.reference == 0.0) continue;
      SCOPED_TRACE(f.free);
      const MultiStart m =
          analyse_multistart(soil(c.folder, c.file, settings(3, c.METHOD, f.MFIT, f.free)));
      ASSERT_TRUE(m.best.has_value()) << m.start.reason;
      // The bound below is one-sided, so a lower sum passes as well. For the joint fit of hollern,
      // 1.34435e-1 times 1.001005 allows up to about 0.13457.
      ASSERT_EQ(m.best->outcome, Outcome::kFitted);
      // The reference is given to 6 digits.
      EXPECT_LE(m.best->SSQ, f.reference * (kNearBest + 5e-6));
    }
  }
}

// Recounts near_best and first_was_best from the recorded runs with the same limit the code uses,
// so a change to that limit's formula must be made in both places.
TEST(MultiStart, RecordsTheStartsThatReachedTheBest) {
  for (const Problem& p : Problems()) {
    const MultiStart m = analyse_multistart(p);
    if (!m.start.ok()) continue;
    ASSERT_TRUE(m.best.has_value());
    ASSERT_GE(m.best_start, 0);
    // Demands the full default count, so a problem added to Problems() must have something to
    // spread and enough acceptable points, or fail its automatic start.
    EXPECT_EQ(int(m.runs.size()), kDefaultStarts);
    const double best = m.best->SSQ;
    EXPECT_TRUE(Same(m.runs[size_t(m.best_start)].SSQ, best));
    int near = 0;
    for (size_t i = 0; i < m.runs.size(); ++i) {
      const StartRun& r = m.runs[i];
      // Runs that were not fitted carry SSQ 0, which would look better than the best if they were
      // not skipped here.
      if (r.outcome != Outcome::kFitted) continue;
      EXPECT_GE(r.SSQ, best);
      // Among equals the lowest start index.
      if (r.SSQ == best) {
        EXPECT_GE(int(i), m.best_start);
      }
      if (r.SSQ <= best * kNearBest + kNearBestFloor) ++near;
    }
    EXPECT_EQ(m.near_best, near);
    EXPECT_EQ(m.first_was_best,
              m.runs[0].outcome == Outcome::kFitted &&
                  m.runs[0].SSQ <= best * kNearBest + kNearBestFloor);
  }
}

// One start is exactly the single analysis from the automatic start.
TEST(MultiStart, OneStartIsTheSingleRun) {
  // With starts = 1, start_set() returns before it builds a Profile, so the only run begins at the
  // automatic start untouched. The comparison computes that start a second time and therefore
  // relies on it being repeatable.
  const Problem p = soil("seelow", "SEELOW.DAT", settings(3, 4, 0, "1111011"));
  const MultiStart m = analyse_multistart(p, {.starts = 1});
  ASSERT_EQ(m.runs.size(), 1u);
  const Analysis a = analyse(with_values(p, automatic_start(p).values));
  ASSERT_TRUE(m.best.has_value());
  EXPECT_EQ(m.best_start, 0);
  EXPECT_TRUE(m.first_was_best);
  EXPECT_TRUE(Same(m.best->SSQ, a.SSQ));
  EXPECT_EQ(m.best->log.size(), a.log.size());
}

// With automatic = false the values are copied from the problem and no alternatives are found. Run
// 0 must hold exactly the given numbers, hence EXPECT_EQ without a tolerance.
TEST(MultiStart, FromTheProblemsOwnValues) {
  Problem p = soil("rosdorf", "ROSDORF.DAT", settings(3, 2, 0, "1111001"));
  const std::array<double, 7> given{0.1, 0.45, 0.05, 1.3, 0.0, 0.5, 10.0};
  for (size_t k = 0; k < 7; ++k) p.coefficients[k].value = given[k];
  const MultiStart m = analyse_multistart(p, {.automatic = false});
  ASSERT_FALSE(m.runs.empty());
  for (size_t k = 0; k < 7; ++k) EXPECT_EQ(m.runs[0].start[k], given[k]);
  EXPECT_TRUE(m.start.alternatives.empty());
}

// No automatic start: nothing runs, and the reason is kept.
TEST(MultiStart, NoStartNothingRuns) {
  Problem p = settings(3, 4, 1, "1111001");
  p.retention = observations({1, 10, 100}, {0.3, 0.3, 0.3});
  const MultiStart m = analyse_multistart(p);
  // The reason is checked by its code, not by the wording of the message.
  EXPECT_EQ(m.start.code, kStartFlat);
  EXPECT_FALSE(m.best.has_value());
  EXPECT_TRUE(m.runs.empty());
}

// MFIT 3 makes start_set() return start 0 alone. Its outcome is kNotFitted, so `best` comes from
// the last fallback, run 0, and near_best stays 0.
TEST(MultiStart, ForwardProblemRunsOnce) {
  Problem p = soil("hollern", "HOLLERN.DAT", settings(3, 4, 3, "1111001"));
  const std::array<double, 7> given{0.05, 0.5, 0.02, 1.3, 0.0, 0.5, 10.0};
  for (size_t k = 0; k < 7; ++k) p.coefficients[k].value = given[k];
  const MultiStart m = analyse_multistart(p);
  ASSERT_EQ(m.runs.size(), 1u);
  ASSERT_TRUE(m.best.has_value());
  EXPECT_EQ(m.best->outcome, Outcome::kNotFitted);
  EXPECT_EQ(m.near_best, 0);
}

// Burdine with free m abandons whenever a trial n falls below 2/(1-0.004):
// the evaluation bounds n at 2.005 only. When no run is fitted, run 0 is
// the one kept. (The first two starts both begin at n = 2.05; a later one,
// at a large n, is fitted.)
TEST(MultiStart, NoRunFittedKeepsRunZero) {
  const Problem p = soil("seelow", "SEELOW.DAT", settings(2, 4, 0, "1111001"));
  const MultiStart m = analyse_multistart(p, {.starts = 2});
  ASSERT_TRUE(m.best.has_value());
  for (const StartRun& r : m.runs) ASSERT_EQ(r.outcome, Outcome::kAbandoned);
  EXPECT_EQ(m.best_start, 0);
  EXPECT_EQ(m.best->outcome, Outcome::kAbandoned);
  EXPECT_EQ(m.near_best, 0);
  EXPECT_FALSE(m.first_was_best);
}

// The flag is already set before the call, so no run can be fitted. The lowest cancelled index
// wins, which is run 0.
TEST(MultiStart, CancelledRunsSayCancelled) {
  const Problem p = soil("hollern", "HOLLERN.DAT", settings(3, 4, 0, "1111001"));
  const std::atomic<bool> cancel{true};
  const MultiStart m = analyse_multistart(p, {.cancel = &cancel});
  ASSERT_TRUE(m.best.has_value());
  EXPECT_EQ(m.best->outcome, Outcome::kCancelled);
  EXPECT_EQ(m.best_start, 0);
}

// Every start lies where the run accepts it, and no two are the same.
TEST(StartSet, InsideTheDomainAndDistinct) {
  // `line` holds the source line of the table row, so that a failure names the case it came from.
  struct Case {
    int line;
    Problem problem;
  };
  std::vector<Case> cases{
      {__LINE__, soil("hollern", "HOLLERN.DAT", settings(3, 4, 0, "1111011"))},
      {__LINE__, soil("rosdorf", "ROSDORF.DAT", settings(1, 2, 0, "1111111"))},
      {__LINE__, soil("hamar", "HAMAR.DAT", settings(6, 4, 0, "1111001"))},
      {__LINE__, soil("grenoble", "GRENOBLE.DAT", settings(4, 4, 1, "1111001"))},
      {__LINE__, soil("rosdorf", "ROSDORF.DAT", settings(3, 2, 2, "1101011"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Problem& p = c.problem;
    const StartValues s = automatic_start(p);
    ASSERT_TRUE(s.ok()) << s.reason;
    const std::vector<CoefficientValues> set = start_set(p, s, 24);
    // A full set of 24 means that rejected points were replaced within the 95 attempts start_set()
    // allows for this count.
    EXPECT_EQ(set.size(), 24u);
    EXPECT_EQ(set[0], s.values);
    // The lower bound of n by type: 0.005 from MTYPE 5 on, 2.05 for types 2 and 4, and 1.05 for
    // the others. The rows above reach each of the three.
    const double n_floor =
        p.MTYPE >= 5 ? 0.005 : (p.MTYPE == 2 || p.MTYPE == 4 ? 2.05 : 1.05);
    for (size_t i = 0; i < set.size(); ++i) {
      SCOPED_TRACE(i);
      const CoefficientValues& v = set[i];
      // The bounds for theta_r, n and l are checked only where the coefficient is free, because a
      // fixed one keeps the value it was given.
      if (s.free[0]) {
        EXPECT_GE(v[0], kThetaRStart);
      }
      EXPECT_LT(v[0], v[1]);
      EXPECT_GT(v[2], 0.0);
      if (s.free[3]) {
        EXPECT_GE(v[3], n_floor);
      }
      EXPECT_GT(v[4], 0.0);
      if (s.free[5]) {
        EXPECT_GE(std::fabs(v[5]), 0.01);
      }
      EXPECT_GT(v[6], 0.0);
      for (size_t j = 0; j < i; ++j) EXPECT_NE(set[j], v) << j;
      // Fixed coefficients stay as they are.
      for (size_t k = 0; k < 7; ++k) {
        // Index 4 is m, which is left out of this check.
        if (!s.free[k] && k != 4) {
          EXPECT_EQ(v[k], s.values[k]) << k;
        }
      }
    }
  }
}

// l is started on both sides of 0: the iteration cannot cross it.
TEST(StartSet, LOnBothSides) {
  const Problem p = soil("seelow", "SEELOW.DAT", settings(3, 4, 0, "1111011"));
  const StartValues s = automatic_start(p);
  ASSERT_TRUE(s.ok());
  // Start 0 and the alternatives are counted too, and the Halton points need not split evenly, so
  // the test asks for 4 of 16 on each side and not for half.
  int negative = 0, positive = 0;
  for (const CoefficientValues& v : start_set(p, s, kDefaultStarts)) {
    (v[5] < 0.0 ? negative : positive) += 1;
  }
  EXPECT_GE(negative, 4);
  EXPECT_GE(positive, 4);
}

// Only linear coefficients free: nothing to spread.
TEST(StartSet, NothingToSpread) {
  // The free flags leave only theta_r and theta_s, which are solved linearly. The data are
  // computed with the same alpha 0.02 and n 1.8 that are held fixed, so the automatic start
  // succeeds and the single vector comes from having nothing to spread.
  Problem p = settings(3, 4, 1, "1100000");
  p.coefficients[2].value = 0.02;
  p.coefficients[3].value = 1.8;
  p.retention = observations(
      kHeads, model_values({0.06, 0.42, 0.02, 1.8, 0.0, 0.5, 1.0}, 3, 1, true, kHeads));
  const StartValues s = automatic_start(p);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(start_set(p, s, kDefaultStarts).size(), 1u);
}

}  // namespace
}  // namespace analysis
