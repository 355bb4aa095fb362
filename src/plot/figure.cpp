/*
 * Supplies the ready-made parts of a figure: colour values, the cycles that tell series apart,
 * axes, the compact style and page grids. The sheet builder brings the last two together,
 * computing one set of grid boxes and reusing it for every A4 page while it moves the panels in.
 * Results depend on the arguments alone, and no state is kept between calls.
 */
#include "plot/figure.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plot {

namespace {

// In points, like all lengths here. The header strip is taken off below the top margin, so the
// grid starts at y = 28 + 18 = 46.
constexpr double kSheetMargin = 28.0;
constexpr double kSheetGap = 6.0;
constexpr double kSheetHeader = 18.0;

}  // namespace

Rgb rgb(Colour colour) {
  const auto c = [](int r, int g, int b) {
    return Rgb{r / 255.0, g / 255.0, b / 255.0};
  };
  switch (colour) {
    case Colour::kBlack:
      return c(0, 0, 0);
    case Colour::kOrange:
      return c(230, 159, 0);
    case Colour::kSkyBlue:
      return c(86, 180, 233);
    case Colour::kBluishGreen:
      return c(0, 158, 115);
    case Colour::kYellow:
      return c(240, 228, 66);
    case Colour::kBlue:
      return c(0, 114, 178);
    case Colour::kVermillion:
      return c(213, 94, 0);
    case Colour::kReddishPurple:
      return c(204, 121, 167);
  }
  // Reached only by a value outside the enumerators, which is drawn black.
  return c(0, 0, 0);
}

// Colours and markers both repeat after seven, so series 7 is a blue circle like series 0. The
// four dashes run out of step with them, and colour and dash together repeat only after 28.
Colour series_colour(std::size_t i) {
  constexpr std::array kOrder{Colour::kBlue,        Colour::kVermillion,
                              Colour::kBluishGreen, Colour::kReddishPurple,
                              Colour::kOrange,      Colour::kSkyBlue,
                              Colour::kBlack};
  return kOrder[i % kOrder.size()];
}

Marker series_marker(std::size_t i) {
  constexpr std::array kOrder{Marker::kCircle,       Marker::kSquare,
                              Marker::kTriangleUp,   Marker::kDiamond,
                              Marker::kTriangleDown, Marker::kCross,
                              Marker::kPlus};
  return kOrder[i % kOrder.size()];
}

Dash series_dash(std::size_t i) {
  constexpr std::array kOrder{Dash::kSolid, Dash::kDashed, Dash::kDotted,
                              Dash::kDashDot};
  return kOrder[i % kOrder.size()];
}

Axis linear_axis(std::string label) {
  Axis axis;
  axis.label = std::move(label);
  return axis;
}

Axis log_axis(std::string label) {
  Axis axis = linear_axis(std::move(label));
  axis.scale = Scale::kLog10;
  return axis;
}

// Replaces each default, so a field added to Style keeps its figure() value here until it is set
// too.
Style Style::sheet() {
  Style style;
  style.tick = {8.0, 6.0, 0.8};
  style.label = {8.0, 6.0, 0.8};
  style.legend = {7.5, 6.0, 0.8};
  style.title = {8.5, 6.0, 0.8};
  style.note = {8.0, 6.0, 0.8};
  style.tick_length = 3.0;
  style.minor_tick_length = 1.6;
  style.gap = 2.0;
  style.frame_width = 0.6;
  return style;
}

std::vector<Rect> grid(Rect area, int rows, int columns, double gap) {
  std::vector<Rect> cells;
  if (rows < 1 || columns < 1) return cells;
  // Gaps lie only between cells: width 100 with three columns and gap 5 gives cells of 30 at
  // offsets 0, 35 and 70.
  const double width = (area.width - gap * (columns - 1)) / columns;
  const double height = (area.height - gap * (rows - 1)) / rows;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      cells.push_back({area.x + c * (width + gap), area.y + r * (height + gap),
                       width, height});
    }
  }
  return cells;
}

std::vector<Figure> sheets(std::vector<Panel> cells, int rows, int columns,
                           std::string_view title) {
  std::vector<Figure> pages;
  // Counts below 1 become 1, which keeps the division by per_page valid and makes grid return
  // exactly per_page boxes, as the indexing below needs.
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  const std::size_t per_page = static_cast<std::size_t>(rows) * columns;
  // Rounds up: 7 cells at 6 to a page give (7 + 5) / 6 = 2 pages, and no cells give 0.
  const std::size_t count = (cells.size() + per_page - 1) / per_page;
  const Rect area{kSheetMargin, kSheetMargin + kSheetHeader,
                  kA4Width - 2 * kSheetMargin,
                  kA4Height - 2 * kSheetMargin - kSheetHeader};
  const std::vector<Rect> boxes = grid(area, rows, columns, kSheetGap);
  for (std::size_t page = 0; page < count; ++page) {
    Figure figure;
    figure.width = kA4Width;
    figure.height = kA4Height;
    figure.style = Style::sheet();
    const std::string numbers =
        "page " + std::to_string(page + 1) + " of " + std::to_string(count);
    figure.header =
        title.empty() ? numbers : std::string(title) + " (" + numbers + ")";
    for (std::size_t i = 0; i < per_page; ++i) {
      const std::size_t index = page * per_page + i;
      // The last page may be partly filled; its remaining boxes stay blank.
      if (index >= cells.size()) break;
      // Each index is visited once, so the panel can be moved out of the by-value list.
      Panel panel = std::move(cells[index]);
      panel.area = boxes[i];
      figure.panels.push_back(std::move(panel));
    }
    pages.push_back(std::move(figure));
  }
  return pages;
}

}  // namespace plot
