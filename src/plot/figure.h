// The plain description of a figure: panels on a page, each with its axes,
// series, legend and notes. It knows nothing of soils; whoever builds one
// fills it once and hands it to the layout and the renderer. Lengths are in
// points (1/72 inch), page coordinates from the page's top left, y down.
// All text is markup (see text.h).
#ifndef KOLA_PLOT_FIGURE_H_
#define KOLA_PLOT_FIGURE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/axis.h"
#include "plot/text.h"

namespace plot {

// 160 x 110 mm, the size of one figure.
inline constexpr double kFigureWidth = 160.0 / 25.4 * 72.0;
inline constexpr double kFigureHeight = 110.0 / 25.4 * 72.0;
// An A4 page, upright, for sheets of small multiples.
inline constexpr double kA4Width = 210.0 / 25.4 * 72.0;
inline constexpr double kA4Height = 297.0 / 25.4 * 72.0;

// The Okabe-Ito colours, told apart by people with any common colour
// vision deficiency.
enum class Colour {
  kBlack,
  kOrange,
  kSkyBlue,
  kBluishGreen,
  kYellow,
  kBlue,
  kVermillion,
  kReddishPurple,
};

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
};
Rgb rgb(Colour colour);

enum class Marker {
  kNone,
  kCircle,
  kSquare,
  kTriangleUp,
  kDiamond,
  kTriangleDown,
  kCross,  // x
  kPlus,
};

enum class Dash { kNone, kSolid, kDashed, kDotted, kDashDot };

// The i-th series' colour, marker and dash when a figure has several: each
// is told apart by shape or dash as well as by colour. Colours run blue,
// vermillion, bluish green, reddish purple, orange, sky blue, black (yellow,
// weak on white, is never chosen); all cycle.
Colour series_colour(std::size_t i);
Marker series_marker(std::size_t i);
Dash series_dash(std::size_t i);

// Points, a line, or both. x and y pair up by index (the shorter length
// counts). A pair that cannot be placed on the panel's axes (non-finite, or
// <= 0 on a log axis) is skipped and breaks the line, except as edge_points
// says.
struct Series {
  std::vector<double> x;
  std::vector<double> y;
  Marker marker = Marker::kCircle;  // kNone: no points
  bool filled = true;               // false: the outline only
  Dash line = Dash::kNone;          // kNone: no line
  Colour colour = Colour::kBlue;
  double marker_size = 5.0;  // width of a marker
  double line_width = 1.2;
  // On a log x axis, points whose x is finite and <= 0 (h = 0) are drawn in
  // a shaded strip at the frame's left edge instead of skipped, and the
  // panel's edge_note joins its legend.
  bool edge_points = false;
};

struct Axis {
  Scale scale = Scale::kLinear;
  std::string label;  // with units, e.g. "water content θ (cm³/cm³)"
  // Fixed ends; otherwise from the data (see axis_range).
  std::optional<double> min;
  std::optional<double> max;
  bool include_zero = false;  // linear only
  bool symmetric = false;     // linear only: about zero
  bool tick_labels = true;    // false: ticks without labels
};

Axis linear_axis(std::string label);
Axis log_axis(std::string label);

// A second scale on the top of the frame, linear on the page:
// value = scale * g(x) + offset, where g is log10 on a log x axis and the
// identity on a linear one; pF = log10 h is {label, 1, 0}.
struct TopAxis {
  std::string label;
  double scale = 1.0;
  double offset = 0.0;
};

// One line of a legend; `key` draws series[key]'s marker and line sample
// before the text. The edge note has its own key.
struct LegendLine {
  std::string text;
  std::optional<std::size_t> key;
};

enum class LegendPlace {
  kAuto,  // the inside corner that covers fewest points
  kTopRight,
  kTopLeft,
  kBottomRight,
  kBottomLeft,
  kOutsideRight,  // beside the frame, which narrows to make room
};

struct Legend {
  std::vector<LegendLine> lines;  // none: no legend box
  LegendPlace place = LegendPlace::kAuto;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Sizes of text and strokes; figure() for a 160 x 110 mm figure, sheet() for
// the small panels of an overview page.
struct Style {
  FontSize tick{9.5, 8.0, 0.75};
  FontSize label{10.0, 8.0, 0.75};
  FontSize legend{9.0, 8.0, 0.75};
  FontSize title{10.0, 8.0, 0.75};
  FontSize note{9.0, 8.0, 0.75};  // failed text and page header
  double tick_length = 4.0;
  double minor_tick_length = 2.2;
  double gap = 3.0;  // between a tick, its label and the axis label
  double frame_width = 0.8;
  static Style figure() { return {}; }
  static Style sheet();
};

struct Panel {
  // The panel's box, its tick labels, axis labels, title and an outside
  // legend included. Panels whose boxes share left and right edges get
  // frames with the same left and right edges.
  Rect area;
  std::string title;  // above the frame, e.g. a sample id; may be empty
  Axis x;
  Axis y;
  // Another panel of the figure (an index) whose x axis this one repeats:
  // both take the x range of their data together, the same edge strip and
  // padding, so with the same column their x mappings are the same (a
  // residual panel below its main panel).
  std::optional<std::size_t> share_x;
  std::optional<TopAxis> top;
  std::vector<Series> series;
  std::optional<double> y_reference;  // a thin dashed line, e.g. 0
  std::string edge_note;              // e.g. "h = 0 (left edge)"; see Series
  Legend legend;
  // When set, the panel shows its title and this reason in an empty frame
  // instead of axes, data and legend.
  std::optional<std::string> failed;
};

struct Figure {
  double width = kFigureWidth;
  double height = kFigureHeight;
  Style style;
  std::string header;  // a line at the page's top left; may be empty
  std::vector<Panel> panels;
};

// Boxes of a rows x columns grid filling `area`, `gap` apart, row by row
// from the top left.
std::vector<Rect> grid(Rect area, int rows, int columns, double gap);

// Pages of small multiples: `cells` in order, rows x columns to an A4 page,
// each page headed "<title> (page i of n)" (just the page count when title
// is empty). Each cell's area is overwritten; a panel may be failed. No
// cells give no page.
std::vector<Figure> sheets(std::vector<Panel> cells, int rows, int columns,
                           std::string_view title);

}  // namespace plot

#endif  // KOLA_PLOT_FIGURE_H_
