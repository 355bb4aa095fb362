/*
 * Exercises the iteration through the model interface. The cosine tests fit a series that is
 * linear in its coefficients to noise-free data built from known ones, so the expected end point
 * is known; they cover recovery, reported failures and the edge of the domain. The last test runs
 * one classic problem through both fit entries and compares the results exactly.
 */
#include "estimation/fit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "estimation/estimate.h"
#include "estimation/fit_test_support.h"

namespace estimation {
namespace {

// f(x) = sum_k c_k cos(k x), k = 1..count: as many coefficients as the
// largest model frees, well conditioned. c_1 must be positive.
class CosineModel final : public FitModel {
 public:
  explicit CosineModel(int count, bool strict = false, double c1_max = 1e300)
      : count_(count), strict_(strict), c1_max_(c1_max) {}
  bool strict() const override { return strict_; }
  ModelCheck plan(FitVector& v, std::span<const int> flags, int, int,
                  int plan) override {
    // Free values are taken in coefficient order and fixed ones keep what their coefficient slot
    // holds: with flags 1, 0, 1 slot 0 goes to c1, slot 1 to c3, and c2 stays. The copy in c_ lets
    // evaluate work without v.
    int j = 0;
    for (int k = 1; k <= count_; ++k) {
      if (flags[size_t(k - 1)] != 0) v[coefficient_slot(k)] = v[size_t(j++)];
      c_[size_t(plan)][size_t(k - 1)] = v[coefficient_slot(k)];
    }
    // Written as negations so that a NaN is refused too. The status stays kOk; the non-empty
    // reason alone makes the check fail.
    if (!(c_[size_t(plan)][0] > 0.0)) return {{}, "c1 must be positive"};
    if (!(c_[size_t(plan)][0] <= c1_max_)) return {{}, "c1 too large"};
    return {};
  }
  void evaluate(int plan, std::span<double> f, std::span<const double> x,
                int first, int last) const override {
    for (int i = first; i < last; ++i) {
      double s = 0.0;
      for (int k = 1; k <= count_; ++k)
        s += c_[size_t(plan)][size_t(k - 1)] * std::cos(k * x[size_t(i)]);
      f[size_t(i)] = s;
    }
  }

 private:
  int count_;
  bool strict_;
  double c1_max_;
  std::array<std::array<double, kMaxCoefficients>, kPlans> c_{};
};

struct Data {
  std::vector<double> X, Y, W, F, R;
  // The spans refer to the vectors of this object, which has to outlive the fit; F and R are
  // written through them.
  FitData view() {
    return {int(X.size()), int(X.size()), X, Y, W, F, R};
  }
};

// Forty points from x = 0.07 to 2.8 with weight 1: at the true coefficients the sum of squares is
// zero but for rounding.
Data cosine_data(const std::vector<double>& truth) {
  Data d;
  for (int i = 0; i < 40; ++i) {
    const double x = 0.07 * (i + 1);
    double y = 0.0;
    for (size_t k = 0; k < truth.size(); ++k) y += truth[k] * std::cos((k + 1) * x);
    d.X.push_back(x);
    d.Y.push_back(y);
    d.W.push_back(1.0);
  }
  d.F.assign(d.X.size(), 0.0);
  d.R.assign(d.X.size(), 0.0);
  return d;
}

CoefficientSet start_set(const std::vector<double>& start) {
  CoefficientSet s;
  s.count = int(start.size());
  for (int k = 1; k <= s.count; ++k) {
    s.name(k) = "c" + std::to_string(k);
    s.value(k) = start[size_t(k - 1)];
    s.flag(k) = 1;
  }
  return s;
}

// With KITER 0 the intermediate iterations are logged as hidden lines, not left out.
const FitControls kControls{.MAXIT = 200, .KITER = 0, .MFIT = 0};

TEST(FitModel, NineFreeCoefficientsAreRecovered) {
  const std::vector<double> truth{0.9, -0.4, 0.3, 0.25, -0.2,
                                  0.15, 0.1, -0.08, 0.05};
  Data d = cosine_data(truth);
  std::vector<double> start = truth;
  // Scaling keeps every start value nonzero and c1 positive (1.17), as the fit needs to begin.
  for (double& v : start) v *= 1.3;
  CoefficientSet params = start_set(start);
  CosineModel model(int(truth.size()));
  FitWorkspace ws;
  const FitResult r = fit(params, model, d.view(), kControls, ws);
  ASSERT_EQ(r.outcome, FitOutcome::kFitted);
  EXPECT_EQ(r.NFREE, 9);
  EXPECT_TRUE(r.converged);
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(r.vector[coefficient_slot(k)], truth[size_t(k - 1)], 1e-6);
    EXPECT_EQ(r.statistics.estimates[size_t(k - 1)].name, params.name(k));
  }
  EXPECT_LT(r.SSQ, 1e-12);
}

TEST(FitModel, FailuresNameTheDomainOrTheCoefficient) {
  struct Case {
    int line;
    std::vector<double> start;
    AbandonReason reason;
    std::string_view domain;
    int zero;
  };
  // The model is evaluated before the zero check, so the first case stops on its domain; the
  // second passes it with c1 = 0.5 and stops at coefficient 2.
  const Case kCases[] = {
      {__LINE__, {-0.5, 0.2}, AbandonReason::kModel, "c1 must be positive", 0},
      {__LINE__, {0.5, 0.0}, AbandonReason::kZeroCoefficient, "", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Data d = cosine_data({0.9, -0.4});
    CoefficientSet params = start_set(c.start);
    CosineModel model(2);
    FitWorkspace ws;
    const FitResult r = fit(params, model, d.view(), kControls, ws);
    ASSERT_EQ(r.outcome, FitOutcome::kAbandoned);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.domain, c.domain);
    EXPECT_EQ(r.zero_coefficient, c.zero);
  }
}

// A model whose optimum lies on the edge of its domain: the strict
// iteration shortens the steps that leave it and differences backwards
// there; the classic one abandons.
TEST(FitModel, StrictTrialsStayInsideTheDomain) {
  struct Case {
    int line;
    bool strict;
    FitOutcome want;
  };
  const Case kCases[] = {
      {__LINE__, true, FitOutcome::kFitted},
      {__LINE__, false, FitOutcome::kAbandoned},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Data d = cosine_data({0.9, -0.4});
    CoefficientSet params = start_set({0.5, -0.2});
    // The bound equals the true c1. Once c1 exceeds about 0.8982, the forward perturbation 1.002
    // c1 passes 0.9 and the strict fit takes 0.998 c1 instead.
    CosineModel model(2, c.strict, 0.9);
    FitWorkspace ws;
    const FitResult r = fit(params, model, d.view(), kControls, ws);
    EXPECT_EQ(r.outcome, c.want);
    if (r.outcome != FitOutcome::kFitted) {
      EXPECT_EQ(r.domain, "c1 too large");
      continue;
    }
    EXPECT_NEAR(r.vector[coefficient_slot(1)], 0.9, 1e-4);
    EXPECT_LE(r.vector[coefficient_slot(1)], 0.9);
    // Strict: the sum never rises from one iteration to the next.
    double last = 1e300;
    for (const LogEntry& e : r.log) {
      // The header entry carries no sum; its SSQ of 0 would make the next comparison fail.
      if (e.kind == LogEntry::Kind::kHeader) continue;
      EXPECT_LE(e.SSQ, last);
      last = e.SSQ;
    }
  }
}

// The classic entry and the general one over ClassicFitModel run the same
// iteration: the same log and coefficients, bit for bit, when no rule fires.
TEST(FitModel, ClassicModelThroughTheInterfaceIsTheClassicFit) {
  testing::Problem p;
  const testing::Coefficients truth{0.06, 0.42, 0.03, 1.7, 0.0, 0.5, 20.0};
  ASSERT_TRUE(testing::set_synthetic(p.obs, truth, 3, 2, testing::kHeads,
                                     {0.1, 0.2, 0.3, 0.38}));
  // Coefficients 1 and 6 are fixed, and the WCR and EXPO rules act only on free ones, so neither
  // can fire.
  p.start({0.05, 0.45, 0.02, 1.5, 0.0, 0.5, 10.0}, {2, 3, 4, 7});
  p.controls = {.MAXIT = 50, .KITER = 0, .MFIT = 0, .MTYPE = 3, .METHOD = 2};
  models::ParameterSet classic = p.params;
  // Filled before the classic fit runs, because that fit overwrites the leading entries of its
  // table with the free list.
  CoefficientSet general;
  general.count = 7;
  for (int k = 1; k <= 7; ++k) {
    general.name(k) = classic.name(k);
    general.value(k) = classic.value(k);
    general.flag(k) = classic.flag(k);
  }
  const int NOBS = p.obs.NOBS;
  // Each run gets its own F and R, since the fit overwrites them and F is compared at the end.
  std::vector<double> F1(static_cast<size_t>(NOBS), 0.0);
  std::vector<double> R1 = F1, F2 = F1, R2 = F1;
  const FitData d1{NOBS, p.obs.NRET, p.obs.X, p.obs.Y, p.obs.W, F1, R1};
  const FitData d2{NOBS, p.obs.NRET, p.obs.X, p.obs.Y, p.obs.W, F2, R2};
  FitWorkspace ws1, ws2;
  const FitResult a = fit(classic, d1, p.controls, ws1);
  // Type and method come from the model here, not from the controls, so they have to repeat MTYPE
  // 3 and METHOD 2.
  ClassicFitModel model(3, 2);
  const FitResult b = fit(general, model, d2, p.controls, ws2);
  ASSERT_EQ(a.outcome, FitOutcome::kFitted);
  ASSERT_EQ(b.outcome, FitOutcome::kFitted);
  EXPECT_EQ(a.SSQ, b.SSQ);
  EXPECT_EQ(a.NIT, b.NIT);
  EXPECT_EQ(a.log.size(), b.log.size());
  for (int k = 1; k <= 7; ++k)
    EXPECT_EQ(a.b[models::slot_of(k)], b.vector[coefficient_slot(k)]) << k;
  EXPECT_EQ(F1, F2);
}

}  // namespace
}  // namespace estimation
