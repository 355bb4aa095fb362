// File names, CSV cells, the progress line and the summary CSV's header.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <set>

#include "batch/csv.h"
#include "batch/fit.h"
#include "batch/json_keys.h"
#include "batch/json_output.h"
#include "batch/file_names.h"
#include "batch/numbers.h"
#include "batch/progress.h"
#include "batch/summary_csv.h"
#include "batch/summary_table.h"
#include "figures/output.h"

namespace batch {
namespace {

// Unsafe bytes become underscores one for one, so the two bytes of an accented letter give two. A
// dot is replaced only at the start: "../../etc/passwd" becomes "_._.._etc_passwd", in which the
// later dots are harmless without their slashes. An empty id still gets a name, and a long one is
// cut to 100 characters.
TEST(FileNames, IdsBecomeSafeNamesInsideTheFolder) {
  struct Case {
    int line;
    // A std::string with its length, not a char pointer, because one id holds a null byte in the
    // middle.
    std::string id;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "1010", "1010"},
      {__LINE__, "Plot A/3", "Plot_A_3"},
      {__LINE__, "../../etc/passwd", "_._.._etc_passwd"},
      {__LINE__, "..", "_."},
      {__LINE__, ".hidden", "_hidden"},
      {__LINE__, "", "_"},
      {__LINE__, std::string("a\0b", 3), "a_b"},
      {__LINE__, "sol\xC3\xA9", "sol__"},
      {__LINE__, std::string(150, 'x'), std::string(100, 'x')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(safe_name(c.id), c.want);
  }
}

// Names are compared without regard to case, as some file systems do. A_B therefore meets a_b, and
// A_B-2 meets a_b-2, which leaves A_B-3. The id "a_b-2" finds its own name taken and gets a suffix
// of its own, and a:b finds 2 and 3 in use and takes 4. The results depend on the order of the
// calls.
TEST(FileNames, IdsThatMeetGetANumberedSuffix) {
  FileNamer namer;
  std::vector<std::string> got;
  for (const char* id : {"a/b", "a_b", "A_B", "a_b-2", "a:b"}) {
    got.push_back(namer.name(id));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a_b", "a_b-2", "A_B-3", "a_b-2-2",
                                           "a_b-4"}));
}

// --plot names figures by the report's name; the figures' own guard takes
// it as it is, and makes any id the same name.
TEST(FileNames, FiguresTakeTheSameNames) {
  // One namer for the whole list, so that suffixed names also go through the figures' guard: a_b
  // comes after a/b here and is named a_b-2.
  FileNamer namer;
  const std::vector<std::string> ids = {
      "1010", "Plot A/3", "../../etc/passwd", "..", ".hidden", "", "a/b",
      "a_b",  "A_B",      std::string("a\0b", 3), "sol\xC3\xA9",
      std::string(150, 'x')};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(figures::safe_name(id), safe_name(id));
    const std::string name = namer.name(id);
    EXPECT_EQ(figures::safe_name(name), name);
  }
}

TEST(CsvCells, QuotedOnlyWhenTheyMustBe) {
  EXPECT_EQ(csv_field("plain"), "plain");
  EXPECT_EQ(csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(csv_field("say \"x\""), "\"say \"\"x\"\"\"");
  EXPECT_EQ(csv_field("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(csv_field(" padded"), "\" padded\"");
  // The way back: split_line removes the quotes, keeps the comma inside them and turns a doubled
  // quote into one.
  EXPECT_EQ(split_line("\"a,b\",c,\"d\"\"e\"", ','),
            (std::vector<std::string>{"a,b", "c", "d\"e"}));
}

TEST(Numbers, ShortestRoundTripAndNothingForNaN) {
  EXPECT_EQ(shortest(0.1), "0.1");
  EXPECT_EQ(shortest(1e-5), "1e-05");
  EXPECT_EQ(shortest(1936.91), "1936.91");
  // The double next to 0.3 that 0.1 + 0.2 gives. It needs all 17 digits, as fewer would read back
  // as another number.
  EXPECT_EQ(shortest(0.30000000000000004), "0.30000000000000004");
  EXPECT_EQ(shortest(std::nan("")), "");
  EXPECT_EQ(shortest(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(rounded(0.123456, 4), "0.1235");
  EXPECT_EQ(rounded(std::nullopt, 4), "-");
}

// The bar has 20 cells: 365 of 730 fill 10, and 10 of 7300 fill none. The time left is what
// remains divided by the rate, so 7290 samples at 10/s are 729 s, or 12:09. With nothing done
// there is no rate to divide by, and both are left out.
TEST(Progress, TheLineSaysDoneRateAndTimeLeft) {
  EXPECT_EQ(progress_text(0, 730, 0.0),
            "[....................]  0/730 samples");
  EXPECT_EQ(progress_text(365, 730, 0.5),
            "[##########..........]  365/730 samples  730/s  0:01 left");
  EXPECT_EQ(progress_text(730, 730, 1.0),
            "[####################]  730/730 samples  730/s  0:00 left");
  EXPECT_EQ(progress_text(10, 7300, 1.0),
            "[....................]  10/7300 samples  10/s  12:09 left");
}

// Coefficients take four columns each. Those that only named models have come after rank, at the
// end, which leaves the positions of the columns before them as they are.
TEST(SummaryCsv, ColumnsInTheirDocumentedOrder) {
  EXPECT_EQ(
      summary_header(),
      "id,model,outcome,converged,nit,n_theta,n_kd,"
      "theta_r,theta_r_se,theta_r_lo95,theta_r_hi95,"
      "theta_s,theta_s_se,theta_s_lo95,theta_s_hi95,"
      "alpha_per_cm,alpha_per_cm_se,alpha_per_cm_lo95,alpha_per_cm_hi95,"
      "n,n_se,n_lo95,n_hi95,m,m_se,m_lo95,m_hi95,l,l_se,l_lo95,l_hi95,"
      "Ks_cm_per_d,Ks_cm_per_d_se,Ks_cm_per_d_lo95,Ks_cm_per_d_hi95,"
      "r2,ssq_theta,ssq_kd,ssq_weighted,rmse_theta,rmse_kd,aic,aicc,bic,"
      "warnings,diagnostics,diagnostic_texts,Ks_log10_lower,Ks_log10_upper,"
      "alpha_log10_lower,alpha_log10_upper,starts,starts_near_best,"
      "automatic_start_best,delta_aicc,rank,"
      "h_m_cm,h_m_cm_se,h_m_cm_lo95,h_m_cm_hi95,"
      "sigma,sigma_se,sigma_lo95,sigma_hi95,w2,w2_se,w2_lo95,w2_hi95,"
      "alpha2_per_cm,alpha2_per_cm_se,alpha2_per_cm_lo95,alpha2_per_cm_hi95,"
      "n2,n2_se,n2_lo95,n2_hi95,h_r_cm,h_r_cm_se,h_r_cm_lo95,h_r_cm_hi95,"
      "h_max_cm,h_max_cm_se,h_max_cm_lo95,h_max_cm_hi95,"
      "omega,omega_se,omega_lo95,omega_hi95\n");
}

TEST(SummaryCsv, EveryCellIsOfItsColumnsKind) {
  FitSettings settings;
  SampleFit skipped;
  skipped.id = "a,b";
  skipped.reason = "no data";
  const std::vector<SummaryCell> cells = summary_cells(skipped, settings);
  const std::vector<SummaryCell::Kind> kinds = summary_column_kinds();
  ASSERT_EQ(cells.size(), summary_columns().size());
  ASSERT_EQ(kinds.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(summary_columns()[i]);
    // An empty cell is allowed in any column; a filled one must be of the kind declared for its
    // column.
    EXPECT_TRUE(cells[i].kind == SummaryCell::Kind::kEmpty ||
                cells[i].kind == kinds[i]);
  }
  // Each comma opens one cell. 28 are the seven classic coefficients by four columns, 9 run from
  // r2 to bic, and the reason then lands in the warnings column. After it come 9 up to
  // automatic_start_best, 2 for delta_aicc and rank, and 32 for eight more coefficients.
  EXPECT_EQ(summary_row(skipped, settings),
            "\"a,b\",vg-mualem,skipped,,,0,0" + std::string(28 + 9, ',') +
                ",no data" + std::string(9 + 2 + 32, ',') + "\n");
}

// A fit that threw keeps its place in the CSV and the JSON, with why.
TEST(FailedFit, KeepsItsRowsWithTheReason) {
  FitSettings settings;
  const SampleFit fit = failed_fit("s1", "std::bad_alloc");
  EXPECT_EQ(summary_row(fit, settings),
            "s1,vg-mualem,skipped,,,0,0" + std::string(28 + 9, ',') +
                ",the fit failed: std::bad_alloc" +
                std::string(9 + 2 + 32, ',') + "\n");
  const auto j = nlohmann::ordered_json::parse(sample_json(fit, settings, true));
  EXPECT_EQ(j["id"], "s1");
  EXPECT_EQ(j["outcome"], "skipped");
  EXPECT_EQ(j["reason"], "the fit failed: std::bad_alloc");
  // Asked with contains, since operator[] on a const object may not be used for an absent key.
  EXPECT_FALSE(j.contains("starts"));
  EXPECT_EQ(j["diagnostics"], nlohmann::ordered_json::array());
}

// The keys of every object in `j` but those of coefficients and
// log10_limits (named by the coefficient keys) and the "<key>_null"
// reasons.
void collect_keys(const nlohmann::ordered_json& j, bool coefficients,
                  std::set<std::string>& keys) {
  if (j.is_array()) {
    for (const auto& item : j) collect_keys(item, false, keys);
    return;
  }
  if (!j.is_object()) return;
  for (const auto& [key, value] : j.items()) {
    const bool reason = key.ends_with(json_key::kNullSuffix);
    if (!reason && !coefficients) keys.insert(key);
    // The flag covers one level only: names such as theta_r are passed over, while the keys inside
    // each of them, such as value or se, are collected again.
    collect_keys(value,
                 key == json_key::kCoefficients || key == json_key::kLog10Limits,
                 keys);
  }
}

TEST(JsonKeys, EveryKeyWrittenIsANamedConstantAndNoneTwice) {
  const std::set<std::string> named(json_key::kEveryKey.begin(),
                                    json_key::kEveryKey.end());
  // A set drops repeats, so equal sizes mean that no key is listed twice.
  EXPECT_EQ(named.size(), json_key::kEveryKey.size());
  // The sample and settings are chosen to bring out as many optional keys as possible: both kinds
  // of data, a property table, a fixed coefficient, a stop after two iterations and a named id
  // column.
  Sample sample;
  sample.id = "s";
  const double heads[] = {0, 10, 30, 100, 300, 1000, 15000};
  const double theta[] = {0.45, 0.43, 0.38, 0.30, 0.22, 0.16, 0.10};
  for (int i = 0; i < 7; ++i) {
    sample.retention.push_back({heads[i], theta[i], 0.0});
    sample.kd.push_back({heads[i], 100.0 / (1.0 + heads[i]), 0.0});
  }
  sample.kd_kind = KdKind::kKofH;
  FitSettings settings;
  settings.property_table = true;
  settings.coefficients[0].state = CoefficientChoice::State::kFixed;
  settings.MAXIT = 2;  // not converged: a diagnostic
  const SampleFit fit = fit_sample(sample, settings);
  ASSERT_EQ(fit.outcome, SampleOutcome::kFitted) << fit.reason;
  ASSERT_FALSE(fit.diagnostics.empty());
  ReadOptions read;
  read.id_column = "code";
  const std::string files[] = {"a.csv"};
  const std::string text = json_head(settings, read, files) +
                           sample_json(fit, settings, true) + json_tail(false);
  std::set<std::string> keys;
  collect_keys(nlohmann::ordered_json::parse(text), false, keys);
  for (const std::string& key : keys) EXPECT_TRUE(named.contains(key)) << key;
  // Guards against an output so bare that the loop above would pass with hardly a key to check.
  EXPECT_GT(keys.size(), 70u);
}

TEST(SummaryTable, NoControlCharacterReachesTheTerminal) {
  // Escape, tab and delete each become a question mark. The "[2J" after the escape stays, since
  // without it the terminal shows it as plain text.
  EXPECT_EQ(printable("a\x1b[2Jb\tc\x7f"), "a?[2Jb?c?");
}

}  // namespace
}  // namespace batch
