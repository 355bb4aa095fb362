// Where everything of a figure goes on the page: frames, the data-to-page
// mappings, ticks and their labels, axis labels, legend lines, the failed
// text. Pure: text widths come from a TextMeasure, so the renderer and the
// tests see the same layout.
#ifndef KOLA_PLOT_LAYOUT_H_
#define KOLA_PLOT_LAYOUT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plot/axis.h"
#include "plot/figure.h"
#include "plot/text.h"

namespace plot {

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A tick at page coordinate `at` along its axis (x for the bottom and top
// axes, y for the left one).
struct PlacedTick {
  double at = 0;
  Tick tick;
};

// Font metrics of the one face (DejaVu Sans), as fractions of the size.
inline constexpr double kAscent = 0.93;
inline constexpr double kDescent = 0.24;
inline constexpr double kCapHeight = 0.73;  // digits and capitals

struct LegendLayout {
  struct Line {
    std::string text;
    std::optional<std::size_t> key;  // a series of the panel
    bool edge_key = false;           // the edge strip's key
    double baseline = 0;
  };
  Rect box;           // width 0: no legend
  double key_x = 0;   // left end of the key samples
  double text_x = 0;  // left end of the texts
  std::vector<Line> lines;
};

inline constexpr double kLegendPadding = 4.0;
inline constexpr double kLegendKeyWidth = 18.0;
inline constexpr double kLegendLineHeight = 1.3;  // times the legend size

// The legend lines stacked from `origin` (the box's top left): each line
// kLegendLineHeight x size below the last, texts after a key column of
// kLegendKeyWidth when any line has a key, kLegendPadding inside the box.
LegendLayout lay_out_legend(const std::vector<LegendLine>& lines,
                            bool edge_line, const std::string& edge_note,
                            const FontSize& font, const TextMeasure& measure,
                            Point origin);

// The inside corner for a legend box of `width` x `height` in `frame`, inset
// by `inset`: of top right, top left, bottom right and bottom left (ties in
// that order), the one whose box holds fewest of `points` and is crossed by
// fewest `segments` (pairs of points, a polyline's pieces).
LegendPlace choose_corner(Rect frame, double width, double height, double inset,
                          const std::vector<Point>& points,
                          const std::vector<std::pair<Point, Point>>& segments);

// The part of the segment a-b inside `box` (edges included); nullopt when
// none, or when an end is not finite.
std::optional<std::pair<Point, Point>> clip_segment(Point a, Point b, Rect box);

// A box of the size in the corner of `frame`, inset by `inset`.
Rect corner_box(Rect frame, LegendPlace corner, double width, double height,
                double inset);

struct PanelLayout {
  Rect frame;        // data are clipped to it
  double strip = 0;  // width of the edge strip at the frame's left; 0: none
  AxisMap x;         // frame_lo is the strip's right edge
  AxisMap y;
  std::optional<AxisMap> top;  // the top axis on the transformed values
  std::vector<PlacedTick> x_ticks;
  std::vector<PlacedTick> y_ticks;
  std::vector<PlacedTick> top_ticks;
  double x_tick_baseline = 0;  // x tick labels, centred on their tick
  double y_tick_right = 0;     // y tick labels, right-aligned there
  double top_tick_baseline = 0;
  // Anchors: the centre of each text's baseline; the y label is turned a
  // quarter left, so its anchor's x is its baseline.
  std::optional<Point> x_label;
  std::optional<Point> y_label;
  std::optional<Point> top_label;
  std::optional<Point> title;
  LegendLayout legend;
  std::vector<std::string> failed_lines;  // centred, one below the other
  double failed_baseline = 0;             // of the first failed line
};

struct FigureLayout {
  std::optional<Point> header;      // left end of its baseline
  std::vector<PanelLayout> panels;  // one per panel, in order
};

// The layout of every panel of `figure`.
FigureLayout lay_out(const Figure& figure, const TextMeasure& measure);

}  // namespace plot

#endif  // KOLA_PLOT_LAYOUT_H_
