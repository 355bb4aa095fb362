/*
 * Checks analyse() end to end on synthetic soils whose true coefficients are known. Most tests
 * take the Problem from loam(), change a setting, a start value or an observation, and read the
 * returned Analysis, so the fixture has to fit cleanly when left alone. They cover how a run ends,
 * the statistics of a fit, the record of adjusted settings and the restart after the WCR rule. The
 * last tests stop a run from outside and compare threaded runs with serial ones through
 * fingerprint().
 */
#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "analysis/testing.h"
#include "estimation/parallel.h"

namespace analysis {
namespace {

using testing::fingerprint;
using testing::synthetic;
using testing::Values;

// Order is WCR, WCS, Alpha, n, m, l, Ks. m is written as 1 - 1/n, here 0.375, because MTYPE 3 does
// not let it vary on its own.
const Values kLoam{0.05, 0.43, 0.02, 1.6, 1.0 - 1.0 / 1.6, 0.5, 30.0};
// Free coefficients must not start at exactly 0, or the run is abandoned before the fit; hence WCR
// starts at 0.03.
const Values kStart{0.03, 0.45, 0.015, 1.4, 0.3, 0.5, 20.0};

// Coefficients 1, 2, 3, 4 and 7 are free, and each group gets 20 observations. The default METHOD
// 4 fits log K(h), which the no-logarithm case below depends on.
Problem loam(int MFIT = 0, int METHOD = 4) {
  return synthetic(3, METHOD, MFIT, kLoam, kStart, {1, 2, 3, 4, 7}, 20, 0.01,
                   7);
}

TEST(Analyse, Outcomes) {
  struct Case {
    int line;
    const char* what;
    Problem problem;
    Outcome outcome;
    AbandonReason reason;
    std::string abandon_line;
  };
  Problem forward = loam();
  forward.MFIT = 3;
  Problem one_iteration = loam();
  one_iteration.MAXIT = 1;
  Problem empty = loam();
  // Both groups have to be emptied, since either one alone would still leave observations.
  empty.retention.clear();
  empty.kd.clear();
  // Index 3 is the fourth K/D value. The message numbers observations across both groups,
  // retention first, so it reports 20 + 4 = 24.
  Problem no_log = loam();
  no_log.kd[3].y = 0.0;
  Problem upside_down = loam();
  upside_down.coefficients[1].value = 0.01;  // WCS below WCR
  Problem zero = loam();
  zero.coefficients[0].value = 0.0;  // WCR free at 0
  const Case kCases[] = {
      {__LINE__, "fitted", loam(), Outcome::kFitted, AbandonReason::kNone, ""},
      {__LINE__, "MAXIT reached", one_iteration, Outcome::kFitted,
       AbandonReason::kNone, ""},
      {__LINE__, "forward", forward, Outcome::kNotFitted, AbandonReason::kNone,
       ""},
      {__LINE__, "no observations", empty, Outcome::kNoObservations,
       AbandonReason::kNone, ""},
      {__LINE__, "no logarithm", no_log, Outcome::kAbandoned,
       AbandonReason::kNoLogarithm,
       "    OBSERVATION   24 HAS A K/D VALUE OF   .0000E+00 WITHOUT LOGARITHM,"
       " THIS CASE IS NOT EXECUTED"},
      {__LINE__, "outside the domain", upside_down, Outcome::kAbandoned,
       AbandonReason::kModel,
       "    WCS IS NOT GREATER THAN WCR, THIS CASE IS NOT EXECUTED"},
      {__LINE__, "zero coefficient", zero, Outcome::kAbandoned,
       AbandonReason::kZeroCoefficient,
       "    PARAMETER WCR IS ZERO AND CANNOT BE FITTED, THIS CASE IS NOT "
       "EXECUTED"},
  };
  // Both traces go into a failure message, so it names the table row and not just this shared
  // loop.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    SCOPED_TRACE(c.what);
    const Analysis a = analyse(c.problem);
    EXPECT_EQ(a.outcome, c.outcome);
    EXPECT_EQ(a.abandon_reason, c.reason);
    // The whole line is compared, leading blanks included; cases that are not abandoned must leave
    // it empty.
    EXPECT_EQ(a.abandon_line, c.abandon_line);
  }
}

TEST(Analyse, ConvergenceIsToldFromReachingMaxit) {
  const Analysis converged = analyse(loam());
  ASSERT_EQ(converged.outcome, Outcome::kFitted);
  EXPECT_TRUE(converged.converged);
  EXPECT_EQ(outcome_name(converged), "converged");
  EXPECT_LT(converged.NIT, 60);

  Problem short_of_it = loam();
  short_of_it.MAXIT = 1;
  const Analysis stopped = analyse(short_of_it);
  ASSERT_EQ(stopped.outcome, Outcome::kFitted);
  EXPECT_FALSE(stopped.converged);
  EXPECT_EQ(outcome_name(stopped), "stopped at MAXIT");
  EXPECT_EQ(stopped.NIT, 2);  // MAXIT + 1 iterations are made
}

TEST(Analyse, ResultsOfAFit) {
  const Analysis a = analyse(loam());
  ASSERT_EQ(a.outcome, Outcome::kFitted);
  ASSERT_EQ(a.estimates.size(), 5u);
  const int want[5] = {1, 2, 3, 4, 7};
  // Estimates are packed in free-coefficient order while values holds all seven, so j = 4 is
  // coefficient 7 and is compared with values[6].
  for (size_t j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    const Estimate& e = a.estimates[j];
    EXPECT_EQ(e.coefficient, want[j]);
    EXPECT_EQ(e.value, a.values[size_t(want[j] - 1)]);
    // Stops here when undefined, because se and the limits are then not to be used.
    ASSERT_TRUE(e.defined);
    EXPECT_GT(e.se, 0.0);
    EXPECT_LT(e.lower, e.value);
    EXPECT_GT(e.upper, e.value);
  }
  // Alpha may miss the truth by 20%, so 0.016 to 0.024 passes; n must lie within 1.55 to 1.65.
  EXPECT_NEAR(a.values[2], kLoam[2], 0.2 * kLoam[2]);
  EXPECT_NEAR(a.values[3], kLoam[3], 0.05);
  for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(a.correlation[j][j], 1.0);
  ASSERT_TRUE(a.RSQUARED.has_value());
  EXPECT_GT(*a.RSQUARED, 0.99);
  EXPECT_EQ(a.fitted_retention.size(), 20u);
  EXPECT_EQ(a.fitted_kd.size(), 20u);
  // The report's weighted sum is the one the fit minimised.
  EXPECT_NEAR(a.sums.all_weighted(), a.SSQ, 1e-12 * a.SSQ);
  ASSERT_TRUE(a.table.has_value());
  EXPECT_EQ(a.table->status, models::PropertyTable::Status::kRows);
  EXPECT_FALSE(a.table->rows.empty());
}

TEST(Analyse, SettingsChangesAreData) {
  Problem p = loam();
  p.coefficients[3].value = 1.01;  // n below the MTYPE 3 start bound
  p.coefficients[4].free = true;   // m cannot be free under MTYPE 3
  p.W1 = 0.0;
  const Analysis a = analyse(p);
  // Coefficients count from 1 here, so coefficients[3] above is logged as 4; settings such as W1
  // carry 0.
  auto has = [&](const std::string& item, int k) {
    for (const SettingChange& c : a.changes)
      if (c.item == item && c.coefficient == k) return true;
    return false;
  };
  EXPECT_TRUE(has("VALUE", 4));
  EXPECT_TRUE(has("INDEX", 5));
  EXPECT_TRUE(has("W1", 0));
  EXPECT_EQ(a.initial.value(4), 1.05);
  EXPECT_EQ(a.initial.flag(5), 0);
  EXPECT_EQ(a.W1, 1.0);

  Problem forward = loam();
  forward.MFIT = 3;
  const Analysis f = analyse(forward);
  EXPECT_EQ(f.MAXIT, 0);
  EXPECT_TRUE(f.property_table);
  ASSERT_GE(f.changes.size(), 1u);
  // Changes are kept in the order they are made, so for a forward problem the MAXIT reset comes
  // first.
  EXPECT_EQ(f.changes[0].item, "MAXIT");
  EXPECT_EQ(f.changes[0].why, "forward problem");
}

TEST(Analyse, TheWcrRuleRestartsTheFitAndIsLogged) {
  // A soil whose best WCR is 0: the rule sets it to 0 and fits again.
  Values dry = kLoam;
  // Only the truth is 0; the start stays at 0.03, so the run reaches the fit instead of ending as
  // kZeroCoefficient.
  dry[0] = 0.0;
  Problem p = synthetic(3, 4, 0, dry, kStart, {1, 2, 3, 4, 7}, 25, 0.0, 3);
  const Analysis a = analyse(p);
  ASSERT_EQ(a.outcome, Outcome::kFitted);
  EXPECT_EQ(a.parameters.flag(1), 0);
  EXPECT_EQ(a.parameters.value(1), 0.0);
  EXPECT_EQ(a.blocks.size(), 2u);
  bool rule = false;
  for (const estimation::LogEntry& e : a.log)
    rule = rule || e.kind == estimation::LogEntry::Kind::kWcrRule;
  EXPECT_TRUE(rule);
  // Five is the length of the first block's free list. The rerun without WCR fits four, which is
  // what the estimates show.
  EXPECT_EQ(a.free_list_written, 5);
  EXPECT_EQ(a.estimates.size(), 4u);
}

TEST(Analyse, CancelFlagAndDeadlineStopIt) {
  // Set before the call, and the deadline below has already passed, so neither check depends on
  // how fast the fit runs.
  std::atomic<bool> cancel{true};
  Options options;
  options.cancel = &cancel;
  EXPECT_EQ(analyse(loam(), options).outcome, Outcome::kCancelled);

  Options late;
  late.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const Analysis a = analyse(loam(), late);
  EXPECT_EQ(a.outcome, Outcome::kCancelled);
  EXPECT_EQ(outcome_name(a), "cancelled");
  EXPECT_FALSE(a.table.has_value());
}

// The parts of a large problem, on several threads, and a reused
// workspace give the serial analysis bit for bit.
TEST(Analyse, ThreadsAndWorkspaceChangeNoBit) {
  estimation::ThreadPool pool(4);
  // Shared by all nine combinations, so each run inherits whatever the previous model type left in
  // it.
  Workspace workspace;
  for (int MTYPE : {1, 3, 5}) {
    for (int METHOD : {2, 3, 6}) {
      SCOPED_TRACE(::testing::Message() << MTYPE << " " << METHOD);
      Values truth = kLoam;
      if (MTYPE == 1) truth[4] = 0.45;
      if (MTYPE == 5) truth[3] = 0.5;
      const Problem p = synthetic(MTYPE, METHOD, 0, truth, kStart,
                                  {2, 3, 4, 7}, 300, 0.01, 11);
      const std::string serial = fingerprint(analyse(p));
      Options parallel;
      parallel.executor = &pool;
      // Problems smaller than min_part are evaluated in one part; 16 instead of the default 256
      // keeps this one well above that limit.
      parallel.min_part = 16;
      parallel.workspace = &workspace;
      EXPECT_EQ(fingerprint(analyse(p, parallel)), serial);
      // The repeat starts from a workspace last used by the same problem, the call before it from
      // one used by another.
      EXPECT_EQ(fingerprint(analyse(p, parallel)), serial);
    }
  }
}

}  // namespace
}  // namespace analysis
