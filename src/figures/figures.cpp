/*
 * Turns finished analyses into figures of observed points, model curves and a legend, for water
 * retention and for conductivity or diffusivity. For one analysis, sample_figures asks
 * retention_figure and kd_figure; each collects the fitted rows, evaluates the model on a grid,
 * derives the axis ranges and hands its panels, with residuals where there are data, to arrange.
 * model_figures overlays several models of one sample in a shared panel without residuals. Heads
 * at or below kZeroHead count as h = 0 and go to a strip at the edge, since a log axis cannot
 * place them. Legend keys refer to series by index, so a key is added just before its series.
 */
#include "figures/figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "analysis/named_models.h"
#include "figures/legend.h"
#include "models/coefficient_bounds.h"
#include "models/evalobs.h"
#include "models/hydraulic.h"
#include "plot/axis.h"
#include "plot/layout.h"

namespace figures {

namespace {

using analysis::Analysis;

// Both ends are included, which leaves 240 equal steps: over five decades of head, 48 to the
// decade.
constexpr int kCurvePoints = 241;
constexpr double kMargin = 4.0;
constexpr double kMainShare = 0.70;  // of the height, above the residuals
// A K or D curve is shown at most this factor beyond the observed values;
// a wide misfit at a dry end would otherwise squeeze the data together.
constexpr double kCurveReach = 1e3;
// A K or D curve without data spans at most this factor below its top.
constexpr double kCurveSpan = 1e12;
// In log10 units: a K or D whose logarithm comes this close to a limit counts as held at the limit
// and is left out of the curve.
constexpr double kLimitSlack = 1e-9;
// Without data the head axis runs over the saturations between these.
constexpr double kWetSaturation = 0.99;
constexpr double kDrySaturation = 0.01;

// These two tests split METHOD into pairs: 3 and 4 have heads on the x axis, 5 and 6 have
// diffusivity on the y axis. What passes neither is treated as conductivity against water content.
bool against_heads(int METHOD) { return METHOD == 3 || METHOD == 4; }
bool diffusivity(int METHOD) { return METHOD == 5 || METHOD == 6; }

// Coefficient k counts from 1 and lies at values[k - 1] in the analysis, but at slot_of(k) in the
// vector the models read. Slots that no coefficient maps to stay 0.
models::ParameterVector vector_of(const Analysis& a) {
  models::ParameterVector b{};
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    b[static_cast<std::size_t>(models::slot_of(k))] =
        a.values[static_cast<std::size_t>(k - 1)];
  }
  return b;
}

// The model values at x as the fit computes them: water contents, or K/D
// by METHOD. nullopt when the coefficients cannot be evaluated.
std::optional<std::vector<double>> evaluate(const Analysis& a,
                                            const std::vector<double>& x,
                                            bool retention, int METHOD) {
  models::ParameterVector b = vector_of(a);
  const int n = static_cast<int>(x.size());
  const std::array<int, 7> none{};
  models::EvalPlan plan;
  // The number of retention points is either all of x or 0, so one call yields a single kind of
  // value. The plan is used only after kOk.
  if (models::plan_evaluation(b, retention ? n : 0, n, a.MTYPE, METHOD, none,
                              plan) != models::EvalStatus::kOk) {
    return std::nullopt;
  }
  std::vector<double> f(x.size());
  models::evaluate_range(plan, f, x, 0, n);
  return f;
}

// An evenly spaced grid from lo to hi, in the logarithm if `log` is set: 1 to 1000 in 4 points
// gives 1, 10, 100, 1000. Reversed or NaN limits, or fewer than 2 points, give an empty grid. With
// `log` the caller must make sure that lo is above 0.
std::vector<double> spaced(double lo, double hi, int points, bool log) {
  std::vector<double> x;
  if (!(lo <= hi) || points < 2) return x;
  const double a = log ? std::log10(lo) : lo;
  const double b = log ? std::log10(hi) : hi;
  for (int i = 0; i < points; ++i) {
    const double t = a + (b - a) * i / (points - 1);
    x.push_back(log ? std::pow(10.0, t) : t);
  }
  // 10^log10(lo) may miss lo by a rounding error. Setting the ends keeps the curve exactly within
  // the range asked for.
  x.front() = lo;
  x.back() = hi;
  return x;
}

// Brooks and Corey's retention bends sharply at the air-entry head 1/alpha:
// the grid takes it, so the curve shows the corner where it is.
void add_air_entry(const Analysis& a, std::vector<double>& heads) {
  if (a.MTYPE != 5 && a.MTYPE != 6) return;
  const double entry = 1.0 / a.values[2];
  // An alpha of 0 gives an infinite entry head, which is turned away here. The size is tested
  // before front() and back() are touched, and an entry on or outside the ends adds nothing.
  if (!std::isfinite(entry) || heads.size() < 2 || !(entry > heads.front()) ||
      !(entry < heads.back())) {
    return;
  }
  // Inserting at the upper bound keeps the heads ascending, so the curve does not double back.
  // With alpha .02 the extra head is 50, and the grid is one point longer than asked.
  heads.insert(std::upper_bound(heads.begin(), heads.end(), entry), entry);
}

// Adds both coordinates or neither, so the two vectors stay equally long and index i means the
// same point in each.
void push_finite(std::vector<double>& xs, std::vector<double>& ys, double x,
                 double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  xs.push_back(x);
  ys.push_back(y);
}

plot::Range log_axis_range(std::optional<plot::Range> data) {
  return plot::axis_range(data, plot::Scale::kLog10);
}

// The heads where the model's water content changes, in whole decades.
plot::Range model_head_range(const Analysis& a) {
  const models::Model md = models::start_model(
      models::coefficients_of(vector_of(a)), a.MTYPE);
  // A wet soil holds its water at low heads, so the saturation of .99 gives the lower end and .01
  // the upper.
  double lo = std::pow(10.0, models::LOGP_from_se(md, kWetSaturation));
  double hi = std::pow(10.0, models::LOGP_from_se(md, kDrySaturation));
  // An infinite upper head becomes 1e8 here. A NaN passes through both calls, because std::max and
  // std::min return their first argument when the comparison is false; the test below then catches
  // it.
  lo = std::max(lo, 1e-3);
  hi = std::min(hi, 1e8);
  // A model that gives no usable pair of heads, for instance because both lie beyond the same
  // bound, gets a fixed range of five decades.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) {
    lo = 1.0;
    hi = 1e5;
  }
  return log_axis_range(plot::Range{lo, hi});
}

// The extent of the heads that are not h = 0.
std::optional<plot::Range> head_extent(const std::vector<double>& heads) {
  std::vector<double> positive;
  for (const double h : heads) {
    if (h > kZeroHead) positive.push_back(h);
  }
  return plot::data_extent(positive, plot::Scale::kLog10);
}

// Takes the vectors over, so the size that picks the marker must be read before x is moved. `edge`
// marks the series as one that may hold points at h = 0 for the edge strip.
plot::Series observed_series(std::vector<double> x, std::vector<double> y,
                             bool edge) {
  plot::Series s;
  // Many points: smaller markers, so neighbours stay apart.
  if (x.size() > 40) s.marker_size = 4.0;
  s.x = std::move(x);
  s.y = std::move(y);
  s.marker = plot::series_marker(0);
  s.colour = plot::series_colour(0);
  s.edge_points = edge;
  return s;
}

// The look of a single curve: a line without markers, in colour 1 so that it differs from the
// observed points in colour 0. model_curve replaces colour and dash where several curves share a
// panel.
plot::Series curve_series(Curve curve) {
  plot::Series s;
  s.x = std::move(curve.x);
  s.y = std::move(curve.y);
  s.marker = plot::Marker::kNone;
  s.line = plot::series_dash(0);
  s.colour = plot::series_colour(1);
  s.line_width = 1.4;
  return s;
}

// "fitted" where the fit took data of this kind; a curve the fit did not
// follow (a forward problem, or K from a retention fit) is "calculated".
std::string curve_key(const Analysis& a, bool observed) {
  return a.outcome == analysis::Outcome::kFitted && observed ? "fitted"
                                                             : "calculated";
}

// The legend's head: the sample and the model.
std::vector<plot::LegendLine> legend_head(std::string_view id,
                                          std::string_view model, int MTYPE) {
  std::vector<plot::LegendLine> lines;
  const std::string sample = sample_line(id);
  if (!sample.empty()) lines.push_back({sample, std::nullopt});
  // A long model name breaks at its commas, so the legend stays narrow.
  const std::string text =
      model.empty() ? model_title(MTYPE) : plot::escape_markup(model);
  std::size_t from = 0;
  // Each piece keeps its comma and drops the blank after it: "A, B, C" becomes "A,", "B," and "C".
  // A text without ", " stays one line.
  for (std::size_t comma = text.find(", "); comma != std::string::npos;
       comma = text.find(", ", from)) {
    lines.push_back({text.substr(from, comma + 1 - from), std::nullopt});
    from = comma + 2;
  }
  lines.push_back({text.substr(from), std::nullopt});
  return lines;
}

// The coefficients are numbered from 1. R² and the note on the fit, if there is one, close the
// block in that order.
void legend_tail(const Analysis& a, std::span<const int> coefficients,
                 std::vector<plot::LegendLine>& lines) {
  for (const int k : coefficients) {
    lines.push_back({coefficient_line(a, k), std::nullopt});
  }
  lines.push_back({rsquared_line(a), std::nullopt});
  if (const std::optional<std::string> note = fit_note(a)) {
    lines.push_back({*note, std::nullopt});
  }
}

// Observed and curve keys, and the series they name; the fitted value at
// h = 0 beside the observed ones in the edge strip, where the curve cannot
// reach.
void add_series(plot::Panel& main, std::optional<plot::Series> observed,
                std::optional<double> fitted_at_zero, const Analysis& a,
                Curve curve) {
  // Asks whether there are observed points before they are moved into the panel below.
  const std::string key = curve_key(a, observed.has_value());
  if (observed) {
    // The index in the key is the series count before the push, which is the place the series is
    // about to take. Swapping the two statements would make the key point one series too far.
    main.legend.lines.push_back({"observed", main.series.size()});
    main.series.push_back(std::move(*observed));
  }
  if (!curve.x.empty()) {
    main.legend.lines.push_back({key, main.series.size()});
    main.series.push_back(curve_series(std::move(curve)));
  } else {
    // An empty curve adds a line of text without a series, so the reader learns why no line is
    // drawn.
    main.legend.lines.push_back(
        {"no curve: coefficients outside the model's domain", std::nullopt});
  }
  if (fitted_at_zero) {
    // One hollow point at x = 0, in the colour of the curve to show that it is a computed value,
    // not an observed one.
    plot::Series s = observed_series({0.0}, {*fitted_at_zero}, true);
    s.marker = plot::series_marker(3);
    s.colour = plot::series_colour(1);
    s.filled = false;
    s.marker_size = 6.0;
    main.legend.lines.push_back({key + " at h = 0", main.series.size()});
    main.series.push_back(std::move(s));
  }
}

// The x axis is a copy of the main panel's, limits included, so points line up vertically. It must
// be made before arrange strips the label from the main axis, as the copy here is the one that
// keeps it.
plot::Panel residual_panel(const plot::Panel& main, std::string label,
                           std::vector<double> x, std::vector<double> r,
                           bool edge) {
  plot::Panel p;
  p.x = main.x;
  p.y = plot::linear_axis(std::move(label));
  p.y.symmetric = true;
  p.y_reference = 0.0;
  // The index of the panel whose x axis is shared; arrange puts the main panel first, at 0.
  p.share_x = 0;
  plot::Series s = observed_series(std::move(x), std::move(r), edge);
  s.marker_size = 4.0;
  p.series.push_back(std::move(s));
  return p;
}

// The main panel above the residuals, or alone; the legend beside them.
plot::Figure arrange(plot::Panel main, std::optional<plot::Panel> residual,
                     double height = plot::kFigureHeight) {
  plot::Figure figure;
  figure.height = height;
  const double w = figure.width, h = figure.height;
  main.legend.place = plot::LegendPlace::kOutsideRight;
  if (residual) {
    // Areas are x, y, width and height. With a height of 100 the main panel runs from 4 to 70 and
    // the residuals from 70 to 96, so the two meet without a gap and the outer margin stays free.
    main.area = {kMargin, kMargin, w - 2 * kMargin, kMainShare * h - kMargin};
    residual->area = {kMargin, kMainShare * h, w - 2 * kMargin,
                      (1 - kMainShare) * h - kMargin};
    // The axis is labelled once, below the residuals.
    main.x.label.clear();
    main.x.tick_labels = false;
    figure.panels = {std::move(main), std::move(*residual)};
  } else {
    main.area = {kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin};
    figure.panels = {std::move(main)};
  }
  return figure;
}

// Asked only of a failed analysis: it tells whether the kind of data was there at all, and so
// whether the reader gets an empty frame with the reason or no figure. MFIT 2 rules out retention,
// MFIT 1 rules out K/D.
bool has_retention_data(const Analysis& a) {
  return a.MFIT != 2 && a.NRET > 0;
}

// NOBS counts the retention points too, so K/D data exist only where it exceeds NRET.
bool has_kd_data(const Analysis& a) { return a.MFIT != 1 && a.NOBS > a.NRET; }

// Without data a curve is drawn only if the caller permits it and the analysis holds a table.
bool asks(const Analysis& a, TableCurves table) {
  return table == TableCurves::kAsked && a.table.has_value();
}

// The K/D panel's axes: log h with pF on top (and the h = 0 strip), or
// theta; log K or log D.
plot::Panel kd_panel(bool heads, const std::optional<plot::Range>& head_range,
                     bool d) {
  plot::Panel main;
  if (heads) {
    main.x = plot::log_axis(std::string(kHeadLabel));
    if (head_range) {
      main.x.min = head_range->lo;
      main.x.max = head_range->hi;
    }
    main.top = plot::TopAxis{"pF", 1.0, 0.0};
    main.edge_note = std::string(kEdgeNote);
  } else {
    main.x = plot::linear_axis(std::string(kWaterContentLabel));
  }
  main.y = plot::log_axis(
      std::string(d ? kDiffusivityLabel : kConductivityLabel));
  return main;
}

}  // namespace

// Between `lo` and `hi` the curve may have fewer points than asked, as values that are not finite
// are dropped, or one more for the air-entry head. A range that is empty, infinite or not above 0
// gives an empty curve, as do coefficients that cannot be evaluated; add_series then says so in
// the legend.
Curve retention_curve(const Analysis& a, double lo, double hi, int points) {
  Curve curve;
  if (!(lo > 0) || !(hi > lo) || !std::isfinite(hi)) return curve;
  std::vector<double> h = spaced(lo, hi, points, true);
  add_air_entry(a, h);
  const std::optional<std::vector<double>> theta =
      evaluate(a, h, true, a.METHOD);
  if (!theta) return curve;
  for (std::size_t i = 0; i < h.size(); ++i) {
    push_finite(curve.x, curve.y, h[i], (*theta)[i]);
  }
  return curve;
}

// As retention_curve, for K or D by METHOD, over heads or water contents. The limits may coincide
// here, and lo may be 0 or less only when x is a water content.
Curve kd_curve(const Analysis& a, double lo, double hi, int points) {
  Curve curve;
  const bool heads = against_heads(a.METHOD);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi) ||
      (heads && !(lo > 0))) {
    return curve;
  }
  std::vector<double> x = spaced(lo, hi, points, heads);
  if (heads) add_air_entry(a, x);
  // The logarithm, so that the limits show exactly.
  const int METHOD = a.METHOD % 2 == 0 ? a.METHOD : a.METHOD + 1;
  const std::optional<std::vector<double>> log_values =
      evaluate(a, x, false, METHOD);
  if (!log_values) return curve;
  const bool d = diffusivity(a.METHOD);
  const double floor = d ? models::kLog10DFloor : models::kLog10KFloor;
  const double ceiling = d ? models::kLog10DCeiling : models::kLog10KCeiling;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = (*log_values)[i];
    // Values held at a limit would draw a flat line that the model does not mean. The negated
    // comparisons also skip a NaN.
    if (!(v > floor + kLimitSlack) || !(v < ceiling - kLimitSlack)) continue;
    push_finite(curve.x, curve.y, x[i], std::pow(10.0, v));
  }
  return curve;
}

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::kRetention:
      return "retention";
    case Kind::kConductivity:
      return "conductivity";
    case Kind::kDiffusivity:
      return "diffusivity";
  }
  // Reached only by a value that is not one of the enumerators.
  return "";
}

// A frame with axes and no series, which carries the reason in place of the data. The reason is
// escaped because the plot reads its texts as markup.
plot::Figure failed_figure(std::string_view id, std::string_view reason) {
  plot::Figure figure;
  plot::Panel p;
  p.area = {kMargin, kMargin, figure.width - 2 * kMargin,
            figure.height - 2 * kMargin};
  p.title = id.empty() ? "sample" : shown_id(id);
  p.x = plot::log_axis(std::string(kHeadLabel));
  p.y = plot::linear_axis(std::string(kWaterContentLabel));
  p.failed = plot::escape_markup(reason);
  figure.panels.push_back(std::move(p));
  return figure;
}

// Gathers what the retention figure shows. Empty when the analysis failed, or when it has no
// retention rows and no table curve is asked for. Lengths of h and h_residual can differ, so each
// goes only with its own partner.
std::optional<RetentionData> retention_data(const Analysis& a,
                                           TableCurves table) {
  const std::vector<analysis::FittedRow>& rows = a.fitted_retention;
  if (failure_reason(a) || (rows.empty() && !asks(a, table))) {
    return std::nullopt;
  }
  RetentionData d;
  for (const analysis::FittedRow& row : rows) {
    const double head = row.x <= kZeroHead ? 0.0 : row.x;
    // Points and residuals are filtered apart: a row whose residual is not finite still shows its
    // observed value, and the other way round.
    push_finite(d.h, d.theta, head, row.y);
    push_finite(d.h_residual, d.residual, head, row.r);
    // With several rows at h = 0 the last finite fitted value is kept.
    if (head == 0 && std::isfinite(row.f)) d.fitted_at_zero = row.f;
  }
  d.range =
      rows.empty() ? model_head_range(a) : log_axis_range(head_extent(d.h));
  // Drawn over the whole axis, not just between the outermost points; kd_figure stops at the data.
  d.curve = retention_curve(a, d.range.lo, d.range.hi, kCurvePoints);
  d.observed = !rows.empty();
  std::vector<double> shown = d.theta;
  for (const double theta : d.curve.y) {
    // Clamped for the choice of the axis only: a curve that strays to 1.8 widens the range to 1 at
    // most, while the curve itself keeps its values. Observed water contents enter unclamped.
    shown.push_back(std::clamp(theta, 0.0, 1.0));
  }
  d.theta_range = plot::axis_range(
      plot::data_extent(shown, plot::Scale::kLinear), plot::Scale::kLinear);
  return d;
}

// A failed analysis gives a frame with the reason if it had retention data, and no figure
// otherwise. The result is also empty when retention_data has nothing to show.
std::optional<plot::Figure> retention_figure(const Analysis& a,
                                             std::string_view id,
                                             std::string_view model,
                                             TableCurves table) {
  if (const std::optional<std::string> reason = failure_reason(a)) {
    if (!has_retention_data(a)) return std::nullopt;
    return failed_figure(id, *reason);
  }
  std::optional<RetentionData> d = retention_data(a, table);
  if (!d) return std::nullopt;

  plot::Panel main;
  main.x = plot::log_axis(std::string(kHeadLabel));
  main.x.min = d->range.lo;
  main.x.max = d->range.hi;
  main.y = plot::linear_axis(std::string(kWaterContentLabel));
  main.y.min = d->theta_range.lo;
  main.y.max = d->theta_range.hi;
  main.top = plot::TopAxis{"pF", 1.0, 0.0};
  main.edge_note = std::string(kEdgeNote);
  main.legend.lines = legend_head(id, model, a.MTYPE);
  std::optional<plot::Series> observed;
  if (d->observed) observed = observed_series(d->h, d->theta, true);
  // Moves the curve out of d, so this follows the last use of its values; the ranges above were
  // fixed beforehand.
  add_series(main, std::move(observed), d->fitted_at_zero, a,
             std::move(d->curve));
  std::vector<int> coefficients{1, 2, 3, 4};
  // Coefficient 5 is listed for these types only.
  if (a.MTYPE <= 2) coefficients.push_back(5);
  legend_tail(a, coefficients, main.legend.lines);

  std::optional<plot::Panel> residual;
  if (d->observed) {
    // Built while main.x is complete, since arrange later clears its label and tick labels.
    residual = residual_panel(main, "residual θ", std::move(d->h_residual),
                              std::move(d->residual), true);
  }
  return arrange(std::move(main), std::move(residual));
}

// The counterpart of retention_figure for K or D. METHOD decides the x axis (heads or water
// contents) and the symbol. The curve is computed before the y range, because the range depends on
// how far the curve departs from the data.
std::optional<plot::Figure> kd_figure(const Analysis& a, std::string_view id,
                                      std::string_view model,
                                      TableCurves table) {
  if (const std::optional<std::string> reason = failure_reason(a)) {
    if (!has_kd_data(a)) return std::nullopt;
    return failed_figure(id, *reason);
  }
  const std::vector<analysis::FittedRow>& rows = a.fitted_kd;
  if (rows.empty() && !asks(a, table)) return std::nullopt;
  const bool heads = against_heads(a.METHOD);
  const bool d = diffusivity(a.METHOD);
  const std::string symbol = d ? "D" : "K";

  std::vector<double> x, y, xr, r;
  int hidden = 0;  // observed values a log axis cannot show
  std::optional<double> at_zero;
  // Rows of a log-transformed fit hold log10 values. The panel has a log axis of its own and needs
  // the plain ones: -2 becomes .01. The residuals stay as the fit has them, and their label says
  // which kind they are.
  const auto unlogged = [&](double v) {
    return a.log_transformed ? std::pow(10.0, v) : v;
  };
  for (const analysis::FittedRow& row : rows) {
    const double at = heads && row.x <= kZeroHead ? 0.0 : row.x;
    const double value = unlogged(row.y);
    const double fitted = unlogged(row.f);
    // The fitted value at h = 0 is kept even if the observed one in this row cannot be shown.
    if (heads && at == 0 && fitted > 0 && std::isfinite(fitted)) {
      at_zero = fitted;
    }
    // A K of 0 or less has no place on a log axis. It is counted for the legend, and its residual
    // is still plotted below if it is finite.
    if (!std::isfinite(at) || !(value > 0) || !std::isfinite(value)) {
      ++hidden;
    } else {
      push_finite(x, y, at, value);
    }
    push_finite(xr, r, at, row.r);
  }

  // The curve over the data's range, or without data where the model
  // changes.
  double lo = 0, hi = 0;
  std::optional<plot::Range> head_range;
  if (heads) {
    const std::optional<plot::Range> extent = head_extent(x);
    // The curve ends at the outermost heads above 0, while the axis may reach further after
    // rounding. Without such heads the curve fills the axis.
    if (extent) {
      lo = extent->lo;
      hi = extent->hi;
      head_range = log_axis_range(extent);
    } else {
      head_range = model_head_range(a);
      lo = head_range->lo;
      hi = head_range->hi;
    }
  } else if (const std::optional<plot::Range> extent =
                 plot::data_extent(x, plot::Scale::kLinear)) {
    lo = extent->lo;
    hi = extent->hi;
  } else {
    const double wcr = a.values[0], wcs = a.values[1];
    // Starts 2% above wcr and not at it, where the saturation would be 0. With wcr .05 and wcs .45
    // the curve runs from .058 to .45.
    lo = wcr + 2 * kDrySaturation * (wcs - wcr);
    hi = wcs;
  }
  Curve curve = kd_curve(a, lo, hi, kCurvePoints);

  const std::optional<plot::Range> data =
      plot::data_extent(y, plot::Scale::kLog10);
  const std::optional<plot::Range> fit =
      plot::data_extent(curve.y, plot::Scale::kLog10);
  std::optional<plot::Range> shown = data;
  if (data && fit) {
    // The data are always inside; the curve can widen the range by a factor of 1000 at each end.
    // Data from 1e-3 to 10 and a curve from 1e-9 to 20 give 1e-6 to 20: the lower end stops at
    // 1e-3 / 1000, the upper follows the curve.
    shown = plot::Range{
        std::min(data->lo, std::max(fit->lo, data->lo / kCurveReach)),
        std::max(data->hi, std::min(fit->hi, data->hi * kCurveReach))};
  } else if (fit) {
    // A curve alone sets its own range, cut off at the dry end: from 1e-15 to 100 it is shown from
    // 1e-10 up.
    shown = plot::Range{std::max(fit->lo, fit->hi / kCurveSpan), fit->hi};
  }
  const plot::Range y_range = log_axis_range(shown);

  plot::Panel main = kd_panel(heads, head_range, d);
  main.y.min = y_range.lo;
  main.y.max = y_range.hi;
  main.legend.lines = legend_head(id, model, a.MTYPE);
  std::optional<plot::Series> observed;
  if (!rows.empty()) observed = observed_series(x, y, heads);
  add_series(main, std::move(observed), at_zero, a, std::move(curve));
  std::vector<int> coefficients;
  // Lists what the drawn relation depends on: wcr and wcs when x is a water content, alpha (3) for
  // heads or for D. K against water content goes without alpha.
  if (!heads) coefficients = {1, 2};
  if (heads || d) coefficients.push_back(3);
  coefficients.push_back(4);
  if (a.MTYPE <= 2) coefficients.push_back(5);
  coefficients.push_back(6);
  coefficients.push_back(7);
  legend_tail(a, coefficients, main.legend.lines);
  if (hidden > 0) {
    main.legend.lines.push_back(
        {std::to_string(hidden) + (hidden == 1 ? " point" : " points") +
             " with " + symbol + " ≤ 0 not shown",
         std::nullopt});
  }

  std::optional<plot::Panel> residual;
  if (!rows.empty()) {
    // A residual of logarithms has no unit, so the unit appears only for plain values.
    const std::string label =
        a.log_transformed ? "residual log_{10} " + symbol
                          : "residual " + symbol + (d ? " (cm²/d)" : " (cm/d)");
    residual = residual_panel(main, label, std::move(xr), std::move(r), heads);
  }
  return arrange(std::move(main), std::move(residual));
}

// Retention comes first, then K or D. A figure that does not apply is left out, so the result has
// 0 to 2 entries and callers must go by the kind, not the position.
std::vector<SampleFigure> sample_figures(const Analysis& a, std::string_view id,
                                         std::string_view model,
                                         TableCurves table) {
  std::vector<SampleFigure> out;
  if (std::optional<plot::Figure> f = retention_figure(a, id, model, table)) {
    out.push_back({Kind::kRetention, std::move(*f)});
  }
  if (std::optional<plot::Figure> f = kd_figure(a, id, model, table)) {
    out.push_back({diffusivity(a.METHOD) ? Kind::kDiffusivity
                                         : Kind::kConductivity,
                   std::move(*f)});
  }
  return out;
}

}  // namespace figures

namespace figures {
namespace {

// A named model's curve: its coefficients as fitted.
std::optional<analysis::Curve> named_curve(const Analysis& a) {
  const std::optional<analysis::NamedModel> m = analysis::named_model(a.model);
  if (!m) return std::nullopt;
  std::vector<double> values;
  for (const analysis::Coefficient& c : a.model_coefficients) {
    values.push_back(c.value);
  }
  return analysis::Curve::make(*m, values);
}

// An empty model name means a classic model, which goes through retention_curve. A named one is
// evaluated point by point on the same kind of grid, with the range checked first because spaced
// takes logarithms of it.
Curve any_retention_curve(const Analysis& a, plot::Range range) {
  if (a.model.empty()) {
    return retention_curve(a, range.lo, range.hi, kCurvePoints);
  }
  Curve curve;
  const std::optional<analysis::Curve> c = named_curve(a);
  if (!c || !(range.lo > 0) || !(range.hi > range.lo)) return curve;
  for (const double h : spaced(range.lo, range.hi, kCurvePoints, true)) {
    push_finite(curve.x, curve.y, h, c->theta(h));
  }
  return curve;
}

// The same split for K and D. The checks on the limits repeat those of kd_curve, so both kinds of
// model give an empty curve for the same ranges.
Curve any_kd_curve(const Analysis& a, double lo, double hi) {
  if (a.model.empty()) return kd_curve(a, lo, hi, kCurvePoints);
  Curve curve;
  const std::optional<analysis::Curve> c = named_curve(a);
  const bool heads = against_heads(a.METHOD);
  if (!c || !std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi) ||
      (heads && !(lo > 0))) {
    return curve;
  }
  const bool d = diffusivity(a.METHOD);
  const double floor = d ? models::kLog10DFloor : models::kLog10KFloor;
  const double ceiling = d ? models::kLog10DCeiling : models::kLog10KCeiling;
  for (const double x : spaced(lo, hi, kCurvePoints, heads)) {
    // Each of these returns a logarithm, chosen by what x is and by the quantity; the limits below
    // are in log10 as well.
    const double v = heads ? c->log10_k(x)
                     : d   ? c->log10_d_of_theta(x)
                           : c->log10_k_of_theta(x);
    // As kd_curve: a curve never runs along a clamp.
    if (!(v > floor + kLimitSlack) || !(v < ceiling - kLimitSlack)) continue;
    push_finite(curve.x, curve.y, x, std::pow(10.0, v));
  }
  return curve;
}

// Shifts the colour but not the dash: model 0 gets colour 1 and dash 0, model 1 gets colour 2 and
// dash 1.
plot::Series model_curve(Curve curve, std::size_t i) {
  plot::Series s = curve_series(std::move(curve));
  // The observed points keep colour 0; model i the next ones.
  s.colour = plot::series_colour(i + 1);
  s.line = plot::series_dash(i);
  return s;
}

// A model's name, then its coefficients (those of `keys` for a named
// model, `classic` for a classic one) and R².
void model_legend(const ModelFit& fit, std::size_t series,
                  std::span<const int> classic, bool kd,
                  std::vector<plot::LegendLine>& lines) {
  // fit.analysis must not be null; model_figures passes only fits it has filtered. `series` is the
  // index the curve will get, so this is called before the curve is pushed.
  const Analysis& a = *fit.analysis;
  lines.push_back({plot::escape_markup(fit.name), series});
  if (a.model.empty()) {
    for (const int k : classic) lines.push_back({coefficient_line(a, k), std::nullopt});
  } else {
    for (std::size_t j = 0; j < a.model_coefficients.size(); ++j) {
      const std::string& key = a.model_coefficients[j].name;
      // K's own coefficients belong to the K/D panel.
      const bool k_only = key == "l" || key == "Ks" || key == "omega";
      if (k_only && !kd) continue;
      lines.push_back({named_coefficient_line(a, j), std::nullopt});
    }
  }
  lines.push_back({rsquared_line(a), std::nullopt});
  if (const std::optional<std::string> note = fit_note(a)) {
    lines.push_back({*note, std::nullopt});
  }
}

// Tall enough for the legend of several models beside the frame.
double legend_height(const plot::Panel& main) {
  const plot::Style style;
  const double step = plot::kLegendLineHeight * style.legend.size;
  return std::max(plot::kFigureHeight,
                  (double(main.legend.lines.size()) + 5.0) * step + 2 * kMargin);
}

void failed_lines(std::span<const ModelFit> fits,
                  std::vector<plot::LegendLine>& lines) {
  for (const ModelFit& f : fits) {
    // A model without an analysis is listed too; the null test comes first because failure_reason
    // needs the object.
    if (f.analysis != nullptr && !failure_reason(*f.analysis)) continue;
    lines.push_back({plot::escape_markup(f.name) + ": not fitted", std::nullopt});
  }
}

}  // namespace

// One figure for each kind of data that the first drawn fit has, with all drawn models in it.
// Forward calculations, failed fits and missing analyses are not drawn; if nothing remains, the
// result is empty. Axes and observed points are taken from the first drawn fit, so the fits must
// belong to the same sample.
std::vector<SampleFigure> model_figures(std::span<const ModelFit> fits,
                                        std::string_view id) {
  std::vector<SampleFigure> out;
  std::vector<ModelFit> drawn;
  for (const ModelFit& f : fits) {
    if (f.analysis != nullptr && !failure_reason(*f.analysis) &&
        f.analysis->outcome == analysis::Outcome::kFitted) {
      drawn.push_back(f);
    }
  }
  if (drawn.empty()) return out;
  // The fits share the sample's data: the first one's observed rows.
  const Analysis& first = *drawn.front().analysis;

  // Without observed retention points there is no retention figure here, as no table curve is
  // drawn for several models.
  if (!first.fitted_retention.empty()) {
    // The observed points as retention_data takes them; the curves are
    // each model's own.
    RetentionData data;
    for (const analysis::FittedRow& row : first.fitted_retention) {
      const double head = row.x <= kZeroHead ? 0.0 : row.x;
      push_finite(data.h, data.theta, head, row.y);
    }
    data.range = log_axis_range(head_extent(data.h));
    const RetentionData* d = &data;
    plot::Panel main;
    main.x = plot::log_axis(std::string(kHeadLabel));
    main.x.min = d->range.lo;
    main.x.max = d->range.hi;
    main.y = plot::linear_axis(std::string(kWaterContentLabel));
    main.top = plot::TopAxis{"pF", 1.0, 0.0};
    main.edge_note = std::string(kEdgeNote);
    const std::string sample = sample_line(id);
    if (!sample.empty()) main.legend.lines.push_back({sample, std::nullopt});
    main.legend.lines.push_back({"observed", main.series.size()});
    main.series.push_back(observed_series(d->h, d->theta, true));
    std::vector<double> shown = d->theta;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      // Every model is drawn over the same heads, those of the shared axis, so the curves can be
      // compared along their full length.
      Curve curve = any_retention_curve(*drawn[i].analysis, d->range);
      for (const double theta : curve.y) {
        shown.push_back(std::clamp(theta, 0.0, 1.0));
      }
      std::vector<int> classic{1, 2, 3, 4};
      if (drawn[i].analysis->MTYPE == 1 || drawn[i].analysis->MTYPE == 2) {
        classic.push_back(5);
      }
      model_legend(drawn[i], main.series.size(), classic, false,
                   main.legend.lines);
      // Pushed even if the curve is empty, so that the index given to model_legend stays right.
      main.series.push_back(model_curve(std::move(curve), i));
    }
    // Set after the loop, because each curve may have widened the range.
    const plot::Range theta_range = plot::axis_range(
        plot::data_extent(shown, plot::Scale::kLinear), plot::Scale::kLinear);
    main.y.min = theta_range.lo;
    main.y.max = theta_range.hi;
    failed_lines(fits, main.legend.lines);
    // Measured after the last legend line is in and before main is moved away.
    const double height = legend_height(main);
    out.push_back(
        {Kind::kRetention, arrange(std::move(main), std::nullopt, height)});
  }

  if (!first.fitted_kd.empty()) {
    // The first fit's METHOD fixes the axes and its log_transformed the reading of the rows, while
    // any_kd_curve goes by each fit's own METHOD. The fits therefore have to agree in what they
    // plot against what.
    const bool heads = against_heads(first.METHOD);
    const bool d = diffusivity(first.METHOD);
    std::vector<double> x, y;
    for (const analysis::FittedRow& row : first.fitted_kd) {
      const double at = heads && row.x <= kZeroHead ? 0.0 : row.x;
      const double value =
          first.log_transformed ? std::pow(10.0, row.y) : row.y;
      // Values a log axis cannot show are passed over without a count or a legend line, unlike in
      // kd_figure.
      if (value > 0 && std::isfinite(value)) push_finite(x, y, at, value);
    }
    double lo = 0, hi = 0;
    std::optional<plot::Range> head_range;
    const std::optional<plot::Range> extent =
        heads ? head_extent(x) : plot::data_extent(x, plot::Scale::kLinear);
    if (extent) {
      lo = extent->lo;
      hi = extent->hi;
      if (heads) head_range = log_axis_range(extent);
    }
    plot::Panel main = kd_panel(heads, head_range, d);
    const std::string sample = sample_line(id);
    if (!sample.empty()) main.legend.lines.push_back({sample, std::nullopt});
    main.legend.lines.push_back({"observed", main.series.size()});
    main.series.push_back(observed_series(x, y, heads));
    const std::optional<plot::Range> data =
        plot::data_extent(y, plot::Scale::kLog10);
    std::optional<plot::Range> shown = data;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Analysis& a = *drawn[i].analysis;
      if (a.fitted_kd.empty()) continue;  // a retention fit alone
      // Without an extent, for instance when all heads are 0, there is no range to draw over: the
      // model keeps its legend block but gets an empty curve.
      Curve curve = extent ? any_kd_curve(a, lo, hi) : Curve{};
      if (const std::optional<plot::Range> fit =
              plot::data_extent(curve.y, plot::Scale::kLog10);
          fit && shown) {
        // The reach is measured from the data and not from `shown`, so the allowance of 1000 does
        // not grow from model to model. Reading `data` is valid here because `shown` starts as its
        // copy and is tested above.
        shown = plot::Range{
            std::min(shown->lo, std::max(fit->lo, data->lo / kCurveReach)),
            std::max(shown->hi, std::min(fit->hi, data->hi * kCurveReach))};
      }
      std::vector<int> classic;
      if (!heads) classic = {1, 2};
      if (heads || d) classic.push_back(3);
      classic.push_back(4);
      if (a.MTYPE == 1 || a.MTYPE == 2) classic.push_back(5);
      classic.push_back(6);
      classic.push_back(7);
      model_legend(drawn[i], main.series.size(), classic, true,
                   main.legend.lines);
      main.series.push_back(model_curve(std::move(curve), i));
    }
    // As for water contents, the limits wait until the last curve has been counted in.
    const plot::Range y_range = log_axis_range(shown);
    main.y.min = y_range.lo;
    main.y.max = y_range.hi;
    failed_lines(fits, main.legend.lines);
    const double height = legend_height(main);
    out.push_back({d ? Kind::kDiffusivity : Kind::kConductivity,
                   arrange(std::move(main), std::nullopt, height)});
  }
  return out;
}

}  // namespace figures
