#include "analysis/named_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace analysis {
namespace {

const std::vector<double> kHeads{1,   3,   10,   20,   40,   70,    100,
                                 200, 400, 1000, 3000, 8000, 15000, 50000};

// Retention at kHeads and log10 K(h) at a few heads from `truth`, as a
// problem fitting both with the model's own coefficients as the start.
Problem synthetic(NamedModel m, const std::vector<double>& truth,
                  const std::vector<double>& start,
                  const std::vector<bool>& free) {
  const std::optional<Curve> c = Curve::make(m, truth);
  EXPECT_TRUE(c.has_value());
  Problem p;
  p.model = std::string(model_name(m));
  p.METHOD = 4;
  p.MFIT = 0;
  p.MAXIT = 200;
  for (double h : kHeads) p.retention.push_back({h, c->theta(h), 1.0});
  for (double h : {5.0, 50.0, 300.0, 2000.0, 10000.0})
    p.kd.push_back({h, std::pow(10.0, c->log10_k(h)), 1.0});
  const auto table = coefficient_table(m);
  for (size_t k = 0; k < truth.size(); ++k)
    p.model_coefficients.push_back(
        {std::string(table[k].name), start[k], bool(free[k])});
  return p;
}

TEST(NamedModels, SyntheticCoefficientsAreRecovered) {
  struct Case {
    int line;
    NamedModel model;
    std::vector<double> truth;
    std::vector<double> scale;  // start = truth * scale
    std::vector<bool> free;
  };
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
      EXPECT_NEAR(a.model_coefficients[k].value, c.truth[k],
                  1e-3 * std::fabs(c.truth[k]) + 1e-9);
    }
    EXPECT_LT(a.SSQ, 1e-10);
    EXPECT_EQ(a.fitted_retention.size(), kHeads.size());
    EXPECT_EQ(a.fitted_kd.size(), 5u);
  }
}

TEST(NamedModels, BadInputIsRefusedWithTheDomainMessage) {
  const std::vector<bool> all(6, true);
  struct Case {
    int line;
    std::string model;
    std::vector<double> start;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "kosugi-mualem", {0.05, 0.42, -150.0, 1.6, 0.5, 30.0},
       std::string(*domain_error(NamedModel::kKosugiMualem,
                                 std::vector<double>{0.05, 0.42, -150.0, 1.6,
                                                     0.5, 30.0}))},
      {__LINE__, "kosugi-mualem", {0.45, 0.42, 150.0, 1.6, 0.5, 30.0},
       "theta_s must exceed theta_r"},
      {__LINE__, "kosugi-mualem", {0.05, 0.42, 150.0}, 
       "kosugi-mualem has 6 coefficients, 3 given"},
      {__LINE__, "vg-lognormal\n", {},
       "model \"vg-lognormal?\" is not one of kosugi-mualem, durner-mualem, "
       "fx-mualem, pdi"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Problem p;
    p.model = c.model;
    p.MAXIT = 50;
    p.retention = {{10, 0.4, 1}, {100, 0.3, 1}, {1000, 0.2, 1}};
    for (double v : c.start) p.model_coefficients.push_back({"x", v, true});
    const Analysis a = analyse(p);
    EXPECT_EQ(a.outcome, Outcome::kAbandoned);
    EXPECT_EQ(a.abandon_reason, AbandonReason::kModel);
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
  Problem vg = p;
  vg.MTYPE = 3;
  const double defaults[7] = {0.05, 0.45, 0.02, 1.5, 0.0, 0.5, 10.0};
  for (int k = 0; k < 7; ++k)
    vg.coefficients[size_t(k)] = {"C" + std::to_string(k + 1), defaults[k],
                                  k < 4};
  const Analysis v = analyse(vg);
  ASSERT_EQ(v.outcome, Outcome::kFitted);
  p.model = "durner-mualem";
  const Analysis d = analyse(p);
  ASSERT_EQ(d.outcome, Outcome::kFitted) << d.abandon_line;
  EXPECT_LE(d.SSQ, v.SSQ * (1.0 + 1e-6));
  // Retention alone: l and Ks are held.
  EXPECT_FALSE(d.model_coefficients[7].free);
  EXPECT_FALSE(d.model_coefficients[8].free);
}

TEST(NamedModels, PropertyTableRunsFromWetToDry) {
  Problem p = synthetic(NamedModel::kKosugiMualem,
                        {0.05, 0.42, 150.0, 1.6, 0.5, 30.0},
                        {0.05, 0.42, 150.0, 1.6, 0.5, 30.0},
                        std::vector<bool>(6, false));
  p.MAXIT = 0;
  p.property_table = true;
  p.NPTS = 9;
  const Analysis a = analyse(p);
  ASSERT_TRUE(a.table.has_value());
  ASSERT_EQ(a.table->rows.size(), 9u);
  for (size_t i = 1; i < a.table->rows.size(); ++i) {
    EXPECT_LT(a.table->rows[i].WC, a.table->rows[i - 1].WC);
    EXPECT_GT(a.table->rows[i].P, a.table->rows[i - 1].P);
    EXPECT_LT(a.table->rows[i].LOGK, a.table->rows[i - 1].LOGK);
  }
  EXPECT_DOUBLE_EQ(a.table->end.LOGK, std::log10(30.0));
  EXPECT_DOUBLE_EQ(a.table->rows[4].WC, 0.05 + 0.37 * 0.5);
  EXPECT_NEAR(a.table->rows[4].P, 150.0, 1e-6);  // Se 1/2 at h_m
}

}  // namespace
}  // namespace analysis
