/*
 * Runs fit_sample on small computed samples and checks what comes back: the outcome and its
 * reason, the warnings, the record of the starts, the diagnostics and the statistics. The helpers
 * build retention and K points and join them into a Sample; the settings then decide which
 * coefficients are free and where they start. A sample can be skipped for its data or settings,
 * abandoned by the fit, or fitted, and the later fields are read only once the outcome is known.
 * Coefficient k counts from 1, while the coefficients and values arrays count from 0, so k = 4 (n)
 * is element 3.
 */
#include "batch/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/start_values.h"
#include "estimation/parallel.h"

namespace batch {

// googletest finds this through the namespace of Warning, so it has to stand in batch itself and
// not in the unnamed namespace below. A failed comparison then shows the code and text of each
// warning.
void PrintTo(const Warning& w, std::ostream* os) {
  *os << "{" << w.code << ": " << w.text << "}";
}

namespace {

// van Genuchten-Mualem water contents, with a small deterministic scatter.
double theta_of(double h, int i) {
  // With n = 1.6 the tied m is 1 - 1/1.6 = 0.375. The scatter term is -0.002, 0 or 0.002 as i % 3
  // is 0, 1 or 2, so a fit cannot reach a residual of exactly zero, yet repeated runs see
  // identical data.
  const double n = 1.6, m = 1.0 - 1.0 / n;
  const double Se = std::pow(1.0 + std::pow(0.02 * h, n), -m);
  return 0.05 + 0.40 * Se + 0.002 * ((i % 3) - 1);
}

// The first `count` heads, from wet to dry. There are eight heads, so count must not exceed 8; the
// loop does not check it.
std::vector<analysis::Observation> retention(int count) {
  const double heads[] = {1, 10, 30, 100, 300, 1000, 3000, 15000};
  std::vector<analysis::Observation> out;
  for (int i = 0; i < count; ++i) out.push_back({heads[i], theta_of(heads[i], i), 0.0});
  return out;
}

// One point per K, at heads that triple from 5: six values lie at 5, 15, 45, 135, 405 and 1215.
std::vector<analysis::Observation> conductivity(std::vector<double> K) {
  std::vector<analysis::Observation> out;
  double h = 5.0;
  for (double k : K) {
    out.push_back({h, k, 0.0});
    h *= 3.0;
  }
  return out;
}

// Leaves kd_kind unset when there are no K/D points, so a pure retention sample does not claim a
// kind of data it lacks.
Sample sample_of(std::vector<analysis::Observation> ret,
                 std::vector<analysis::Observation> kd = {}) {
  Sample s;
  s.id = "S";
  s.retention = std::move(ret);
  s.kd = std::move(kd);
  if (!s.kd.empty()) s.kd_kind = KdKind::kKofH;
  return s;
}

// Six values above 0, so none is dropped when the fit takes logarithms.
const std::vector<double> kGoodK{50, 20, 5, 1, 0.1, 0.01};

TEST(FitSample, SamplesThatCannotBeFitted) {
  struct Case {
    int line;
    Sample sample;
    FitSettings settings;
    std::string want;
  };
  Sample unreadable = sample_of(retention(8));
  unreadable.error = "a.csv line 3, column 'h': \"x\" is not a number";
  Sample no_id = sample_of(retention(8));
  no_id.id.clear();
  // The samples altered from here on have six points, one more than the five that four free
  // coefficients need, so their number of points cannot be the reason for skipping.
  Sample equal = sample_of(retention(6));
  for (analysis::Observation& o : equal.retention) o.y = 0.3;
  Sample mixed = sample_of(retention(6));
  // Only this head changes sign, from 30 to -30. A sample with all its heads negative is accepted
  // instead, as NegativeHeadsAreTakenAsSuctions shows.
  mixed.retention[2].x = -30.0;
  Sample percent = sample_of(retention(6));
  percent.retention[0].y = 45.0;
  Sample negative = sample_of(retention(6));
  negative.retention[0].y = -0.1;
  FitSettings only_retention;
  only_retention.only = Only::kRetention;
  // With every coefficient fixed nothing is left to solve for, although the eight points would be
  // plenty. The value 1.0 has no bearing on the message expected.
  FitSettings all_fixed;
  for (CoefficientChoice& c : all_fixed.coefficients) {
    c.state = CoefficientChoice::State::kFixed;
    c.fixed = 1.0;
  }
  const Case kCases[] = {
      {__LINE__, unreadable, {}, "a.csv line 3, column 'h': \"x\" is not a number"},
      {__LINE__, no_id, {}, "rows without a sample id"},
      {__LINE__, sample_of(retention(3)), {},
       "3 points for 4 free coefficients (a fit needs 5 or more)"},
      {__LINE__, sample_of(retention(1)), {},
       "1 point for 4 free coefficients (a fit needs 5 or more)"},
      {__LINE__, equal, {}, "all water contents are equal"},
      {__LINE__, mixed, {}, "heads of both signs (give suctions, 0 or above)"},
      {__LINE__, percent, {},
       "a water content above 1 (45); percentages need --theta-unit percent"},
      {__LINE__, negative, {}, "a water content below 0 (-0.1)"},
      {__LINE__, sample_of({}, conductivity(kGoodK)), only_retention,
       "no retention data"},
      {__LINE__, sample_of({}, conductivity({0, 0, -1})), {},
       "no K/D value above 0 for a fit on log K/D"},
      {__LINE__, sample_of({}), {}, "no data"},
      {__LINE__, sample_of(retention(8)), all_fixed, "no free coefficient to fit"},
  };
  // The default settings free theta_r, theta_s, alpha and n, with m tied to n under MTYPE 3. That
  // gives the 4 in the messages about too few points, and the minimum is one more.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const SampleFit fit = fit_sample(c.sample, c.settings);
    EXPECT_EQ(fit.outcome, SampleOutcome::kSkipped);
    EXPECT_EQ(fit.reason, c.want);
  }
}

// Of the seven K values, 0 and -2 have no logarithm, which leaves n_kd at 5 and the retention
// points untouched. Losing some K/D points costs a warning, not the sample.
TEST(FitSample, KOfZeroOnALogFitIsDroppedWithAWarning) {
  const SampleFit joint = fit_sample(
      sample_of(retention(8), conductivity({50, 0, 20, 5, 1, -2, 0.1})), {});
  EXPECT_EQ(joint.outcome, SampleOutcome::kFitted) << joint.reason;
  EXPECT_EQ(joint.n_kd, 5);
  EXPECT_EQ(joint.warnings,
            (std::vector<Warning>{{kWarningKdDropped,
                                   "2 K/D values of 0 or below dropped (no "
                                   "logarithm)"}}));
  // Without any K left, the retention points are fitted alone.
  const SampleFit alone =
      fit_sample(sample_of(retention(8), conductivity({0, 0})), {});
  EXPECT_EQ(alone.outcome, SampleOutcome::kFitted) << alone.reason;
  ASSERT_TRUE(alone.problem);
  // MFIT 1 is a problem with retention data only. The warning about it is looked for at the back,
  // since the dropped zeros may have added one before it.
  EXPECT_EQ(alone.problem->MFIT, 1);
  EXPECT_EQ(alone.warnings.back(),
            (Warning{kWarningRetentionAlone,
                     "fitted to the retention data alone"}));
  // A linear fit keeps them.
  FitSettings linear;
  // No logarithm is taken here, so the zero is an ordinary value and all six points count.
  linear.linear = true;
  const SampleFit kept = fit_sample(
      sample_of(retention(8), conductivity({50, 0, 20, 5, 1, 0.1})), linear);
  EXPECT_EQ(kept.n_kd, 6);
  EXPECT_TRUE(kept.warnings.empty());
}

TEST(FitSample, NegativeHeadsAreTakenAsSuctions) {
  Sample s = sample_of(retention(8));
  for (analysis::Observation& o : s.retention) o.x = -o.x;
  const SampleFit fit = fit_sample(s, {});
  EXPECT_EQ(fit.outcome, SampleOutcome::kFitted) << fit.reason;
  EXPECT_EQ(fit.warnings,
            (std::vector<Warning>{{kWarningNegativeHeads,
                                   "negative heads taken as suctions"}}));
  // Head 10 went in as -10 and must stand in the problem as 10 again: the points themselves are
  // turned round, and the warning only reports it.
  EXPECT_EQ(fit.problem->retention[1].x, 10.0);
}

// theta_s held below the start of theta_r.
FitSettings wcs_below_wcr(int starts) {
  // Elements 1 and 0 are theta_s and theta_r. Fixing theta_s at 0.01 under a theta_r start of 0.05
  // gives a water content range below zero, which the first run cannot begin with.
  FitSettings settings;
  settings.coefficients[1].state = CoefficientChoice::State::kFixed;
  settings.coefficients[1].fixed = 0.01;
  settings.coefficients[0].state = CoefficientChoice::State::kFree;
  settings.coefficients[0].start = 0.05;
  settings.starts = starts;
  return settings;
}

TEST(FitSample, AnAbandonedRunGivesTheReportsLine) {
  // A single start leaves no other run to fall back on, so the sample ends as abandoned, not
  // skipped: the run was made and is counted, but none is near a best.
  const SampleFit fit = fit_sample(sample_of(retention(8)), wcs_below_wcr(1));
  EXPECT_EQ(fit.outcome, SampleOutcome::kAbandoned);
  EXPECT_EQ(fit.reason, "WCS IS NOT GREATER THAN WCR, THIS CASE IS NOT EXECUTED");
  ASSERT_TRUE(fit.starts);
  EXPECT_EQ(fit.starts->run, 1);
  EXPECT_EQ(fit.starts->near_best, 0);
  EXPECT_FALSE(fit.starts->automatic_best);
}

// The other starts solve theta_r again, below theta_s: one of them is kept,
// and the record says start 0 was not the best.
TEST(FitSample, AStartThatAbandonsLosesToOneThatFits) {
  const SampleFit fit = fit_sample(sample_of(retention(8)), wcs_below_wcr(4));
  ASSERT_EQ(fit.outcome, SampleOutcome::kFitted) << fit.reason;
  ASSERT_TRUE(fit.starts);
  EXPECT_EQ(fit.starts->run, 4);
  EXPECT_GE(fit.starts->near_best, 1);
  EXPECT_FALSE(fit.starts->automatic_best);
  // The problem holds the start of the run kept, as its report shows it.
  EXPECT_LT(fit.problem->coefficients[0].value, 0.01);
  // With several starts, the problem must carry the values of the winning run and not the 0.05
  // given, or its report would show a start that belongs to another run.
  EXPECT_EQ(fit.problem->coefficients[0].value, fit.analysis->initial.value(1));
}

TEST(FitSample, GivenStartsAndTheAutomaticStartForTheRest) {
  const Sample s = sample_of(retention(8));
  FitSettings settings;
  // One start keeps the multi-start out of it, so the initial values seen below are those of the
  // automatic start and not of a better run.
  settings.starts = 1;
  const SampleFit automatic = fit_sample(s, settings);
  ASSERT_EQ(automatic.outcome, SampleOutcome::kFitted) << automatic.reason;
  ASSERT_TRUE(automatic.starts);
  EXPECT_EQ(automatic.starts->run, 1);
  EXPECT_TRUE(automatic.starts->automatic_best);
  // Asking for the automatic start again, from the problem the fit returned, must give the same
  // four values to the last bit, hence EXPECT_EQ on doubles.
  const analysis::StartValues want =
      analysis::automatic_start(*automatic.problem);
  ASSERT_TRUE(want.ok()) << want.reason;
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(automatic.analysis->initial.value(k), want.values[size_t(k - 1)])
        << k;
  }

  // Only n is given. The other three must stay as they were in the automatic run: a given start
  // replaces its own coefficient and does not shift the rest.
  settings.coefficients[3].start = 3.0;  // n
  const SampleFit given = fit_sample(s, settings);
  ASSERT_EQ(given.outcome, SampleOutcome::kFitted) << given.reason;
  EXPECT_EQ(given.analysis->initial.value(4), 3.0);
  for (int k : {1, 2, 3}) {
    EXPECT_EQ(given.analysis->initial.value(k),
              automatic.analysis->initial.value(k))
        << k;
  }
  // Every free coefficient given: the data are not asked.
  Sample rising = sample_of(retention(6));
  // Turning the curve over makes the water content rise with suction, which the automatic start
  // refuses. The values stay between 0 and 1, so the range checks do not interfere.
  for (analysis::Observation& o : rising.retention) o.y = 0.5 - o.y;
  FitSettings all = settings;
  const double values[] = {0.05, 0.45, 0.3, 2.0};
  for (int k : {1, 2, 3, 4}) {
    all.coefficients[size_t(k - 1)].start = values[k - 1];
  }
  const SampleFit started = fit_sample(rising, all);
  // The fit may still end badly on such data, so the test asks only that the sample was not
  // skipped and that the given alpha of 0.3 was used.
  EXPECT_NE(started.outcome, SampleOutcome::kSkipped) << started.reason;
  EXPECT_EQ(started.analysis->initial.value(3), 0.3);
}

TEST(FitSample, NoAutomaticStartSkipsWithTheReason) {
  struct Case {
    int line;
    std::vector<double> heads, theta;
    std::string want;
  };
  // Both cases hold six points, enough for four free coefficients, so it is the lack of an
  // automatic start that skips them. No run is made, which is why starts and analysis stay empty.
  const Case kCases[] = {
      {__LINE__,
       {100, 100, 100, 100, 100, 100},
       {0.3, 0.31, 0.32, 0.3, 0.29, 0.3},
       "the retention data hold a single pressure head, so the shape of the "
       "curve is not determined"},
      {__LINE__,
       {1, 10, 100, 1000, 10000, 15000},
       {0.1, 0.15, 0.2, 0.25, 0.3, 0.35},
       "the water contents do not fall with suction: the wetter half of the "
       "heads holds no more water than the drier half"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Sample s = sample_of({});
    for (size_t i = 0; i < c.heads.size(); ++i) {
      s.retention.push_back({c.heads[i], c.theta[i], 0.0});
    }
    const SampleFit fit = fit_sample(s, {});
    EXPECT_EQ(fit.outcome, SampleOutcome::kSkipped);
    EXPECT_EQ(fit.reason, c.want);
    EXPECT_FALSE(fit.starts);
    EXPECT_FALSE(fit.analysis);
  }
  // A given start for the curve's shape needs none from the data.
  Sample one_head = sample_of({});
  for (double theta : {0.3, 0.31, 0.32, 0.3, 0.29, 0.3}) {
    one_head.retention.push_back({100, theta, 0.0});
  }
  // alpha and n are given, but theta_r and theta_s are still free without a start, and the single
  // head is still the reason for skipping.
  FitSettings shape_given;
  shape_given.coefficients[2].start = 0.01;
  shape_given.coefficients[3].start = 1.5;
  EXPECT_EQ(fit_sample(one_head, shape_given).reason,
            "the retention data hold a single pressure head, so the shape of "
            "the curve is not determined");
}

TEST(FitSample, DiagnosticsAndLogLimitsOfAFit) {
  const SampleFit fit =
      fit_sample(sample_of(retention(8), conductivity(kGoodK)), {});
  ASSERT_EQ(fit.outcome, SampleOutcome::kFitted) << fit.reason;
  EXPECT_EQ(fit.diagnostics, analysis::diagnose(*fit.analysis, *fit.problem));
  std::vector<std::string> codes;
  for (const analysis::Diagnostic& d : fit.diagnostics) codes.push_back(d.code);
  // The WCR rule holds theta_r at 0 (see StatisticsFollowTheirFormulas).
  EXPECT_NE(std::find(codes.begin(), codes.end(), analysis::kThetaRZero),
            codes.end());
  // Coefficients 3 and 7 are alpha and Ks. Their limits come back on the plain scale: an alpha
  // near 0.02 has a log10 near -1.7, so limits left as logarithms would fail the test for a lower
  // limit above 0.
  for (int k : {3, 7}) {
    SCOPED_TRACE(k);
    const std::optional<analysis::LogLimits> want =
        analysis::log10_limits(*fit.analysis, k);
    const std::optional<analysis::LogLimits>& got =
        k == 3 ? fit.statistics.alpha_log10 : fit.statistics.Ks_log10;
    ASSERT_TRUE(want && got);
    EXPECT_EQ(got->lower, want->lower);
    EXPECT_EQ(got->upper, want->upper);
    EXPECT_GT(got->lower, 0.0);
  }
  // A retention fit: Ks takes no part.
  const SampleFit alone = fit_sample(sample_of(retention(8)), {});
  EXPECT_TRUE(alone.statistics.alpha_log10);
  EXPECT_FALSE(alone.statistics.Ks_log10);
}

// The starts on a pool give the bits they give one after another.
TEST(FitSample, StartsOnAPoolGiveTheSameFit) {
  const Sample s = sample_of(retention(8), conductivity(kGoodK));
  FitSettings settings;
  // Freeing l gives the starts one more coefficient to solve for than the default settings do.
  settings.coefficients[5].state = CoefficientChoice::State::kFree;  // l
  const SampleFit serial = fit_sample(s, settings);
  estimation::ThreadPool pool(4);
  analysis::Options options;
  // The options hold only a pointer, so the pool must outlive the call that uses it.
  options.executor = &pool;
  const SampleFit pooled = fit_sample(s, settings, options);
  ASSERT_EQ(serial.outcome, SampleOutcome::kFitted) << serial.reason;
  ASSERT_EQ(pooled.outcome, SampleOutcome::kFitted);
  // Exact equality is intended. A tolerance would hide a result that depends on which start
  // finishes first.
  EXPECT_EQ(serial.analysis->values, pooled.analysis->values);
  EXPECT_EQ(serial.analysis->SSQ, pooled.analysis->SSQ);
  EXPECT_EQ(serial.starts->near_best, pooled.starts->near_best);
  EXPECT_EQ(serial.starts->run, analysis::kDefaultStarts);
}

TEST(FitSample, StatisticsFollowTheirFormulas) {
  const SampleFit fit =
      fit_sample(sample_of(retention(8), conductivity(kGoodK)), {});
  ASSERT_EQ(fit.outcome, SampleOutcome::kFitted) << fit.reason;
  const analysis::Analysis& a = *fit.analysis;
  const FitStatistics& s = fit.statistics;
  EXPECT_EQ(s.N, 14);
  // k is NFREE of the final block: the WCR rule has fixed theta_r at 0.
  EXPECT_EQ(s.k, 4);
  EXPECT_EQ(a.values[0], 0.0);
  EXPECT_EQ(s.ssq_theta, a.sums.retention);
  EXPECT_EQ(s.ssq_kd, a.sums.kd);
  EXPECT_EQ(s.ssq_weighted, a.sums.all_weighted());
  // Each RMSE divides by the points of its own kind, 8 and 6, and uses the unweighted sum; the 14
  // belongs to the criteria.
  EXPECT_EQ(s.rmse_theta, std::sqrt(a.sums.retention / 8));
  EXPECT_EQ(s.rmse_kd, std::sqrt(a.sums.kd / 6));
  // The criteria share this term and differ in the penalty for k = 4: AIC adds 2 * 4 = 8, AICc a
  // further 2 * 4 * 5 / (14 - 4 - 1) = 40/9, about 4.44, and BIC 4 * ln 14, about 10.56.
  const double fit_term = 14.0 * std::log(a.sums.all_weighted() / 14.0);
  EXPECT_EQ(s.aic, fit_term + 8.0);
  EXPECT_EQ(s.aicc, *s.aic + 2.0 * 4 * 5 / 9.0);
  EXPECT_EQ(s.bic, fit_term + 4.0 * std::log(14.0));
  EXPECT_EQ(s.r2, a.RSQUARED);

  // Five points for four free coefficients: no AICc (N - k - 1 is 0).
  const SampleFit small = fit_sample(sample_of(retention(5)), {});
  ASSERT_EQ(small.outcome, SampleOutcome::kFitted) << small.reason;
  EXPECT_TRUE(small.statistics.aic.has_value());
  EXPECT_FALSE(small.statistics.aicc.has_value());
  EXPECT_FALSE(small.statistics.ssq_kd.has_value());
  EXPECT_FALSE(small.statistics.rmse_kd.has_value());
}

TEST(FitSample, CoefficientsThatTakeNoPartInAFit) {
  struct Case {
    int line;
    int MFIT, METHOD;
    std::vector<int> unused;
  };
  // MFIT 0 uses all seven coefficients, and MFIT 1 leaves out l and Ks whatever else is set. Under
  // MFIT 2 it is METHOD that decides: 3 and 4 drop theta_r and theta_s, 2 drops alpha, and 6 drops
  // none.
  const Case kCases[] = {
      {__LINE__, 0, 4, {}},         {__LINE__, 1, 4, {6, 7}},
      {__LINE__, 2, 3, {1, 2}},     {__LINE__, 2, 4, {1, 2}},
      {__LINE__, 2, 2, {3}},        {__LINE__, 2, 6, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::vector<int> unused;
    for (int k = 1; k <= 7; ++k) {
      if (!coefficient_used(k, c.MFIT, c.METHOD)) unused.push_back(k);
    }
    EXPECT_EQ(unused, c.unused);
  }
}

}  // namespace
}  // namespace batch
