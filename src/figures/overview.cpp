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

plot::Panel empty_cell(std::string_view id) {
  plot::Panel p;
  p.title = id.empty() ? "sample" : shown_id(id, kCellId);
  p.x = plot::log_axis(std::string(kHeadLabel));
  p.y = plot::linear_axis(std::string(kWaterContentLabel));
  return p;
}

}  // namespace

plot::Panel overview_cell(const analysis::Analysis& a, std::string_view id) {
  plot::Panel p = empty_cell(id);
  if (const std::optional<std::string> reason = failure_reason(a)) {
    p.failed = plot::escape_markup(*reason);
    return p;
  }
  std::optional<RetentionData> d = retention_data(a);
  if (!d || !d->observed) {
    p.failed = a.NOBS == 0 ? "no observations" : "no retention data";
    return p;
  }
  if (a.outcome == analysis::Outcome::kFitted && a.RSQUARED &&
      std::isfinite(*a.RSQUARED)) {
    p.title += "   R^{2} = " + plot::format_tick_number(*a.RSQUARED, 3);
  }
  p.x.min = d->range.lo;
  p.x.max = d->range.hi;
  p.edge_note = "h = 0";
  plot::Series points;
  points.x = std::move(d->h);
  points.y = std::move(d->theta);
  points.colour = plot::series_colour(0);
  points.marker = plot::series_marker(0);
  points.marker_size = points.x.size() > 25 ? 2.5 : 3.5;
  points.edge_points = true;
  p.series.push_back(std::move(points));
  if (!d->curve.x.empty()) {
    plot::Series curve;
    curve.x = std::move(d->curve.x);
    curve.y = std::move(d->curve.y);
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
  return plot::sheets(std::move(cells), kOverviewRows, kOverviewColumns,
                      title);
}

}  // namespace figures
