// Demonstration figures of synthetic curves (made-up functions, no measured
// data) for the tests of every folder that draws. Header only.
#ifndef KOLA_PLOT_TESTING_H_
#define KOLA_PLOT_TESTING_H_

#include <cmath>
#include <string>
#include <vector>

#include "plot/figure.h"

namespace plot::testing {

// A smooth step down over decades of x, from 0.42 to 0.06.
inline double synthetic_step(double x) {
  return 0.06 + 0.36 / std::pow(1 + std::pow(0.02 * x, 1.6), 1 - 1 / 1.6);
}

// Points of the step with a made-up wobble, at exact decades and between;
// the first two at x = 0.
inline Series synthetic_points() {
  Series s;
  const double xs[] = {0, 0, 1, 3, 10, 30, 100, 300, 1000, 3000, 10000, 100000};
  int i = 0;
  for (const double x : xs) {
    s.x.push_back(x);
    s.y.push_back(synthetic_step(x) + 0.012 * std::sin(1.7 * i++));
  }
  s.marker = Marker::kCircle;
  s.colour = series_colour(0);
  s.edge_points = true;
  return s;
}

inline Series synthetic_curve(double from, double to, int n = 200) {
  Series s;
  for (int i = 0; i <= n; ++i) {
    const double x = from * std::pow(to / from, static_cast<double>(i) / n);
    s.x.push_back(x);
    s.y.push_back(synthetic_step(x));
  }
  s.marker = Marker::kNone;
  s.line = Dash::kSolid;
  s.colour = series_colour(1);
  return s;
}

// A main panel with points, a curve, a top axis, an edge strip and a legend,
// and a residual panel below it sharing its frame's left and right edges.
inline Figure demo_retention() {
  Figure figure;
  const double w = figure.width, h = figure.height;
  Panel main;
  main.area = {4, 4, w - 8, 0.70 * h - 4};
  main.x = log_axis("pressure head h (cm)");
  main.y = linear_axis("water content θ (cm³/cm³)");
  main.top = TopAxis{"pF = log_{10} h", 1.0, 0.0};
  main.series = {synthetic_points(), synthetic_curve(0.5, 2e5)};
  main.edge_note = "h = 0 (left edge)";
  main.legend.lines = {
      {"synthetic points (not measured)", 0},
      {"synthetic curve", 1},
      {"a = 0.020 ± 0.003 cm^{−1}", std::nullopt},
      {"n = 1.60 ± 0.05", std::nullopt},
      {"θ_{r} = 0.060 cm³/cm³,  R^{2} = 0.987", std::nullopt},
      {"sample DEMO-1", std::nullopt},
  };
  Panel residual;
  residual.area = {4, 0.70 * h, w - 8, 0.30 * h - 4};
  residual.x = log_axis("pressure head h (cm)");
  residual.y = linear_axis("residual");
  residual.y.symmetric = true;
  residual.y_reference = 0.0;
  residual.share_x = 0;
  Series r = synthetic_points();
  for (std::size_t i = 0; i < r.x.size(); ++i) r.y[i] -= synthetic_step(r.x[i]);
  r.marker_size = 4;
  residual.series = {r};
  residual.edge_note = main.edge_note;
  figure.panels = {main, residual};
  return figure;
}

// A log-log panel over many decades with two series and the legend beside
// the frame.
inline Figure demo_conductivity() {
  Figure figure;
  Panel p;
  p.area = {4, 4, figure.width - 8, figure.height - 8};
  p.x = log_axis("pressure head h (cm)");
  p.y = log_axis("K (cm/d)");
  for (int k = 0; k < 2; ++k) {
    Series points;
    Series curve;
    for (int i = 0; i <= 14; ++i) {
      const double x = std::pow(10.0, 0.5 * i - 1);
      points.x.push_back(x);
      points.y.push_back(50.0 / (k + 1) / std::pow(1 + x, 1.4 + 0.6 * k) *
                         (1 + 0.2 * std::sin(2.3 * i + k)));
    }
    for (int i = 0; i <= 120; ++i) {
      const double x = std::pow(10.0, 7.0 * i / 120 - 1);
      curve.x.push_back(x);
      curve.y.push_back(50.0 / (k + 1) / std::pow(1 + x, 1.4 + 0.6 * k));
    }
    points.marker = series_marker(k);
    points.colour = series_colour(k);
    points.filled = k == 0;
    curve.marker = Marker::kNone;
    curve.line = series_dash(k);
    curve.colour = series_colour(k);
    p.series.push_back(points);
    p.series.push_back(curve);
  }
  p.legend.place = LegendPlace::kOutsideRight;
  p.legend.lines = {{"synthetic A", 0},
                    {"curve A", 1},
                    {"synthetic B", 2},
                    {"curve B", 3},
                    {"K_{s} = 50 cm/d", std::nullopt}};
  figure.panels = {p};
  return figure;
}

// Small panels for an overview sheet: `count` cells, every seventh failed.
inline std::vector<Panel> demo_cells(int count) {
  std::vector<Panel> cells;
  for (int i = 0; i < count; ++i) {
    Panel p;
    p.title = "DEMO-" + std::to_string(i + 1);
    p.x = log_axis("h (cm)");
    p.y = linear_axis("θ (cm³/cm³)");
    if (i % 7 == 3) {
      p.failed =
          "not fitted: the iteration did not converge within 50 "
          "iterations (synthetic reason)";
    } else {
      Series points = synthetic_points();
      for (double& y : points.y) y *= 1 + 0.1 * (i % 5);
      points.marker_size = 3.5;
      Series curve = synthetic_curve(0.5, 2e5, 80);
      for (double& y : curve.y) y *= 1 + 0.1 * (i % 5);
      curve.line_width = 1.0;
      p.series = {points, curve};
      p.edge_note = "h = 0";
    }
    cells.push_back(p);
  }
  return cells;
}

// Six panels of awkward ranges: one point, a fraction of a decade, sixteen
// decades, values that cannot be placed, a log y over a linear x, a linear
// axis of large numbers.
inline Figure demo_ranges() {
  Figure figure;
  const std::vector<Rect> boxes =
      grid({4, 4, figure.width - 8, figure.height - 8}, 2, 3, 6);
  const auto panel = [&](std::size_t i, Axis x, Axis y, std::vector<double> xs,
                         std::vector<double> ys) {
    Panel p;
    p.area = boxes[i];
    p.x = std::move(x);
    p.y = std::move(y);
    Series s;
    s.x = std::move(xs);
    s.y = std::move(ys);
    s.line = Dash::kDashed;
    s.colour = series_colour(i);
    s.marker = series_marker(i);
    p.series = {s};
    return p;
  };
  figure.panels = {
      panel(0, log_axis("one point"), linear_axis("y"), {100}, {0.3}),
      panel(1, log_axis("part of a decade"), log_axis("y"), {2, 3, 4.5},
            {20, 30, 70}),
      panel(2, log_axis("sixteen decades"), linear_axis("y"),
            {1e-2, 1, 1e3, 1e8, 1e14}, {0.5, 0.4, 0.3, 0.2, 0.1}),
      panel(3, linear_axis("θ (cm³/cm³)"), log_axis("D (cm²/d)"),
            {0.05, 0.1, 0.2, 0.3, 0.4}, {1e-2, 1e-1, 3, 40, 900}),
      panel(4, log_axis("NaN, 0 and −1 skipped"), linear_axis("y"),
            {std::nan(""), 0, -1, 5, 50}, {1, 2, 3, std::nan(""), 4}),
      panel(5, linear_axis("large numbers"), linear_axis("y"), {0, 1e6, 2.5e6},
            {-3e-5, 1e-5, 2e-5}),
  };
  figure.panels[3].title = "log D against θ";
  return figure;
}

}  // namespace plot::testing

#endif  // KOLA_PLOT_TESTING_H_
