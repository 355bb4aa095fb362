/*
 * Exercises the figure builders from end to end: a problem, synthetic or read from a soil file, is
 * analysed, the analysis is turned into figures, and their panels, series, legends and axes are
 * compared with what the data and METHOD call for. Special cases are reached by editing the
 * problem before the analysis, or a copy of the analysis after it, since the builders read nothing
 * else. Most figures also pass through a shared check that renders them in three formats, and some
 * are saved for viewing when an environment variable asks for it. The later tests compare rendered
 * bytes across repeated and threaded drawing, and put several models of one sample in one figure.
 */
#include "figures/figures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "analysis/testing.h"
#include "figures/legend.h"
#include "figures/overview.h"
#include "figures/testing.h"
#include "plot/file.h"
#include "plot/render.h"

namespace figures {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::analyse_soil;
using testing::Run;

// With KOLA_FIGURES_DEMO set to a folder, the figures are left there as
// PNG to be looked at.
void keep(const std::string& name, const plot::Figure& figure) {
  // Without the variable nothing is written, so an ordinary run leaves no files behind. Within a
  // run only `name` varies in the path, so each call needs a name of its own.
  const char* folder = std::getenv("KOLA_FIGURES_DEMO");
  if (folder == nullptr) return;
  // A save that reports an error fails the calling test, but does not stop it.
  EXPECT_EQ(plot::save(figure, plot::Format::kPng,
                       std::string(folder) + "/" + name + ".png"),
            std::nullopt);
}

// Texts of the main panel's legend in drawing order, so tests can check positions as well as
// presence. `at(0)` throws for a figure without panels, which fails the test instead of reading
// out of bounds.
std::vector<std::string> legend_of(const plot::Figure& f) {
  std::vector<std::string> texts;
  for (const plot::LegendLine& line : f.panels.at(0).legend.lines) {
    texts.push_back(line.text);
  }
  return texts;
}

// What every figure of a sample must be: finite values only, text without
// "nan" or "inf", and a file in each format.
void expect_drawable(const plot::Figure& f) {
  // Goes through the residual panels too, not just the main one.
  for (const plot::Panel& p : f.panels) {
    for (const plot::Series& s : p.series) {
      for (const double v : s.x) EXPECT_TRUE(std::isfinite(v));
      for (const double v : s.y) EXPECT_TRUE(std::isfinite(v));
    }
    for (const plot::LegendLine& line : p.legend.lines) {
      // A plain substring search: a sample id or model name that itself contains "nan" or "inf"
      // would fail here, so test names must avoid both.
      EXPECT_THAT(line.text, Not(HasSubstr("nan")));
      EXPECT_THAT(line.text, Not(HasSubstr("inf")));
    }
  }
  for (const plot::Format format :
       {plot::Format::kSvg, plot::Format::kPng, plot::Format::kPdf}) {
    const plot::Output out = plot::render(f, format);
    EXPECT_EQ(out.error, std::nullopt);
    EXPECT_FALSE(out.bytes.empty());
  }
}

// Seven coefficients in the order the tests index them: [1] is the saturated water content, [2]
// alpha, [3] n, [4] m. Here m follows from n, 1 − 1/1.6 = 0.375, as type 3 requires.
const analysis::testing::Values kLoam{0.05, 0.43, 0.02, 1.6, 0.375, 0.5, 30.0};

// A synthetic loam under every model type and kind of K/D data: observed
// points from the model itself with a little noise.
analysis::Problem loam(int MTYPE, int METHOD, int MFIT = 0) {
  // The points come from `truth` while the fit begins at `start`; the two differ so that the fit
  // has some way to go.
  analysis::testing::Values truth = kLoam;
  analysis::testing::Values start{0.03, 0.45, 0.015, 1.4, 0.3, 0.5, 20.0};
  // Types 1 and 2 take m as a coefficient of its own, so it gets a value not tied to n: 1 − 1/2.6
  // would be about 0.62, not 0.5. The index list counts from 1, so its 5 is m, at [4]; the lists
  // for the other types leave it out.
  if (MTYPE == 1 || MTYPE == 2) {
    truth[3] = 2.6;
    truth[4] = 0.5;
    start[3] = 2.4;
    start[4] = 0.45;
    return analysis::testing::synthetic(MTYPE, METHOD, MFIT, truth, start,
                                        {2, 3, 4, 5, 7}, 14, 0.01, 11);
  }
  if (MTYPE == 4) {
    truth[3] = 2.6;
    start[3] = 2.4;
  } else if (MTYPE >= 5) {
    truth[3] = 0.6;
    truth[4] = 1.0;
    start[3] = 0.5;
  }
  // 14 is the number of observations of each kind; the point counts expected in the tests below,
  // and the observation number in the abandoned case, depend on it.
  return analysis::testing::synthetic(MTYPE, METHOD, MFIT, truth, start,
                                      {2, 3, 4, 7}, 14, 0.01, 11);
}

// What the K/D figure of one METHOD should look like, kept apart from the figure code so that the
// test does not repeat its logic.
struct Axes {
  plot::Scale x;
  std::string x_label;
  std::string y_label;
  Kind kind;
};

// Pairs of METHODs share their axes; within a pair only the fitted scale differs, which shows in
// the residual label and not here. METHOD 5 and 6 fall to the default, as would any number outside
// 1 to 6, so callers must stay in that range.
Axes kd_axes(int METHOD) {
  switch (METHOD) {
    case 1:
    case 2:
      return {plot::Scale::kLinear, std::string(kWaterContentLabel),
              std::string(kConductivityLabel), Kind::kConductivity};
    case 3:
    case 4:
      return {plot::Scale::kLog10, std::string(kHeadLabel),
              std::string(kConductivityLabel), Kind::kConductivity};
    default:
      return {plot::Scale::kLinear, std::string(kWaterContentLabel),
              std::string(kDiffusivityLabel), Kind::kDiffusivity};
  }
}

// The parameter is MTYPE; each instance loops over the METHODs itself.
class EveryModel : public ::testing::TestWithParam<int> {};

// Fits one model type to all six kinds of K/D data and checks both figures of each fit. An ASSERT
// that fails ends the whole test, so later METHODs are then not tried; the trace tells which one
// it was.
TEST_P(EveryModel, RetentionAndEveryKindOfData) {
  const int MTYPE = GetParam();
  for (int METHOD = 1; METHOD <= 6; ++METHOD) {
    SCOPED_TRACE(METHOD);
    const analysis::Analysis a = analysis::analyse(loam(MTYPE, METHOD));
    ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
    // The empty model name makes the legend fall back on the title for the type.
    const std::vector<SampleFigure> figures = sample_figures(a, "LOAM", "");
    ASSERT_EQ(figures.size(), 2u);
    const Axes want = kd_axes(METHOD);
    const plot::Figure& ret = figures[0].figure;
    const plot::Figure& kd = figures[1].figure;
    EXPECT_EQ(figures[0].kind, Kind::kRetention);
    EXPECT_EQ(figures[1].kind, want.kind);
    // The main panel over its residuals, the axis labelled below them.
    ASSERT_EQ(ret.panels.size(), 2u);
    ASSERT_EQ(kd.panels.size(), 2u);
    EXPECT_EQ(ret.panels[0].x.scale, plot::Scale::kLog10);
    EXPECT_EQ(ret.panels[1].x.label, kHeadLabel);
    EXPECT_EQ(ret.panels[0].y.label, kWaterContentLabel);
    EXPECT_EQ(kd.panels[0].x.scale, want.x);
    EXPECT_EQ(kd.panels[1].x.label, want.x_label);
    EXPECT_EQ(kd.panels[0].y.scale, plot::Scale::kLog10);
    EXPECT_EQ(kd.panels[0].y.label, want.y_label);
    // Even METHODs fit the logarithm, odd ones the value itself, and 5 and 6 are diffusivity.
    // METHOD 4, for example, is even and not 6, so its residuals are labelled log_{10} K.
    EXPECT_EQ(kd.panels[1].y.label,
              METHOD % 2 == 0 ? (METHOD == 6 ? "residual log_{10} D"
                                             : "residual log_{10} K")
                              : (METHOD == 5 ? "residual D (cm²/d)"
                                             : "residual K (cm/d)"));
    // The residual panel takes its x axis from panel 0, so a residual stands directly below its
    // point.
    EXPECT_EQ(kd.panels[1].share_x, 0u);
    // 14 observed points and a curve in each main panel.
    for (const plot::Figure* f : {&ret, &kd}) {
      // Series order is part of the contract: observed points first, then the curve. At least two,
      // not exactly two, because a fitted value at h = 0 may follow as a third.
      ASSERT_GE(f->panels[0].series.size(), 2u);
      EXPECT_EQ(f->panels[0].series[0].x.size(), 14u);
      EXPECT_GT(f->panels[0].series[1].x.size(), 100u);
      EXPECT_EQ(f->panels[1].series[0].x.size(), 14u);
      EXPECT_THAT(legend_of(*f), Contains("sample LOAM"));
      EXPECT_THAT(legend_of(*f), Contains(rsquared_line(a)));
    }
    // m is listed only where it is a coefficient of its own; for the other types the legend must
    // not show it.
    if (MTYPE == 1 || MTYPE == 2) {
      EXPECT_THAT(legend_of(ret), Contains(coefficient_line(a, 5)));
    } else {
      EXPECT_THAT(legend_of(ret), Not(Contains(coefficient_line(a, 5))));
    }
    expect_drawable(ret);
    expect_drawable(kd);
    const std::string name = "mtype" + std::to_string(MTYPE) + "-method" +
                             std::to_string(METHOD);
    keep(name + "-retention", ret);
    keep(name + "-kd", kd);
  }
}

// The end of the range is exclusive, so this runs MTYPE 1 to 6.
INSTANTIATE_TEST_SUITE_P(Mtype, EveryModel, ::testing::Range(1, 7));

TEST(SampleFigures, RetentionOnlyGivesOneFigure) {
  // MFIT 1 fits the retention data alone, yet the analysis still carries a property table. That
  // table is the only thing that can ask for a K curve here.
  const analysis::Analysis a = analysis::analyse(loam(3, 4, 1));
  ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
  // Two ways to be left with one figure: remove the table from a copy, or keep it and have it
  // ignored.
  analysis::Analysis no_table = a;
  no_table.table.reset();
  const std::vector<SampleFigure> figures = sample_figures(no_table, "x", "");
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0].kind, Kind::kRetention);
  EXPECT_EQ(sample_figures(a, "x", "", TableCurves::kIgnored).size(), 1u);
  // The property table asks for the K curve: the curve alone, no residuals.
  const std::optional<plot::Figure> kd = kd_figure(a, "x", "");
  ASSERT_TRUE(kd.has_value());
  ASSERT_EQ(kd->panels.size(), 1u);
  ASSERT_EQ(kd->panels[0].series.size(), 1u);
  EXPECT_EQ(kd->panels[0].series[0].marker, plot::Marker::kNone);
  EXPECT_EQ(kd->panels[0].x.label, kHeadLabel);
  EXPECT_THAT(legend_of(*kd), Contains("l = 0.5 (fixed)"));
  // The fit did not follow K: its curve is calculated, not fitted.
  EXPECT_THAT(legend_of(*kd), Contains("calculated"));
  // Contains compares whole lines, so this rejects a line that reads exactly "fitted", not each
  // line with the word in it.
  EXPECT_THAT(legend_of(*kd), Not(Contains("fitted")));
  expect_drawable(*kd);
  keep("retention-only-table-kd", *kd);
}

TEST(SampleFigures, KdDataOnlyGivesOneFigure) {
  analysis::Problem p = loam(3, 4, 2);
  // With the table on, it would ask for the retention curve as well and there would be two
  // figures.
  p.property_table = false;
  const analysis::Analysis a = analysis::analyse(p);
  ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
  const std::vector<SampleFigure> figures = sample_figures(a, "x", "");
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0].kind, Kind::kConductivity);
  expect_drawable(figures[0].figure);
}

TEST(SampleFigures, ForwardProblemShowsCalculatedValues) {
  analysis::Problem p = loam(3, 3);
  // Set after loam() has made the observations, so the data are all present and only the fitting
  // is switched off.
  p.MFIT = 3;
  const analysis::Analysis a = analysis::analyse(p);
  ASSERT_EQ(a.outcome, analysis::Outcome::kNotFitted);
  const std::vector<SampleFigure> figures = sample_figures(a, "x", "");
  ASSERT_EQ(figures.size(), 2u);
  for (const SampleFigure& f : figures) {
    EXPECT_THAT(legend_of(f.figure), Contains("calculated"));
    EXPECT_THAT(legend_of(f.figure), Contains("not fitted: values as given"));
    expect_drawable(f.figure);
  }
  keep("forward-retention", figures[0].figure);
}

TEST(SampleFigures, PropertyTableWithoutObservationsDrawsTheCurves) {
  analysis::Problem p = loam(3, 5);
  // Clearing both lists leaves the property table as the only reason to draw, hence curves without
  // points or residual panels.
  p.retention.clear();
  p.kd.clear();
  const analysis::Analysis a = analysis::analyse(p);
  ASSERT_EQ(a.outcome, analysis::Outcome::kNoObservations);
  ASSERT_TRUE(a.table.has_value());
  const std::vector<SampleFigure> figures = sample_figures(a, "x", "");
  ASSERT_EQ(figures.size(), 2u);
  for (const SampleFigure& f : figures) {
    ASSERT_EQ(f.figure.panels.size(), 1u);
    ASSERT_EQ(f.figure.panels[0].series.size(), 1u);
    // The axis keeps its label when there is no residual panel below.
    EXPECT_FALSE(f.figure.panels[0].x.label.empty());
    expect_drawable(f.figure);
  }
  // The retention curve runs over the heads where θ changes: whole decades
  // around the wet and dry ends.
  const plot::Panel& ret = figures[0].figure.panels[0];
  // At most nine decades between the ends of the axis.
  EXPECT_LE(*ret.x.max / *ret.x.min, 1e9);
  keep("table-only-retention", figures[0].figure);
  keep("table-only-kd", figures[1].figure);
  // Once the table is gone or ignored, nothing asks for a figure and the result is empty, not a
  // failed panel.
  analysis::Analysis no_table = a;
  no_table.table.reset();
  EXPECT_TRUE(sample_figures(no_table, "x", "").empty());
  EXPECT_TRUE(sample_figures(a, "x", "", TableCurves::kIgnored).empty());
}

TEST(SampleFigures, AbandonedAnalysisShowsItsReason) {
  analysis::Problem p = loam(3, 4);
  // METHOD 4 fits log10 K, so a K of 0 abandons the case. The 14 retention points are numbered
  // first, which makes kd[3], the fourth K point, observation 18 in the message below.
  p.kd[3].y = 0.0;  // no logarithm
  const analysis::Analysis a = analysis::analyse(p);
  ASSERT_EQ(a.outcome, analysis::Outcome::kAbandoned);
  // Both figures are still returned, each a single panel holding the reason, because the sample
  // has both kinds of data.
  const std::vector<SampleFigure> figures = sample_figures(a, "S-7", "");
  ASSERT_EQ(figures.size(), 2u);
  for (const SampleFigure& f : figures) {
    ASSERT_EQ(f.figure.panels.size(), 1u);
    EXPECT_EQ(f.figure.panels[0].title, "S-7");
    EXPECT_EQ(f.figure.panels[0].failed,
              "abandoned: OBSERVATION 18 HAS A K/D VALUE OF .0000E+00 WITHOUT "
              "LOGARITHM, THIS CASE IS NOT EXECUTED");
    expect_drawable(f.figure);
  }
  keep("abandoned", figures[0].figure);
  // Without K/D data there is no K/D figure to fail.
  analysis::Problem ret_only = loam(3, 4, 1);
  // The residual water content starts at 0.03, so 0.01 puts saturation below it.
  ret_only.coefficients[1].value = 0.01;  // WCS below WCR
  const analysis::Analysis b = analysis::analyse(ret_only);
  ASSERT_EQ(b.outcome, analysis::Outcome::kAbandoned);
  ASSERT_EQ(sample_figures(b, "x", "").size(), 1u);
}

// Heads of 0 become 1e-5 in the analysis; they go to the edge strip, and
// the fitted value there beside them.
TEST(SampleFigures, ZeroHeadsAtTheLeftEdge) {
  // Two zero heads in the retention data and one in the K data, so a mix-up between the two
  // figures would show in the counts.
  analysis::Problem p = loam(3, 4);
  p.retention[0].x = 0.0;
  p.retention[1].x = 0.0;
  p.kd[0].x = 0.0;
  const analysis::Analysis a = analysis::analyse(p);
  ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
  for (const SampleFigure& f : sample_figures(a, "x", "")) {
    SCOPED_TRACE(kind_name(f.kind));
    const plot::Panel& main = f.figure.panels[0];
    const plot::Series& observed = main.series[0];
    EXPECT_TRUE(observed.edge_points);
    const int zeros = f.kind == Kind::kRetention ? 2 : 1;
    // Compares with exactly 0.0: the small head the analysis puts in place of zero must have been
    // turned back before it reaches the series.
    EXPECT_EQ(std::count(observed.x.begin(), observed.x.end(), 0.0), zeros);
    EXPECT_EQ(main.edge_note, kEdgeNote);
    // The x axis starts at the decade below the smallest head not 0.
    EXPECT_EQ(main.x.min, f.kind == Kind::kRetention ? 1.0 : 0.1);
    // Observed points, curve, then the single fitted value at h = 0.
    ASSERT_EQ(main.series.size(), 3u);
    EXPECT_EQ(main.series[2].x, std::vector<double>{0.0});
    EXPECT_THAT(legend_of(f.figure), Contains("fitted at h = 0"));
    EXPECT_TRUE(f.figure.panels[1].series[0].edge_points);
    expect_drawable(f.figure);
  }
  // K against water content has no edge.
  const analysis::Analysis b = analysis::analyse(loam(3, 2));
  const std::optional<plot::Figure> kd = kd_figure(b, "x", "");
  ASSERT_TRUE(kd.has_value());
  EXPECT_FALSE(kd->panels[0].series[0].edge_points);
  EXPECT_TRUE(kd->panels[0].edge_note.empty());
}

TEST(SampleFigures, KValuesALogAxisCannotShowAreCounted) {
  analysis::Problem p = loam(3, 3);  // K fitted as it is, not its logarithm
  // Legal for METHOD 3, where no logarithm is taken; the same zero under METHOD 4 would abandon
  // the analysis.
  p.kd[2].y = 0.0;
  p.kd[5].y = -1e-3;
  const analysis::Analysis a = analysis::analyse(p);
  ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
  const std::optional<plot::Figure> kd = kd_figure(a, "x", "");
  ASSERT_TRUE(kd.has_value());
  // 14 points less the two at or below zero. The residual axis is linear, so it keeps all 14.
  EXPECT_EQ(kd->panels[0].series[0].x.size(), 12u);
  EXPECT_EQ(kd->panels[1].series[0].x.size(), 14u);  // every residual
  EXPECT_THAT(legend_of(*kd), Contains("2 points with K ≤ 0 not shown"));
}

TEST(SampleFigures, ModelNameGivenHeadsTheLegendAndBreaksAtCommas) {
  const analysis::Analysis a = analysis::analyse(loam(3, 4));
  const std::optional<plot::Figure> f = retention_figure(a, "", "vg-mualem");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(legend_of(*f).at(0), "vg-mualem");  // no sample line for no id
  const std::optional<plot::Figure> g = retention_figure(a, "x", "");
  // The sample line takes position 0 once there is an id, so the title starts at 1 and is split
  // after its comma.
  EXPECT_EQ(legend_of(*g).at(1), "van Genuchten–Mualem,");
  EXPECT_EQ(legend_of(*g).at(2), "m = 1 − 1/n");
}

// A fit whose theta_s runs far above the data (a real UNSODA sample ends at
// 2.8): the water content axis stops at 1, the data keep their room.
TEST(SampleFigures, WaterContentAxisHoldsTheDataNotARunawayCurve) {
  analysis::Analysis a = analysis::analyse(loam(3, 4, 1));
  ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
  std::optional<RetentionData> d = retention_data(a);
  ASSERT_TRUE(d.has_value());
  // The loam saturates near 0.43, so the axis ends at 0.5.
  EXPECT_EQ(d->theta_range, (plot::Range{0.0, 0.5}));
  // Changes the coefficient without a new fit: the curve is computed from a.values, while the
  // observations stay as they were.
  a.values[1] = 2.8;
  d = retention_data(a);
  EXPECT_EQ(d->theta_range, (plot::Range{0.0, 1.0}));
  const std::optional<plot::Figure> f = retention_figure(a, "x", "");
  EXPECT_EQ(f->panels[0].y.max, 1.0);
}

TEST(Curves, FollowTheModelAndSkipItsLimits) {
  const analysis::Analysis a = analysis::analyse(loam(3, 4));
  // Five points over four decades are one per decade, so the heads come out as whole powers of
  // ten.
  const Curve ret = retention_curve(a, 1.0, 1e4, 5);
  ASSERT_EQ(ret.x, (std::vector<double>{1, 10, 100, 1000, 1e4}));
  for (std::size_t i = 1; i < ret.y.size(); ++i) {
    EXPECT_LT(ret.y[i], ret.y[i - 1]);
  }
  // K over heads so dry that log10 K reaches its floor of -30: those points
  // are left out, the rest kept.
  const Curve k = kd_curve(a, 1.0, 1e14, 15);
  EXPECT_GT(k.x.size(), 3u);
  EXPECT_LT(k.x.size(), 15u);
  for (const double v : k.y) EXPECT_GT(v, 1e-30);
  // Brooks and Corey's corner at h = 1/alpha is a point of the curve.
  const analysis::Analysis bc = analysis::analyse(loam(5, 4));
  ASSERT_EQ(bc.outcome, analysis::Outcome::kFitted);
  const Curve corner = retention_curve(bc, 1.0, 1e4, 5);
  // Five grid heads plus the corner. With alpha near 0.02 the corner lies near h = 50, between 10
  // and 100, hence index 2.
  ASSERT_EQ(corner.x.size(), 6u);
  EXPECT_EQ(corner.x[2], 1.0 / bc.values[2]);
  EXPECT_EQ(corner.y[2], corner.y[0]);  // still saturated there
  // Not evaluable: no curve.
  analysis::Analysis bad = a;
  bad.values[2] = -1.0;  // alpha
  EXPECT_TRUE(retention_curve(bad, 1.0, 1e4, 5).x.empty());
  EXPECT_TRUE(retention_curve(a, 0.0, 1e4, 5).x.empty());
  // NaN makes every ordered comparison false, so a test such as lo <= 0 alone would let it
  // through.
  EXPECT_TRUE(kd_curve(a, std::nan(""), 1e4, 5).x.empty());
}

// One fit of a real soil. `line` is the source line of its row, traced so that a failure points to
// the row in the table.
struct SoilCase {
  int line;
  const char* name;
  const char* folder;
  const char* file;
  Run run;
  std::size_t figures;
};

// Builds a run in the coefficient order of kLoam; a 1 in `free` lets the fit change that
// coefficient, a 0 holds it at its start value.
Run soil_run(int MTYPE, int METHOD, int MFIT, std::array<double, 7> start,
             std::array<int, 7> free) {
  Run run;
  run.MTYPE = MTYPE;
  run.METHOD = METHOD;
  run.MFIT = MFIT;
  run.start = start;
  run.free = free;
  return run;
}

// The real soils, one case for each kind of data they hold.
TEST(SampleFigures, RealSoils) {
  // The rows cover types 1, 3 and 5 and METHODs 2, 4 and 6. The last row fits retention data alone
  // and so expects one figure.
  const SoilCase kCases[] = {
      {__LINE__, "hollern", "hollern", "HOLLERN.DAT",
       soil_run(3, 4, 0, {0, 0.55, 0.05, 1.08, 0, 0.5, 1500}, {0, 1, 1, 1, 0, 0, 1}),
       2},
      {__LINE__, "rosdorf", "rosdorf", "ROSDORF.DAT",
       soil_run(3, 2, 0, {0, 0.42, 0.02, 1.3, 0, 0.5, 10}, {0, 1, 1, 1, 0, 0, 1}),
       2},
      {__LINE__, "hoffmeister", "hoffmeister", "HOFFM.DAT",
       soil_run(3, 6, 0, {0, 0.38, 0.02, 1.3, 0, 0.5, 10}, {0, 1, 1, 1, 0, 0, 1}),
       2},
      {__LINE__, "grenoble", "grenoble", "GRENOBLE.DAT",
       soil_run(3, 4, 0, {0.02, 0.31, 0.03, 4, 0, 0.5, 500}, {1, 1, 1, 1, 0, 0, 1}),
       2},
      {__LINE__, "hamar-bc", "hamar", "HAMAR.DAT",
       soil_run(5, 4, 0, {0, 0.35, 0.05, 0.5, 1, 0.5, 100}, {0, 1, 1, 1, 0, 0, 1}),
       2},
      {__LINE__, "seelow-vg", "seelow", "SEELOW.DAT",
       soil_run(1, 4, 0, {0, 0.56, 0.01, 1.3, 0.2, 0.5, 10}, {0, 1, 1, 1, 1, 0, 1}),
       2},
      {__LINE__, "benin1", "benin1", "BENIN1.DAT",
       soil_run(3, 4, 1, {0.05, 0.4, 0.05, 1.5, 0, 0.5, 10}, {1, 1, 1, 1, 0, 0, 0}),
       1},
  };
  for (const SoilCase& c : kCases) {
    SCOPED_TRACE(c.line);
    const analysis::Analysis a = analyse_soil(c.folder, c.file, c.run);
    ASSERT_EQ(a.outcome, analysis::Outcome::kFitted);
    const std::vector<SampleFigure> figures = sample_figures(a, c.name, "");
    ASSERT_EQ(figures.size(), c.figures);
    for (const SampleFigure& f : figures) {
      expect_drawable(f.figure);
      keep(std::string(c.name) + "-" + std::string(kind_name(f.kind)),
           f.figure);
    }
  }
}

// The same analysis gives the same bytes in every format: analysed and
// drawn again, after other figures, and on several threads at once.
TEST(SampleFigures, SameBytesWhateverWasDrawnBeforeAndOnManyThreads) {
  // Guards against hidden state in the analysis, the figure builders or the renderers, such as a
  // cache or a shared font, that would make output depend on what came before.
  const testing::Run run = soil_run(3, 4, 0, {0, 0.55, 0.05, 1.08, 0, 0.5, 1500},
                           {0, 1, 1, 1, 0, 0, 1});
  // Repeats the analysis on each call, so a second call tests the fit as well as the drawing.
  const auto figures = [&] {
    const analysis::Analysis a = analyse_soil("hollern", "HOLLERN.DAT", run);
    std::vector<plot::Figure> out;
    for (SampleFigure& f : sample_figures(a, "HOLLERN", "")) {
      out.push_back(std::move(f.figure));
    }
    return out;
  };
  const std::vector<plot::Figure> first = figures();
  ASSERT_EQ(first.size(), 2u);
  const plot::Format kFormats[] = {plot::Format::kSvg, plot::Format::kPng,
                                   plot::Format::kPdf};
  // Flat list with the formats innermost: two figures by three formats, entry i being figure i / 3
  // in format i % 3.
  std::vector<std::string> want;
  for (const plot::Figure& f : first) {
    for (const plot::Format format : kFormats) {
      want.push_back(plot::render(f, format).bytes);
    }
  }
  const std::vector<plot::Panel> cells{
      overview_cell(analysis::analyse(loam(3, 4)), "a"),
      overview_cell(analysis::analyse(loam(5, 3)), "b")};
  const std::string sheet = plot::render_pdf(overview(cells, "t")).bytes;

  // Other figures first, then the same ones again, from a new analysis.
  for (const int MTYPE : {1, 5}) {
    for (const SampleFigure& f :
         sample_figures(analysis::analyse(loam(MTYPE, 6)), "other", "")) {
      for (const plot::Format format : kFormats) {
        ASSERT_EQ(plot::render(f.figure, format).error, std::nullopt);
      }
    }
  }
  const std::vector<plot::Figure> second = figures();
  // Sized before the threads start, so that each writes its own elements and nothing reallocates;
  // no lock is needed.
  std::vector<std::string> got(want.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Runs backwards, and each thread takes the entries with i % 4 == t: of the six, thread 0
      // draws 4 and then 0. Entry 4 is the second figure as PNG.
      for (std::size_t i = want.size(); i-- > 0;) {
        if (i % 4 != t) continue;
        got[i] = plot::render(second[i / 3], kFormats[i % 3]).bytes;
      }
    });
  }
  // All threads must be done before `got` is read.
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    // Two failed renders would both be empty and compare equal, so emptiness is ruled out first.
    EXPECT_FALSE(want[i].empty());
    // A plain comparison keeps binary file contents out of the failure message, which EXPECT_EQ
    // would print.
    EXPECT_TRUE(got[i] == want[i]);
  }
  EXPECT_EQ(plot::render_pdf(overview(cells, "t")).bytes, sheet);
}

// Several models of one sample: the points once, a curve per model named in
// the legend with its own coefficients, a model that failed said so.
TEST(ModelFigures, EveryModelsCurveOnePanelEach) {
  struct Case {
    int line;
    int METHOD;
    int MFIT;
    std::vector<Kind> kinds;
  };
  const Case kCases[] = {
      {__LINE__, 4, 1, {Kind::kRetention}},
      {__LINE__, 4, 0, {Kind::kRetention, Kind::kConductivity}},
      {__LINE__, 6, 0, {Kind::kRetention, Kind::kDiffusivity}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    analysis::Problem p = loam(3, c.METHOD, c.MFIT);
    // Without the table, only the fitted data decide which kinds of figure appear.
    p.property_table = false;
    const analysis::Analysis classic = analysis::analyse(p);
    // The same problem is reused with only the model changed, so the fits share their
    // observations, as model_figures requires.
    p.model = "kosugi-mualem";
    const analysis::Analysis kosugi = analysis::analyse(p);
    p.model = "pdi";
    const analysis::Analysis pdi = analysis::analyse(p);
    ASSERT_EQ(classic.outcome, analysis::Outcome::kFitted);
    ASSERT_EQ(kosugi.outcome, analysis::Outcome::kFitted);
    ASSERT_EQ(pdi.outcome, analysis::Outcome::kFitted);
    // A null analysis stands for a model that failed. The other entries point at locals, which
    // must outlive the call.
    const ModelFit fits[] = {{"vg-mualem", &classic},
                             {"kosugi-mualem", &kosugi},
                             {"durner-mualem", nullptr},
                             {"pdi", &pdi}};
    const std::vector<SampleFigure> figures = model_figures(fits, "L1");
    ASSERT_EQ(figures.size(), c.kinds.size());
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const SampleFigure& f = figures[i];
      EXPECT_EQ(f.kind, c.kinds[i]);
      keep("models-" + std::to_string(c.METHOD) + "-" + std::string(kind_name(f.kind)),
           f.figure);
      expect_drawable(f.figure);
      ASSERT_EQ(f.figure.panels.size(), 1u);  // no residual panel
      const plot::Panel& main = f.figure.panels[0];
      // The observed points and three curves, each in its own colour.
      ASSERT_EQ(main.series.size(), 4u);
      for (std::size_t s = 1; s < main.series.size(); ++s) {
        EXPECT_FALSE(main.series[s].x.empty()) << s;
        EXPECT_EQ(main.series[s].marker, plot::Marker::kNone);
      }
      EXPECT_NE(main.series[1].colour, main.series[2].colour);
      const std::vector<std::string> legend = legend_of(f.figure);
      EXPECT_EQ(legend.front(), "sample L1");
      for (const char* name : {"vg-mualem", "kosugi-mualem", "pdi"}) {
        EXPECT_THAT(legend, Contains(name));
      }
      EXPECT_THAT(legend, Contains("durner-mualem: not fitted"));
      const bool kd = f.kind != Kind::kRetention;
      // A named model's own coefficients; K's only on the K/D panel.
      EXPECT_THAT(legend, Contains(HasSubstr("h_{m} = ")));
      EXPECT_THAT(legend, Contains(HasSubstr("σ = ")));
      // Counts the lines that begin with ω, a conductivity coefficient: one on the K/D figure and
      // none on the retention figure.
      EXPECT_EQ(std::count_if(legend.begin(), legend.end(),
                              [](const std::string& t) {
                                return t.starts_with("ω = ");
                              }),
                kd ? 1 : 0);
    }
  }
}

// A list made up of failed models gives no figures at all, not a frame with a legend of failures.
TEST(ModelFigures, NothingWhenNoModelFitted) {
  const ModelFit fits[] = {{"pdi", nullptr}, {"vg-mualem", nullptr}};
  EXPECT_TRUE(model_figures(fits, "x").empty());
}

}  // namespace
}  // namespace figures
