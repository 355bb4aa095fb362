/*
 * Checks the cells and pages of the batch overview with synthetic samples whose seeds are fixed.
 * The first test takes one sample through each way a cell can end: fitted, abandoned, without
 * retention data, and skipped. The second mixes such cells, checks how they fall on pages and
 * renders the pages to PDF.
 */
#include "figures/overview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/testing.h"
#include "figures/testing.h"
#include "plot/file.h"
#include "plot/render.h"

namespace figures {
namespace {

// The fifth value, 0.375, equals 1 - 1/1.6, with 1.6 the fourth.
const analysis::testing::Values kLoam{0.05, 0.43, 0.02, 1.6, 0.375, 0.5, 30.0};
const analysis::testing::Values kStart{0.03, 0.45, 0.015, 1.4, 0.3, 0.5, 20.0};

analysis::Problem loam(std::uint64_t seed) {
  return analysis::testing::synthetic(3, 4, 1, kLoam, kStart, {2, 3, 4}, 12,
                                      0.02, seed);
}

TEST(Overview, CellsOfFittedFailedAndSkippedSamples) {
  const analysis::Analysis fitted = analysis::analyse(loam(1));
  ASSERT_EQ(fitted.outcome, analysis::Outcome::kFitted);
  const plot::Panel ok = overview_cell(fitted, "1010");
  EXPECT_EQ(ok.failed, std::nullopt);
  ASSERT_EQ(ok.series.size(), 2u);
  EXPECT_EQ(ok.series[0].x.size(), 12u);
  EXPECT_TRUE(ok.series[0].edge_points);
  // rfind from position 0 tests a prefix, so the third decimal of R² is left open.
  EXPECT_EQ(ok.title.rfind("1010   R^{2} = 0.99", 0), 0u) << ok.title;

  analysis::Problem bad = loam(2);
  // 0.01 lies below the first value of both sets above, 0.05 and 0.03.
  bad.coefficients[1].value = 0.01;  // WCS below WCR
  const analysis::Analysis abandoned = analysis::analyse(bad);
  ASSERT_EQ(abandoned.outcome, analysis::Outcome::kAbandoned);
  const plot::Panel failed = overview_cell(abandoned, "1020");
  ASSERT_TRUE(failed.failed.has_value());
  EXPECT_EQ(failed.failed->rfind("abandoned: ", 0), 0u) << *failed.failed;
  EXPECT_EQ(failed.title, "1020");

  analysis::Problem kd_only = analysis::testing::synthetic(
      3, 4, 2, kLoam, kStart, {3, 4, 7}, 12, 0.02, 3);
  // Only the retention points go. With no observations at all the cell would say "no observations"
  // instead.
  kd_only.retention.clear();
  const plot::Panel none = overview_cell(analysis::analyse(kd_only), "1030");
  EXPECT_EQ(none.failed, "no retention data");

  const plot::Panel skipped =
      skipped_cell("1040_x", "one point only (line 7 of a.csv)");
  EXPECT_EQ(skipped.failed, "skipped: one point only (line 7 of a.csv)");
  EXPECT_EQ(skipped.title, "1040\\_x");  // markup shown as it is
}

TEST(Overview, PagesOfTwentyWithTheFailedInPlace) {
  std::vector<plot::Panel> cells;
  for (int i = 0; i < 23; ++i) {
    const std::string id = "S" + std::to_string(i + 1);
    // Index 4 is sample S5, skipped without an analysis; index 9, S10, fails inside its analysis.
    // Both must still take up a cell.
    if (i == 4) {
      cells.push_back(skipped_cell(id, "no points"));
      continue;
    }
    analysis::Problem p = loam(static_cast<std::uint64_t>(100 + i));
    if (i == 9) p.coefficients[1].value = 0.01;
    cells.push_back(overview_cell(analysis::analyse(p), id));
  }
  const std::vector<plot::Figure> pages = overview(cells, "synthetic loams");
  // A page holds 5 x 4 = 20 cells, so 23 cells give one full page and one of 3.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].panels.size(), 20u);
  EXPECT_EQ(pages[1].panels.size(), 3u);
  EXPECT_EQ(pages[0].header,
            "synthetic loams; points at h = 0 in the grey strip at the left "
            "(page 1 of 2)");
  EXPECT_TRUE(pages[0].panels[4].failed.has_value());
  EXPECT_TRUE(pages[0].panels[9].failed.has_value());
  // The cell right after a failed one is an ordinary one: a failure does not carry over.
  EXPECT_FALSE(pages[0].panels[10].failed.has_value());
  const plot::Output pdf = plot::render_pdf(pages);
  ASSERT_EQ(pdf.error, std::nullopt);
  // The pages are written to disk only when this variable names a folder; a plain test run stops
  // at the rendered bytes.
  if (const char* folder = std::getenv("KOLA_FIGURES_DEMO")) {
    EXPECT_EQ(plot::write_file(std::string(folder) + "/overview.pdf", pdf.bytes),
              std::nullopt);
    EXPECT_EQ(plot::save(pages[0], plot::Format::kPng,
                         std::string(folder) + "/overview-1.png"),
              std::nullopt);
  }
  EXPECT_TRUE(overview({}, "none").empty());
}

}  // namespace
}  // namespace figures
