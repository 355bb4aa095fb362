// Several models per sample: the --model list, the scores, --best, and the
// rows and JSON of the models after the classic six.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/model_choice.h"
#include "batch/csv.h"
#include "batch/fit.h"
#include "batch/fit_settings.h"
#include "batch/json_keys.h"
#include "batch/json_output.h"
#include "batch/summary_csv.h"
#include "batch/summary_table.h"

namespace batch {
namespace {

using Names = std::vector<std::string>;

// Reads the names back from the parsed settings instead of from the text, so a test compares the
// models the parser really set up, in their order.
Names names_of(const ModelList& list) {
  Names out;
  for (const FitSettings& s : list.models) out.emplace_back(model_name(s));
  return out;
}

// Each row gives a list as typed and what must come of it. Spaces around a name are dropped, a
// repeated name counts once at its first place ("pdi,pdi,vg-mualem" gives pdi, vg-mualem), and
// case matters. "all" stands for the whole list only on its own: next to another name it is an
// unknown model. A trailing comma leaves an empty name, which is an error.
TEST(ModelList, NamesInTheirOrderAndTheUnknownOneNamed) {
  const Names kAll{"vg-free-mualem", "vg-free-burdine", "vg-mualem",
                   "vg-burdine",     "bc-mualem",       "bc-burdine",
                   "kosugi-mualem",  "durner-mualem",   "fx-mualem",
                   "pdi"};
  struct Case {
    // The row's own __LINE__, shown by SCOPED_TRACE, so that a failure inside the shared loop
    // leads back to its row.
    int line;
    const char* text;
    Names want;
    const char* error;  // the message's start; "" when usable
  };
  const Case kCases[] = {
      {__LINE__, "vg-mualem", {"vg-mualem"}, ""},
      {__LINE__, "pdi", {"pdi"}, ""},
      {__LINE__, "pdi,bc-mualem", {"pdi", "bc-mualem"}, ""},
      {__LINE__, " pdi , bc-mualem ", {"pdi", "bc-mualem"}, ""},
      {__LINE__, "pdi,pdi,vg-mualem", {"pdi", "vg-mualem"}, ""},
      {__LINE__, "all", kAll, ""},
      {__LINE__, "pdi,vgm", {}, "unknown model 'vgm'; expected names"},
      {__LINE__, "all,pdi", {}, "unknown model 'all'"},
      {__LINE__, "pdi,", {}, "an empty model name"},
      {__LINE__, "", {}, "an empty model name"},
      {__LINE__, "PDI", {}, "unknown model 'PDI'"},
  };
  FitSettings base;
  // A mark to look for below: it shows that each parsed model starts as a copy of the base
  // settings.
  base.MAXIT = 7;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const ModelList list = parse_model_list(c.text, base);
    // For the rows with an error this also asks for an empty list: "pdi,vgm" must not hand back
    // pdi alone.
    EXPECT_EQ(names_of(list), c.want);
    EXPECT_TRUE(list.error.starts_with(c.error)) << list.error;
    // starts_with("") holds for any text, so the check above can't see an unexpected error on a
    // usable row; this one can.
    EXPECT_EQ(list.error.empty(), std::string(c.error).empty());
    for (const FitSettings& s : list.models) EXPECT_EQ(s.MAXIT, 7);
  }
}

// The fixed l sits in the base settings and so reaches both models. The parser accepts the pair;
// it is settings_refusal, asked model by model, that lets the classic one pass and turns the named
// one down with its name in the message.
TEST(ModelList, CoefficientFlagsAreRefusedForANamedModel) {
  FitSettings base;
  ASSERT_FALSE(apply_fix(base, "l=0.5"));
  const ModelList list = parse_model_list("vg-mualem,kosugi-mualem", base);
  ASSERT_EQ(list.models.size(), 2u);
  EXPECT_EQ(settings_refusal(list.models[0]), std::nullopt);
  EXPECT_EQ(settings_refusal(list.models[1]),
            "--fix, --free and --start apply to the classic models; "
            "kosugi-mualem makes its own starts");
}

// UNSODA 1015, laboratory drying (examples/unsoda/lab_drying_h_t.csv):
// 11 points, enough for an AICc of every model.
Sample unsoda_1015() {
  Sample s;
  s.id = "1015";
  const double h[] = {0, 20, 30, 40, 50, 70, 100, 200, 430, 640, 1050};
  const double theta[] = {0.2628, 0.237, 0.223, 0.211,  0.2035, 0.1855,
                          0.169,  0.151, 0.1399, 0.131, 0.1159};
  // The bound is written out: both arrays hold 11 values in matching order, so a point added to
  // one needs its partner in the other and a new bound.
  for (int i = 0; i < 11; ++i) s.retention.push_back({h[i], theta[i], 0.0});
  return s;
}

// For texts known to be usable. A failed EXPECT doesn't stop the test, and ASSERT can't be used in
// a function that returns a value, so a bad text would come back as an empty list, on which the
// callers' front() is undefined.
std::vector<FitSettings> models_of(const char* text) {
  ModelList list = parse_model_list(text, FitSettings{});
  EXPECT_TRUE(list.error.empty()) << list.error;
  return list.models;
}

// The row's cells by column name.
std::map<std::string, std::string> row_of(const SampleFit& fit,
                                          const FitSettings& settings) {
  const std::vector<std::string> columns = summary_columns();
  std::string line = summary_row(fit, settings);
  // Drops the line end, which would otherwise stay in the last cell and make an empty one look
  // filled.
  line.pop_back();
  const std::vector<std::string> cells = split_line(line, ',');
  EXPECT_EQ(cells.size(), columns.size());
  std::map<std::string, std::string> row;
  // Bounded by both sizes, so that a row of the wrong length is reported by the check above
  // instead of being read past its end.
  for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
    row[columns[i]] = cells[i];
  }
  return row;
}

// Fits one sample with five models once for the whole suite, since the tests only read the
// results. Entry i of fits_ belongs to entry i of models_, which the tests rely on when they pass
// the two together; the order in the list also matters, as several tests take index 0 to be
// kosugi-mualem. A test that changed either vector would change what the later ones see.
class SeveralModels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    models_ = new std::vector<FitSettings>(
        models_of("kosugi-mualem,vg-mualem,durner-mualem,fx-mualem,pdi"));
    fits_ = new std::vector<SampleFit>(
        fit_sample_models(unsoda_1015(), *models_));
  }
  static void TearDownTestSuite() {
    delete fits_;
    delete models_;
  }
  static std::vector<FitSettings>* models_;
  static std::vector<SampleFit>* fits_;
};
std::vector<FitSettings>* SeveralModels::models_ = nullptr;
std::vector<SampleFit>* SeveralModels::fits_ = nullptr;

// Works the scores out a second time from each analysis and compares them with those stored in the
// fit and those written to its CSV row.
TEST_F(SeveralModels, EveryModelFittedAndScoredAgainstTheLowestAicc) {
  ASSERT_EQ(fits_->size(), models_->size());
  std::vector<double> aicc;
  for (std::size_t i = 0; i < fits_->size(); ++i) {
    const SampleFit& fit = (*fits_)[i];
    SCOPED_TRACE(fit.model_label);
    EXPECT_EQ(fit.model_label, model_name((*models_)[i]));
    ASSERT_EQ(fit.outcome, SampleOutcome::kFitted) << fit.reason;
    // Asserted, not expected: the next line and the second loop read through these optionals.
    ASSERT_TRUE(fit.score && fit.score->aicc);
    aicc.push_back(*analysis::aicc(*fit.analysis));
  }
  const double lowest = *std::min_element(aicc.begin(), aicc.end());
  for (std::size_t i = 0; i < fits_->size(); ++i) {
    const analysis::ModelScore& s = *(*fits_)[i].score;
    EXPECT_DOUBLE_EQ(s.delta_aicc, aicc[i] - lowest);
    // A rank is one more than the number of strictly lower values, so equal ones share it: AICc of
    // 1, 1 and 3 rank 1, 1 and 3.
    const int below = int(std::count_if(aicc.begin(), aicc.end(),
                                        [&](double a) { return a < aicc[i]; }));
    EXPECT_EQ(s.rank, below + 1);
    const std::map<std::string, std::string> row =
        row_of((*fits_)[i], (*models_)[i]);
    EXPECT_EQ(row.at("rank"), std::to_string(s.rank));
    EXPECT_DOUBLE_EQ(std::stod(row.at("delta_aicc")), s.delta_aicc);
    EXPECT_EQ(row.at("model"), model_name((*models_)[i]));
  }
}

// A named model fills the classic columns of the coefficients it has by
// name, and its own; l and Ks of a retention fit stay empty.
TEST_F(SeveralModels, EachModelFillsTheColumnsOfItsCoefficients) {
  const Names kCoefficientColumns{
      "theta_r", "theta_s", "alpha_per_cm", "n",        "m",
      "l",       "Ks_cm_per_d", "h_m_cm",   "sigma",    "w2",
      "alpha2_per_cm", "n2",    "h_r_cm",   "h_max_cm", "omega"};
  // Looked up with at(), so a model added to the fixture without an entry here throws and fails
  // the test.
  const std::map<std::string, Names> kFilled{
      {"kosugi-mualem", {"theta_r", "theta_s", "h_m_cm", "sigma"}},
      {"vg-mualem", {"theta_r", "theta_s", "alpha_per_cm", "n", "m"}},
      {"durner-mualem",
       {"theta_r", "theta_s", "alpha_per_cm", "n", "w2", "alpha2_per_cm",
        "n2"}},
      {"fx-mualem",
       {"theta_r", "theta_s", "alpha_per_cm", "n", "m", "h_r_cm", "h_max_cm"}},
      {"pdi", {"theta_r", "theta_s", "alpha_per_cm", "n"}},
  };
  for (std::size_t i = 0; i < fits_->size(); ++i) {
    const std::string name(model_name((*models_)[i]));
    SCOPED_TRACE(name);
    const std::map<std::string, std::string> row =
        row_of((*fits_)[i], (*models_)[i]);
    const Names& filled = kFilled.at(name);
    // Goes through the whole column list, not just the filled ones, so a value written under
    // another model's coefficient fails as well as a missing one.
    for (const std::string& column : kCoefficientColumns) {
      const bool want = std::find(filled.begin(), filled.end(), column) !=
                        filled.end();
      EXPECT_EQ(!row.at(column).empty(), want) << column;
    }
  }
}

TEST_F(SeveralModels, TheTableShowsTheModelAndItsSharedCoefficients) {
  // 4 and 13 are the lengths of "1015" and "kosugi-mualem", so the start of the row has just the
  // two spaces between columns and no padding.
  const std::string row = table_row((*fits_)[0], 4, 13);
  // kosugi-mualem has no alpha, n or m: dashes.
  EXPECT_TRUE(row.starts_with("1015  kosugi-mualem  converged")) << row;
  // One hyphen belongs to the model's name, the other four are cells without a value. A minus sign
  // or a negative exponent in a number would be counted too.
  EXPECT_EQ(std::count(row.begin(), row.end(), '-'), 1 + 4) << row;
}

TEST_F(SeveralModels, JsonNamesANamedModelsCoefficientsByItsTable) {
  const SampleFit& kosugi = (*fits_)[0];
  const auto j = nlohmann::json::parse(sample_json(kosugi, (*models_)[0], true));
  EXPECT_EQ(j.at(json_key::kModel), "kosugi-mualem");
  EXPECT_EQ(j.at(json_key::kMTYPE), 0);
  Names keys;
  for (const auto& [key, value] : j.at(json_key::kCoefficients).items()) {
    keys.push_back(key);
  }
  // Sorted so that the order in the object doesn't matter. Capitals come first in this byte order,
  // hence Ks before h_m.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (Names{"Ks", "h_m", "l", "sigma", "theta_r", "theta_s"}));
  const auto& h_m = j.at(json_key::kCoefficients).at("h_m");
  EXPECT_EQ(h_m.at(json_key::kFree), true);
  EXPECT_TRUE(h_m.at(json_key::kSe).is_number());
  EXPECT_TRUE(j.at(json_key::kRank).is_number_integer());
  // Only the four fitted coefficients have a row in the matrix. l and Ks are listed among the
  // coefficients above but are not fitted to retention data, so they are absent here.
  EXPECT_EQ(j.at(json_key::kCorrelation).at(json_key::kCoefficients),
            (nlohmann::json{"theta_r", "theta_s", "h_m", "sigma"}));
}

TEST_F(SeveralModels, BestKeepsRankOne) {
  const SampleFit best = best_fit(*fits_);
  ASSERT_TRUE(best.score);
  EXPECT_EQ(best.score->rank, 1);
  // Exact equality is right here: the lowest AICc minus itself is zero without rounding.
  EXPECT_EQ(best.score->delta_aicc, 0.0);
}

// A fit with no more than an id, a label and a score. The rank is given, not computed, so best_fit
// is tested apart from the ranking.
SampleFit scored(std::string model, std::optional<double> aicc, int rank) {
  SampleFit fit;
  fit.id = "s";
  fit.model_label = std::move(model);
  fit.score = analysis::ModelScore{aicc, aicc ? 0.0 : 0.0, rank};
  return fit;
}

TEST(BestFit, RankOneOrTheFirstWithWhyNoneWon) {
  struct Case {
    int line;
    std::vector<SampleFit> fits;
    const char* want;
    bool warned;
  };
  std::vector<Case> cases;
  cases.push_back({__LINE__, {scored("a", 3.0, 2), scored("b", 1.0, 1)}, "b",
                   false});
  // Equal AICc share rank 1: the first of them.
  cases.push_back({__LINE__,
                   {scored("a", 3.0, 3), scored("b", 1.0, 1),
                    scored("c", 1.0, 1)},
                   "b", false});
  // Rank 0 means not ranked. With no AICc to go by the first model is kept, and kWarningNoBest
  // says that it didn't win.
  cases.push_back({__LINE__,
                   {scored("a", std::nullopt, 0), scored("b", std::nullopt, 0)},
                   "a", true});
  // A fit without a score, as opposed to one with an empty score: there was nothing to choose
  // between, so no warning is due.
  SampleFit alone;
  alone.model_label = "a";
  cases.push_back({__LINE__, {alone}, "a", false});
  // Not const, because best_fit is given the row's fits by move; each row can be used once.
  for (Case& c : cases) {
    SCOPED_TRACE(c.line);
    const SampleFit best = best_fit(std::move(c.fits));
    EXPECT_EQ(best.model_label, c.want);
    const bool warned = std::any_of(
        best.warnings.begin(), best.warnings.end(),
        [](const Warning& w) { return w.code == kWarningNoBest; });
    EXPECT_EQ(warned, c.warned);
  }
}

TEST(FitSampleModels, AModelThatCannotBeFittedIsNotRanked) {
  Sample s = unsoda_1015();
  s.retention.resize(7);  // durner-mualem frees 7 coefficients
  const std::vector<FitSettings> models = models_of("vg-mualem,durner-mualem");
  const std::vector<SampleFit> fits = fit_sample_models(s, models);
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0].outcome, SampleOutcome::kFitted) << fits[0].reason;
  EXPECT_EQ(fits[1].outcome, SampleOutcome::kSkipped);
  EXPECT_EQ(fits[1].reason,
            "7 points for 7 free coefficients (a fit needs 8 or more)");
  // Both fits carry a score, also the skipped one. Its rank 0 is what tells it apart, and the row
  // below must show that as an empty cell, not as a 0.
  ASSERT_TRUE(fits[0].score && fits[1].score);
  EXPECT_EQ(fits[0].score->rank, 1);
  EXPECT_EQ(fits[1].score->rank, 0);
  const std::map<std::string, std::string> row = row_of(fits[1], models[1]);
  EXPECT_EQ(row.at("rank"), "");
  EXPECT_EQ(row.at("delta_aicc"), "");
  EXPECT_EQ(row.at("outcome"), "skipped");
}

TEST(FitSampleModels, ANamedModelNeedsRetentionData) {
  Sample s;
  s.id = "k";
  s.kd_kind = KdKind::kKofH;
  for (double h : {1.0, 10.0, 100.0, 1000.0, 3000.0}) {
    // Conductivity only, falling from 5 at h = 1. The retention list stays empty, and that alone
    // must lead to the skip.
    s.kd.push_back({h, 10.0 / (1.0 + h), 0.0});
  }
  const SampleFit fit = fit_sample(s, models_of("pdi").front());
  EXPECT_EQ(fit.outcome, SampleOutcome::kSkipped);
  EXPECT_EQ(fit.reason, "pdi needs retention data for its start");
}

// Whatever a fit leaves in a named model's coefficients and statistics, no
// NaN or Inf reaches a CSV cell, the table or the JSON.
TEST(NamedModelOutputs, NoNaNOrInfText) {
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Besides the three values that are not finite, finite ones that can turn into them: 1e308
  // overflows when squared or multiplied by 10, and 1 / 5e-324 is infinite. -0.0 checks the sign
  // of zero.
  const double kOdd[] = {kInf, -kInf, kNaN, 1e308, -0.0, 5e-324};
  FitSettings settings = models_of("durner-mualem").front();
  for (double odd : kOdd) {
    SCOPED_TRACE(odd);
    SampleFit fit;
    fit.id = "x";
    fit.model_label = "durner-mualem";
    fit.outcome = SampleOutcome::kFitted;
    analysis::Analysis a;
    a.outcome = analysis::Outcome::kFitted;
    a.MTYPE = 0;
    a.MFIT = 1;
    a.model = "durner-mualem";
    a.NOBS = 9;
    a.NFREE = 7;
    for (const char* name : {"theta_r", "theta_s", "alpha", "n", "w2",
                             "alpha2", "n2", "l", "Ks"}) {
      a.model_coefficients.push_back({name, odd, true});
    }
    // Copied once the list is full, so the starting values are odd as well.
    a.model_initial = a.model_coefficients;
    // Seven estimates for nine coefficients, numbered from 1: l and Ks, last in the list, have
    // none.
    for (int k = 1; k <= 7; ++k) {
      a.estimates.push_back({k, "", odd, true, odd, odd, odd, odd});
    }
    a.SSQ = odd;
    a.sums.retention = odd;
    a.sums.retention_weighted = odd;
    a.RSQUARED = odd;
    a.correlation[1][0] = odd;
    // Has to follow the assignments above, since the statistics are derived from the analysis as
    // it stands at this call.
    fit.statistics = statistics_of(a);
    fit.analysis = a;
    fit.score = analysis::ModelScore{std::nullopt, 0.0, 0};
    for (const std::string& text :
         {summary_row(fit, settings), table_row(fit, 2, 13),
          sample_json(fit, settings, true)}) {
      // The search covers the whole text, with keys, names and messages, so a word such as
      // "information" in an output would fail here too.
      for (const char* bad : {"nan", "NaN", "inf", "Inf"}) {
        EXPECT_EQ(text.find(bad), std::string::npos) << bad << " in " << text;
      }
    }
  }
}

// A single classic model is described by model and MTYPE alone. A list is added once there are
// several models or a named one, even if that is the only one, and the best key appears only when
// asked for.
TEST(ModelChoiceJson, TheSettingsNameEveryModel) {
  struct Case {
    int line;
    const char* models;
    bool best;
    const char* model;  // settings.model
    int MTYPE;
    // Braces around strings make a JSON array, also with one element, so {"pdi"} is a list of one;
    // nullptr makes the null that stands for an absent key.
    nlohmann::json listed;  // settings.models; null: no such key
  };
  const Case kCases[] = {
      {__LINE__, "vg-burdine", false, "vg-burdine", 4, nullptr},
      {__LINE__, "pdi", false, "pdi", 0, {"pdi"}},
      {__LINE__, "bc-mualem,pdi", false, "bc-mualem", 5, {"bc-mualem", "pdi"}},
      {__LINE__, "pdi,bc-mualem", true, "pdi", 0, {"pdi", "bc-mualem"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::vector<FitSettings> models = models_of(c.models);
    const std::string files[] = {"a.csv"};
    std::string text =
        json_head(models.front(), models, c.best, ReadOptions{}, files);
    // Head and tail with no sample between them already form a complete document, with an empty
    // samples array.
    text += json_tail(false);
    const auto j = nlohmann::json::parse(text).at(json_key::kSettings);
    EXPECT_EQ(j.at(json_key::kModel), c.model);
    EXPECT_EQ(j.at(json_key::kMTYPE), c.MTYPE);
    if (c.listed.is_null()) {
      EXPECT_FALSE(j.contains(json_key::kModels));
    } else {
      EXPECT_EQ(j.at(json_key::kModels), c.listed);
    }
    EXPECT_EQ(j.contains(json_key::kBest), c.best);
  }
}

}  // namespace
}  // namespace batch
