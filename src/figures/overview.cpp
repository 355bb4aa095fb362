/*
 * Builds one small plot panel per sample and hands the panels on to be laid out in pages. Both
 * cell functions start from the same empty panel and then either set its `failed` text and stop,
 * or, for a sample with observed retention data, set the axis ranges and add the series. The cells
 * are passed on in the order given, so failed and skipped samples keep their place.
 */
#include "figures/overview.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "figures/figures.h"
#include "figures/legend.h"
#include "plot/axis.h"
#include "plot/text.h"

namespace figures {

namespace {

constexpr std::size_t kCellId = 24;  // characters of an id in a cell title
constexpr int kCellCurvePoints = 81;
// Short labels: the page repeats them 20 times, and every glyph is an
// outline in the file.
constexpr const char* kCellHeadLabel = "h (cm)";
constexpr const char* kCellWaterContentLabel = "θ (cm³/cm³)";

plot::Panel empty_cell(std::string_view id) {
  plot::Panel p;
  p.title = id.empty() ? "sample" : shown_id(id, kCellId);
  p.x = plot::log_axis(kCellHeadLabel);
  p.y = plot::linear_axis(kCellWaterContentLabel);
  return p;
}

}  // namespace

plot::Panel overview_cell(const analysis::Analysis& a, std::string_view id) {
  plot::Panel p = empty_cell(id);
  if (const std::optional<std::string> reason = failure_reason(a)) {
    // Panel text is read as markup, so characters such as "_" in a reason are escaped to show as
    // they are.
    p.failed = plot::escape_markup(*reason);
    return p;
  }
  std::optional<RetentionData> d = retention_data(a);
  // `!d` comes first because `d->observed` may only be read when there is a value.
  if (!d || !d->observed) {
    p.failed = a.NOBS == 0 ? "no observations" : "no retention data";
    return p;
  }
  // R² is added only for a finished fit with a finite value; otherwise the title is just the id.
  if (a.outcome == analysis::Outcome::kFitted && a.RSQUARED &&
      std::isfinite(*a.RSQUARED)) {
    p.title += "   R^{2} = " + plot::format_tick_number(*a.RSQUARED, 3);
  }
  p.x.min = d->range.lo;
  p.x.max = d->range.hi;
  p.y.min = d->theta_range.lo;
  p.y.max = d->theta_range.hi;
  plot::Series points;
  points.x = std::move(d->h);
  points.y = std::move(d->theta);
  points.colour = plot::series_colour(0);
  points.marker = plot::series_marker(0);
  // Read after the move above, which fills points.x: 25 points still get 3.5, 26 get 2.5.
  points.marker_size = points.x.size() > 25 ? 2.5 : 3.5;
  points.edge_points = true;
  p.series.push_back(std::move(points));
  // The curve spans the x range of the cell's axis. The moves above took only h and theta, so
  // d->range is still valid.
  Curve fitted =
      retention_curve(a, d->range.lo, d->range.hi, kCellCurvePoints);
  if (!fitted.x.empty()) {
    plot::Series curve;
    curve.x = std::move(fitted.x);
    curve.y = std::move(fitted.y);
    curve.marker = plot::Marker::kNone;
    curve.line = plot::series_dash(0);
    curve.colour = plot::series_colour(1);
    curve.line_width = 1.0;
    p.series.push_back(std::move(curve));
  }
  return p;
}

plot::Panel skipped_cell(std::string_view id, std::string_view reason) {
  plot::Panel p = empty_cell(id);
  p.failed = "skipped: " + plot::escape_markup(reason);
  return p;
}

std::vector<plot::Figure> overview(std::vector<plot::Panel> cells,
                                   std::string_view title) {
  // The page says once what the cells' grey strips are.
  std::string heading(title);
  // An empty title adds no separator, so the heading then begins with the note itself.
  heading += heading.empty() ? "" : "; ";
  heading += "points at h = 0 in the grey strip at the left";
  return plot::sheets(std::move(cells), kOverviewRows, kOverviewColumns,
                      heading);
}

}  // namespace figures
