/*
 * Checks the named models through analyse(), and through Curve, observation_value and diagnose()
 * directly. Synthetic cases sample a curve with known coefficients and demand them back; two
 * measured soils compare the bimodal fit with the classic van Genuchten one, which it contains as
 * a special case. Other tests pin the messages for refused input, the layout of the property
 * table, agreement with EVALOBS, and the equality of single-run, multi-start and threaded results.
 * The diagnostics tests fill an Analysis by hand, so they depend on no fit.
 */
#include "analysis/named_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/diagnostics.h"
#include "analysis/multistart.h"
#include "analysis/start_values.h"
#include "estimation/parallel.h"
#include "models/evalobs.h"

namespace analysis {
namespace {

// Fourteen heads over nearly five decades, so that both the wet plateau and the dry tail of the
// synthetic curves are sampled.
const std::vector<double> kHeads{1,   3,   10,   20,   40,   70,    100,
                                 200, 400, 1000, 3000, 8000, 15000, 50000};

// Retention at kHeads and log10 K(h) at a few heads from `truth`, as a
// problem fitting both with the model's own coefficients as the start.
Problem synthetic(NamedModel m, const std::vector<double>& truth,
                  const std::vector<double>& start,
                  const std::vector<bool>& free) {
  // The data come from the same Curve code that the fit evaluates, so they carry no noise and the
  // truth is an exact optimum.
  const std::optional<Curve> c = Curve::make(m, truth);
  EXPECT_TRUE(c.has_value());
  Problem p;
  p.model = std::string(model_name(m));
  // METHOD 4 compares log10 K(h), yet the observations below are given as plain K: the curve's
  // logarithm is raised to a power of ten before it is stored.
  p.METHOD = 4;
  p.MFIT = 0;
  p.MAXIT = 200;
  for (double h : kHeads) p.retention.push_back({h, c->theta(h), 1.0});
  for (double h : {5.0, 50.0, 300.0, 2000.0, 10000.0})
    p.kd.push_back({h, std::pow(10.0, c->log10_k(h)), 1.0});
  const auto table = coefficient_table(m);
  // Position k means the same coefficient in the table, the start and the flags, so the three must
  // keep the table's order.
  for (size_t k = 0; k < truth.size(); ++k)
    p.model_coefficients.push_back(
        {std::string(table[k].name), start[k], bool(free[k])});
  return p;
}

// Starts away from the truth and expects the fit to return to it, once for each named model.
TEST(NamedModels, SyntheticCoefficientsAreRecovered) {
  struct Case {
    int line;
    NamedModel model;
    std::vector<double> truth;
    std::vector<double> scale;  // start = truth * scale
    std::vector<bool> free;
  };
  // A coefficient that is held has scale 1, because the fit cannot move it back and the others
  // would then settle on wrong values. A free one is shifted: h_m = 150 with scale 1.4 starts at
  // 210.
  const Case kCases[] = {
      {__LINE__, NamedModel::kKosugiMualem,
       {0.05, 0.42, 150.0, 1.6, 0.5, 30.0},
       {1.2, 0.95, 1.4, 0.8, 1.0, 0.7},
       {true, true, true, true, false, true}},
      {__LINE__, NamedModel::kDurnerMualem,
       {0.04, 0.45, 0.05, 2.2, 0.35, 0.002, 1.8, 0.5, 50.0},
       {1.1, 0.97, 1.2, 0.95, 0.9, 1.2, 1.05, 1.0, 0.8},
       {true, true, true, true, true, true, true, false, true}},
      {__LINE__, NamedModel::kFxMualem,
       {0.0, 0.40, 0.01, 1.8, 0.9, 3000.0, 1e6, 0.5, 20.0},
       {1.0, 0.95, 1.2, 0.9, 1.1, 1.0, 1.0, 1.0, 0.8},
       {false, true, true, true, true, false, false, false, true}},
      {__LINE__, NamedModel::kPdi,
       {0.06, 0.40, 0.02, 1.6, 0.5, 25.0, 0.001},
       {1.2, 0.95, 1.2, 0.95, 1.0, 0.8, 1.3},
       {true, true, true, true, false, true, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::vector<double> start = c.truth;
    for (size_t k = 0; k < start.size(); ++k) start[k] *= c.scale[k];
    const Analysis a = analyse(synthetic(c.model, c.truth, start, c.free));
    ASSERT_EQ(a.outcome, Outcome::kFitted) << a.abandon_line;
    EXPECT_EQ(a.model, model_name(c.model));
    EXPECT_EQ(a.MTYPE, 0);
    ASSERT_EQ(a.model_coefficients.size(), c.truth.size());
    for (size_t k = 0; k < c.truth.size(); ++k) {
      SCOPED_TRACE(a.model_coefficients[k].name);
      // The margin is 0.1 % of the truth, 0.15 for h_m = 150. The added 1e-9 keeps it above zero
      // for the Fredlund-Xing case, whose first coefficient is 0.
      EXPECT_NEAR(a.model_coefficients[k].value, c.truth[k],
                  1e-3 * std::fabs(c.truth[k]) + 1e-9);
    }
    // Noise-free data can be matched almost exactly, so a larger sum would mean that the fit
    // stopped early or in another minimum.
    EXPECT_LT(a.SSQ, 1e-10);
    EXPECT_EQ(a.fitted_retention.size(), kHeads.size());
    EXPECT_EQ(a.fitted_kd.size(), 5u);
  }
}

// From the automatic starts, with K(h) data: every coefficient free and
// recovered, l negative.
TEST(NamedModels, AutomaticStartsWithKDataRecoverEveryCoefficient) {
  const std::vector<double> truth{0.05, 0.42, 150.0, 1.6, -1.5, 30.0};
  Problem p = synthetic(NamedModel::kKosugiMualem, truth, truth,
                        std::vector<bool>(6, true));
  // Dropping the coefficients makes analyse() choose its own starts. Left in place, they would
  // begin the fit at the truth and prove nothing.
  p.model_coefficients.clear();
  const Analysis a = analyse(p);
  ASSERT_EQ(a.outcome, Outcome::kFitted) << a.abandon_line;
  ASSERT_EQ(a.model_coefficients.size(), truth.size());
  for (size_t k = 0; k < truth.size(); ++k) {
    SCOPED_TRACE(a.model_coefficients[k].name);
    // K data are present, so even l and Ks must be free here; with retention data alone they would
    // be held.
    EXPECT_TRUE(a.model_coefficients[k].free);
    // No truth is zero in this case, so a purely relative margin is enough.
    EXPECT_NEAR(a.model_coefficients[k].value, truth[k],
                1e-3 * std::fabs(truth[k]));
  }
}

TEST(NamedModels, BadInputIsRefusedWithTheDomainMessage) {
  const std::vector<Observation> kThree{{10, 0.4, 1}, {100, 0.3, 1},
                                        {1000, 0.2, 1}};
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int line;
    std::string model;
    std::vector<double> start;  // empty: automatic
    std::vector<Observation> retention;
    AbandonReason reason;
    std::string want;
  };
  // The first four cases have the right number of values but break a domain rule, such as omega =
  // 1.5 above its limit of 1. The others cover a wrong count, an unknown name, missing retention
  // data and a NaN observation. The newline in the unknown name must appear as a question mark, so
  // that the message stays on one line.
  const Case kCases[] = {
      {__LINE__, "kosugi-mualem", {0.05, 0.42, -150.0, 1.6, 0.5, 30.0}, kThree,
       AbandonReason::kModel, "h_m must be positive and finite"},
      {__LINE__, "kosugi-mualem", {0.05, 0.42, 150.0, 1.6, 0.5, kInf}, kThree,
       AbandonReason::kModel, "Ks must be positive and finite"},
      {__LINE__, "kosugi-mualem", {0.45, 0.42, 150.0, 1.6, 0.5, 30.0}, kThree,
       AbandonReason::kModel, "theta_s must exceed theta_r"},
      {__LINE__, "pdi", {0.05, 0.42, 0.02, 1.6, 0.5, 30.0, 1.5}, kThree,
       AbandonReason::kModel, "omega must lie in [0, 1]"},
      {__LINE__, "kosugi-mualem", {0.05, 0.42, 150.0}, kThree,
       AbandonReason::kModel, "kosugi-mualem has 6 coefficients, 3 given"},
      {__LINE__, "vg-lognormal\n", {}, kThree, AbandonReason::kModel,
       "model \"vg-lognormal?\" is not one of kosugi-mualem, durner-mualem, "
       "fx-mualem, pdi"},
      {__LINE__, "durner-mualem", {}, {}, AbandonReason::kModel,
       "no automatic start values without retention data"},
      {__LINE__, "fx-mualem", {}, {{10, 0.4, 1}, {100, kNaN, 1}, {1000, 0.2, 1}},
       AbandonReason::kSumTooLarge, "sum of squares too large"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Problem p;
    p.model = c.model;
    p.MAXIT = 50;
    p.MFIT = 1;
    p.retention = c.retention;
    // One K/D point keeps the problem from being empty, so the refusal concerns the missing
    // retention data.
    if (c.retention.empty()) p.kd = {{0.3, 1.0, 1}};
    // All coefficients are called x, yet the expected messages speak of h_m, Ks or omega: the
    // wording follows the model, not the names in the problem.
    for (double v : c.start) p.model_coefficients.push_back({"x", v, true});
    const Analysis a = analyse(p);
    EXPECT_EQ(a.outcome, Outcome::kAbandoned);
    EXPECT_EQ(a.abandon_reason, c.reason);
    EXPECT_EQ(a.abandon_line, c.want);
  }
}

// A real soil: the bimodal fit from its automatic starts reaches the
// unimodal optimum or better (its first start is that optimum).
TEST(NamedModels, DurnerIsNeverWorseThanVanGenuchten) {
  Problem p;
  p.MAXIT = 100;
  p.MFIT = 1;
  // UNSODA 1010, laboratory drying retention (examples/unsoda, SOURCE.md).
  p.retention = {{0, 0.38, 1},    {10, 0.348, 1},  {20, 0.328, 1},
                 {30, 0.319, 1},  {50, 0.212, 1},  {100, 0.138, 1},
                 {200, 0.11, 1},  {500, 0.087, 1}, {1000, 0.069, 1}};
  // Copied before p.model is set, so both fits see the same observations and limits while this one
  // stays a classic type.
  Problem vg = p;
  vg.MTYPE = 3;
  // In the order theta_r, theta_s, alpha, n, m, l, Ks. The first four are freed; m may stay 0
  // because MTYPE 3 ties it to n.
  const double defaults[7] = {0.05, 0.45, 0.02, 1.5, 0.0, 0.5, 10.0};
  for (int k = 0; k < 7; ++k)
    vg.coefficients[size_t(k)] = {"C" + std::to_string(k + 1), defaults[k],
                                  k < 4};
  const Analysis v = analyse(vg);
  ASSERT_EQ(v.outcome, Outcome::kFitted);
  p.model = "durner-mualem";
  const Analysis d = analyse(p);
  ASSERT_EQ(d.outcome, Outcome::kFitted) << d.abandon_line;
  // With a second weight of 0 the bimodal curve is the unimodal one, so its best sum cannot be
  // larger. The factor leaves one part in a million for where the iterations stop.
  EXPECT_LE(d.SSQ, v.SSQ * (1.0 + 1e-6));
  // Retention alone: l and Ks are held.
  EXPECT_FALSE(d.model_coefficients[7].free);
  EXPECT_FALSE(d.model_coefficients[8].free);
}

// A soil whose classic optimum lies beyond the cut-off (Se = 0 where
// m n log10(alpha h) passes 30, at theta_s near 1e28): no named model can
// draw that curve, so their starts come from the ordinary basin. Each
// model fits, and the bimodal one reaches the ordinary unimodal optimum.
TEST(NamedModels, StartsSurviveACutOffOptimum) {
  Problem p;
  p.MAXIT = 100;
  p.MFIT = 1;
  // UNSODA 1162, laboratory drying retention (examples/unsoda, SOURCE.md).
  p.retention = {{5, 0.408, 1},     {10, 0.405, 1},    {20, 0.4005, 1},
                 {30, 0.397, 1},    {40, 0.393, 1},    {50, 0.3814, 1},
                 {100, 0.375, 1},   {200, 0.362, 1},   {350, 0.3515, 1},
                 {300, 0.3246, 1},  {500, 0.3186, 1},  {1000, 0.3394, 1},
                 {2000, 0.3529, 1}, {4000, 0.3325, 1}, {15000, 0.2899, 1}};
  Problem vg = p;
  vg.MTYPE = 3;
  const double defaults[7] = {0.05, 0.45, 0.02, 1.5, 0.0, 0.5, 10.0};
  for (int k = 0; k < 7; ++k)
    vg.coefficients[size_t(k)] = {"C" + std::to_string(k + 1), defaults[k],
                                  k < 4};
  // The default start leads the classic fit to the optimum beyond the cut-off, which the check on
  // theta_s below confirms. If it stopped doing so, this data set would no longer exercise the
  // case.
  const StartValues classic = automatic_start(vg);
  ASSERT_TRUE(classic.ok()) << classic.reason;
  const Analysis cut = analyse(with_values(vg, classic.values));
  ASSERT_EQ(cut.outcome, Outcome::kFitted) << cut.abandon_line;
  ASSERT_GT(cut.values[1], 1e20);  // the fixture's point: theta_s far off
  // Without refinement the start leads to the ordinary basin, which supplies the sum of squares
  // that the bimodal model has to reach.
  const StartValues rules = automatic_start(vg, {.refine = false});
  ASSERT_TRUE(rules.ok()) << rules.reason;
  const Analysis ordinary = analyse(with_values(vg, rules.values));
  ASSERT_EQ(ordinary.outcome, Outcome::kFitted) << ordinary.abandon_line;
  // Since m = 1 - 1/n, the product m n is n - 1. 15000 is the largest head in the data, so staying
  // below 30 there means that no measured head is cut off. With n = 1.5 and alpha = 0.02 the
  // product would be about 1.24.
  ASSERT_LT((ordinary.values[3] - 1.0) *
                std::log10(ordinary.values[2] * 15000.0),
            30.0);
  // The copies carry no coefficients, so each model has to find its own start on this difficult
  // soil.
  for (NamedModel m : kNamedModels) {
    SCOPED_TRACE(model_name(m));
    Problem q = p;
    q.model = std::string(model_name(m));
    const Analysis a = analyse(q);
    EXPECT_EQ(a.outcome, Outcome::kFitted)
        << outcome_name(a) << ": " << a.abandon_line;
    // Goes on to the next model instead of ending the test, so one failure does not hide the
    // others, and the coefficients of an unfitted run are not read.
    if (a.outcome != Outcome::kFitted) continue;
    EXPECT_LT(a.model_coefficients[1].value, 1.0);  // theta_s
    // Only the bimodal model contains the van Genuchten curve, so only its sum can be held against
    // the ordinary fit.
    if (m == NamedModel::kDurnerMualem) {
      EXPECT_LE(a.SSQ, ordinary.SSQ * (1.0 + 1e-6));
    }
  }
}

TEST(NamedModels, PropertyTableRunsFromWetToDry) {
  Problem p = synthetic(NamedModel::kKosugiMualem,
                        {0.05, 0.42, 150.0, 1.6, 0.5, 30.0},
                        {0.05, 0.42, 150.0, 1.6, 0.5, 30.0},
                        std::vector<bool>(6, false));
  // With no iterations and no free coefficient, the table is drawn from exactly the values given
  // above, which the closed-form checks below rely on.
  p.MAXIT = 0;
  p.property_table = true;
  p.NPTS = 9;
  const Analysis a = analyse(p);
  ASSERT_TRUE(a.table.has_value());
  // The wet end is kept in a member of its own, so NPTS = 9 gives nine rows, not ten.
  ASSERT_EQ(a.table->rows.size(), 9u);
  // Starts at the second row to compare neighbours: water content and log10 K must fall strictly
  // while the head rises.
  for (size_t i = 1; i < a.table->rows.size(); ++i) {
    EXPECT_LT(a.table->rows[i].WC, a.table->rows[i - 1].WC);
    EXPECT_GT(a.table->rows[i].P, a.table->rows[i - 1].P);
    EXPECT_LT(a.table->rows[i].LOGK, a.table->rows[i - 1].LOGK);
  }
  EXPECT_DOUBLE_EQ(a.table->end.LOGK, std::log10(30.0));
  // Row 4 is the fifth of nine points, 5/10 of the way through the range: 0.42 - 0.37 * 0.5 =
  // 0.235, the same from either end.
  EXPECT_DOUBLE_EQ(a.table->rows[4].WC, 0.05 + 0.37 * 0.5);
  EXPECT_NEAR(a.table->rows[4].P, 150.0, 1e-6);  // Se 1/2 at h_m
}

// The bimodal model without its second mode is MTYPE 3: the value at an
// observation of every kind of K/D data matches EVALOBS's.
TEST(NamedModels, ObservationValuesOfEveryMethodAreTheClassicOnes) {
  // The fifth Durner value is the second mode's weight. At 0 the 0.01 and 2.0 after it have no
  // effect, and the curve reduces to the classic one.
  const double tr = 0.05, ts = 0.43, alpha = 0.03, n = 1.7, l = 0.5, ks = 20;
  const std::vector<double> durner{tr, ts, alpha, n, 0.0, 0.01, 2.0, l, ks};
  const std::optional<Curve> c = Curve::make(NamedModel::kDurnerMualem, durner);
  ASSERT_TRUE(c.has_value());
  for (int METHOD = 1; METHOD <= 6; ++METHOD) {
    SCOPED_TRACE(METHOD);
    // Heads for K(h), water contents otherwise; retention at 100 cm first.
    const bool by_head = METHOD == 3 || METHOD == 4;
    // Both lists begin with a retention head of 100, whatever the METHOD, because a single
    // retention observation precedes the K/D ones. Only the remaining four values change from
    // heads to water contents.
    const std::vector<double> x =
        by_head ? std::vector<double>{100, 5, 80, 900, 20000}
                : std::vector<double>{100, 0.40, 0.3, 0.15, 0.07};
    models::ParameterVector b{};
    // The classic vector needs m explicitly, about 0.412 for n = 1.7, whereas the Durner list has
    // no m. slot_of then puts each value where EVALOBS expects it.
    const double classic[7] = {tr, ts, alpha, n, 1 - 1 / n, l, ks};
    for (int k = 1; k <= 7; ++k) b[size_t(models::slot_of(k))] = classic[k - 1];
    std::vector<double> f(x.size());
    ASSERT_EQ(models::EVALOBS(b, f, x, 1, int(x.size()), 3, METHOD,
                              std::array<int, 7>{}),
              models::EvalStatus::kOk);
    for (size_t i = 0; i < x.size(); ++i) {
      SCOPED_TRACE(x[i]);
      const double v = observation_value(*c, i == 0, METHOD, x[i]);
      // The margin is absolute below magnitude 1 and relative above it, so 1e-9 serves logarithms
      // near zero as well as plain K values: at 20 it is 2e-8.
      EXPECT_NEAR(v, f[i], 1e-9 * std::max(1.0, std::fabs(f[i])));
    }
  }
}

// Given a full set of coefficients, the multi-start must make one run and return the very sum that
// analyse() gives, hence the exact comparison of doubles.
TEST(NamedModels, MultiStartIsTheNamedModelsOwnRun) {
  Problem p = synthetic(NamedModel::kPdi,
                        {0.06, 0.40, 0.02, 1.6, 0.5, 25.0, 0.001},
                        {0.07, 0.38, 0.025, 1.5, 0.5, 20.0, 0.002},
                        {true, true, true, true, true, true, true});
  const MultiStart ms = analyse_multistart(p);
  ASSERT_TRUE(ms.best.has_value());
  ASSERT_EQ(ms.best->outcome, Outcome::kFitted) << ms.best->abandon_line;
  EXPECT_EQ(ms.best->model, "pdi");
  EXPECT_EQ(ms.runs.size(), 1u);
  EXPECT_EQ(ms.best->SSQ, analyse(p).SSQ);
}

// Coefficient k of a named model is its table's, not the classic k-th.
TEST(NamedModels, DiagnosticsNameTheModelsCoefficients) {
  Analysis a;
  a.outcome = Outcome::kFitted;
  a.converged = true;
  a.MTYPE = 0;
  a.MFIT = 0;
  a.METHOD = 3;
  a.NOBS = 30;
  a.NFREE = 2;
  a.model = "pdi";
  for (const auto& b : coefficient_table(NamedModel::kPdi))
    a.model_coefficients.push_back({std::string(b.name), 1.0, true});
  // The leading numbers count from 1 in the pdi table, where 6 is Ks and 7 is omega. In the
  // classic numbering 6 is l and 7 is Ks, so a mix-up would show in the messages.
  a.estimates = {{6, "Ks", 500.0, true, 1.0, 5.0, 498.0, 502.0},
                 {7, "omega", 0.01, true, 0.02, 0.5, -0.03, 0.05}};
  a.correlation[0][0] = a.correlation[1][1] = 1.0;
  Problem p;
  // The largest K is 2, so Ks = 500 is 250 times that. Its interval, 498 to 502, excludes zero,
  // which leaves omega as the one coefficient reported for its interval.
  p.kd = {{10, 2.0, 1}, {100, 0.5, 1}};
  const std::vector<Diagnostic> want{
      {std::string(kIncludesZero),
       "The 95 % interval of omega, -0.03 to 0.05, includes 0."},
      {std::string(kKsFar), "Ks = 500 is 250 times the largest measured K, 2."},
  };
  EXPECT_EQ(diagnose(a, p), want);
}

// A coefficient on its domain's edge is said; one just inside is not.
TEST(NamedModels, DiagnosticsOfACoefficientOnItsBound) {
  struct Case {
    int line;
    NamedModel model;
    int k;  // in the model's table
    double value;
    std::vector<Diagnostic> want;
  };
  // The first two cases bracket the tolerance: n = 1.000005 counts as on the bound and is printed
  // as 1, while 1.0002 stays silent. The other two lie exactly on a lower and an upper bound.
  const Case kCases[] = {
      {__LINE__, NamedModel::kFxMualem, 4, 1.000005,
       {{std::string(kNAtBound),
         "n ended at 1, at the lower bound 1 of fx-mualem's domain."}}},
      {__LINE__, NamedModel::kFxMualem, 4, 1.0002, {}},
      {__LINE__, NamedModel::kPdi, 7, 0.0,
       {{std::string(kAtBound),
         "omega ended at 0, at the lower bound 0 of pdi's domain."}}},
      {__LINE__, NamedModel::kDurnerMualem, 5, 1.0,
       {{std::string(kAtBound),
         "w2 ended at 1, at the upper bound 1 of durner-mualem's domain."}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Analysis a;
    a.outcome = Outcome::kFitted;
    a.converged = true;
    a.MTYPE = 0;
    a.MFIT = 1;
    a.NOBS = 30;
    a.NFREE = 1;
    a.model = std::string(model_name(c.model));
    for (const auto& b : coefficient_table(c.model))
      a.model_coefficients.push_back({std::string(b.name), 1.0, false});
    // The interval lies wholly above zero even for the value 0, where it runs from 0.5 to 0.6, so
    // the message about an interval that includes zero cannot join the expected one.
    a.estimates = {{c.k, "", c.value, true, 1e-3, 10.0, c.value + 0.5,
                    c.value + 0.6}};
    a.correlation[0][0] = 1.0;
    EXPECT_EQ(diagnose(a, Problem{}), c.want);
  }
}

// The observations evaluated in parts on several threads give the serial
// result bit for bit.
TEST(Analyse, NamedModelInPartsEqualsTheSerialRun) {
  for (NamedModel m : kNamedModels) {
    SCOPED_TRACE(model_name(m));
    Problem p;
    p.model = std::string(model_name(m));
    p.MAXIT = 50;
    p.MFIT = 1;
    // Heads run from 1 to about 9550 in even logarithmic steps. The water contents follow a van
    // Genuchten curve with n = 1.6, where 0.375 is 1 - 1/1.6, so they are smooth but not drawn
    // from the named models' own code.
    for (int i = 0; i < 200; ++i) {
      const double h = std::pow(10.0, 0.02 * i);
      p.retention.push_back({h, 0.05 + 0.35 / std::pow(1.0 + std::pow(0.02 * h, 1.6), 0.375), 1.0});
    }
    const Analysis serial = analyse(p);
    estimation::ThreadPool pool(4);
    // The same problem on four threads, with min_part well below the 200 observations so that
    // there is something to divide.
    const Analysis parts = analyse(p, {.executor = &pool,
                                       .cancel = nullptr,
                                       .deadline = std::nullopt,
                                       .workspace = nullptr,
                                       .min_part = 8});
    ASSERT_EQ(serial.outcome, Outcome::kFitted) << serial.abandon_line;
    // Compared without a margin: each observation's value depends only on the curve and its own x,
    // so the division into parts must not alter a single bit.
    EXPECT_EQ(parts.SSQ, serial.SSQ);
    ASSERT_EQ(parts.model_coefficients.size(), serial.model_coefficients.size());
    for (size_t k = 0; k < serial.model_coefficients.size(); ++k)
      EXPECT_EQ(parts.model_coefficients[k].value,
                serial.model_coefficients[k].value);
  }
}

}  // namespace
}  // namespace analysis
