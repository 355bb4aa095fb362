/*
 * These tests run the layout functions with a made-up text measure and compare the resulting page
 * coordinates with values worked out by hand, so no font is loaded. The legend, corner and
 * clipping functions are called directly on small inputs. The panel tests build a figure, pass it
 * to lay_out and look at the frames, axis maps, ticks and texts of the panels that come back. The
 * last test checks how cells are spread over pages. Page y grows downwards throughout, so "above"
 * means a smaller y.
 */
#include "plot/layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plot/testing.h"

namespace plot {

// Found by argument-dependent lookup when an expectation fails, which is why it stands in the
// namespace of Point itself; in the unnamed namespace below, that lookup would miss it and gtest
// would fall back to its default output.
void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
// Has to share the namespace of Rect for the same lookup. It prints the size rather than the right
// and bottom edges.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height
      << "}";
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every character six tenths of the font size wide.
class FixedAdvance final : public TextMeasure {
 public:
  double width(std::string_view text, double size) const override {
    double n = 0;
    for (const char c : text) {
      // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a character counts
      // once however many bytes it takes: "θ" is two bytes but adds 1, giving 0.6 x 10 = 6 at size
      // 10.
      n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return 0.6 * n * size;
  }
};

const FixedAdvance kMeasure;

// Sets only the coordinates; a test that needs a marker size or edge points sets them on the
// series afterwards.
Series points(std::vector<double> x, std::vector<double> y) {
  Series s;
  s.x = std::move(x);
  s.y = std::move(y);
  return s;
}

// Overwrites the panel's area with the whole figure, so a test that wants a smaller panel must
// change the area on the returned figure, not on the panel it passes in.
Figure one_panel(Panel panel) {
  Figure figure;
  panel.area = {0, 0, figure.width, figure.height};
  figure.panels = {std::move(panel)};
  return figure;
}

// Edges count as inside. A NaN coordinate makes a comparison false, so such a point is reported as
// outside.
bool inside(Rect r, Point p) {
  return p.x >= r.x && p.x <= r.right() && p.y >= r.y && p.y <= r.bottom();
}

// The edge note comes after the three given lines as a fourth line with its own kind of key.
TEST(LegendLayout, LinesStackBelowEachOtherAfterTheKeys) {
  const FontSize font{10, 8, 0.75};
  const std::vector<LegendLine> lines = {
      {"points", 0}, {"curve", 1}, {"R^{2} = 0.98", std::nullopt}};
  const LegendLayout legend =
      lay_out_legend(lines, true, "h = 0", font, kMeasure, {100, 50});
  // 1.3 x 10 = 13 units from one baseline to the next.
  const double step = kLegendLineHeight * 10;
  ASSERT_EQ(legend.lines.size(), 4u);
  EXPECT_EQ(legend.lines[0].text, "points");
  EXPECT_EQ(legend.lines[0].key, 0u);
  EXPECT_EQ(legend.lines[2].key, std::nullopt);
  EXPECT_EQ(legend.lines[3].text, "h = 0");
  EXPECT_TRUE(legend.lines[3].edge_key);
  for (std::size_t i = 1; i < legend.lines.size(); ++i) {
    EXPECT_DOUBLE_EQ(legend.lines[i].baseline - legend.lines[i - 1].baseline,
                     step);
  }
  // The first line's capitals sit below the padding; the box holds all.
  EXPECT_GT(legend.lines[0].baseline - kCapHeight * 10, 50 + kLegendPadding);
  // The lowest descender may land exactly on the padding's edge, so the strict comparison gets a
  // small tolerance for rounding.
  EXPECT_LT(legend.lines[3].baseline + kDescent * 10,
            legend.box.bottom() - kLegendPadding + 1e-9);
  EXPECT_EQ(legend.key_x, 100 + kLegendPadding);
  EXPECT_EQ(legend.text_x, 100 + kLegendPadding + kLegendKeyWidth);
  // The widest text: "R" and " = 0.98" at 10, "2" at 8.
  const double widest = 0.6 * (8 * 10 + 8);
  // In numbers: the widest text is 0.6 x 88 = 52.8, so the box is 8 + 18 + 52.8 = 78.8 wide and 8
  // + 4 x 13 = 60 high. The height counts full line steps, not the ink of the letters.
  EXPECT_EQ(legend.box,
            (Rect{100, 50, 2 * kLegendPadding + kLegendKeyWidth + widest,
                  2 * kLegendPadding + 4 * step}));
}

// With no key in any line the texts start right at the padding, and the box is 8 + 0.6 x 8 x 10 =
// 56 wide. Width 0 is the sign for "no legend" that callers test.
TEST(LegendLayout, NoKeysNoKeyColumnAndNoLinesNoBox) {
  const FontSize font{10, 8, 0.75};
  const LegendLayout text_only = lay_out_legend(
      {{"sample A", std::nullopt}}, false, "h = 0", font, kMeasure, {0, 0});
  ASSERT_EQ(text_only.lines.size(), 1u);  // no edge points: no edge note
  EXPECT_EQ(text_only.text_x, kLegendPadding);
  EXPECT_EQ(text_only.box.width, 2 * kLegendPadding + 0.6 * 8 * 10);
  EXPECT_EQ(
      lay_out_legend({}, false, "h = 0", font, kMeasure, {0, 0}).box.width, 0);
  EXPECT_EQ(lay_out_legend({}, true, "", font, kMeasure, {0, 0}).box.width, 0);
}

// A 30 x 30 box inset by 3 covers 67 to 97 along the right or bottom edge and 3 to 33 along the
// left or top one. So (90, 10) lies in the top right box only, and the choice moves on to the next
// corner in tie order. In the last case the segment enters the top right box at x = 67, y about
// 15, though both its ends lie outside.
TEST(ChooseCorner, TheCornerThatCoversFewestPoints) {
  const Rect frame{0, 0, 100, 100};
  using Segments = std::vector<std::pair<Point, Point>>;
  struct Case {
    // The source line of the row, put in the trace so that a failure names the case and not just
    // the loop.
    int line;
    std::vector<Point> points;
    Segments segments;
    LegendPlace want;
  };
  const Case kCases[] = {
      {__LINE__, {}, {}, LegendPlace::kTopRight},
      {__LINE__, {{90, 10}}, {}, LegendPlace::kTopLeft},
      {__LINE__, {{90, 10}, {10, 10}}, {}, LegendPlace::kBottomRight},
      {__LINE__, {{90, 10}, {10, 10}, {90, 90}}, {}, LegendPlace::kBottomLeft},
      // A falling curve leaves the top right and bottom left free; a line
      // through a box counts even with no vertex in it.
      {__LINE__, {{10, 10}, {90, 90}}, {}, LegendPlace::kTopRight},
      {__LINE__,
       {{10, 10}, {90, 90}},
       {{{50, 2}, {99, 40}}},
       LegendPlace::kBottomLeft},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(choose_corner(frame, 30, 30, 3, c.points, c.segments), c.want);
  }
}

// The ends come back in the direction from a to b. The segment from (-5, 5) to (5, 20) shows why
// overlapping extents are not enough: it reaches x = 0 only at y = 12.5, already past the box.
TEST(ClipSegment, KeepsThePartInsideTheBox) {
  const Rect box{0, 0, 10, 10};
  using Piece = std::optional<std::pair<Point, Point>>;
  struct Case {
    int line;
    Point a, b;
    Piece want;
  };
  const Case kCases[] = {
      {__LINE__, {1, 1}, {9, 9}, std::pair{Point{1, 1}, Point{9, 9}}},
      {__LINE__, {-10, 5}, {20, 5}, std::pair{Point{0, 5}, Point{10, 5}}},
      {__LINE__, {5, -5}, {5, 5}, std::pair{Point{5, 0}, Point{5, 5}}},
      {__LINE__, {-5, -5}, {15, 15}, std::pair{Point{0, 0}, Point{10, 10}}},
      {__LINE__, {-1e6, 5}, {1e6, 5}, std::pair{Point{0, 5}, Point{10, 5}}},
      {__LINE__, {11, 0}, {20, 10}, std::nullopt},
      {__LINE__, {-5, 5}, {5, 20}, std::nullopt},
      {__LINE__, {kNaN, 5}, {5, 5}, std::nullopt},
      {__LINE__, {5, 5}, {kInf, 5}, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const Piece piece = clip_segment(c.a, c.b, box);
    // Presence must match before either optional is dereferenced; once it does, the check on piece
    // alone covers both.
    ASSERT_EQ(piece.has_value(), c.want.has_value());
    if (!piece) continue;
    EXPECT_NEAR(piece->first.x, c.want->first.x, 1e-9);
    EXPECT_NEAR(piece->first.y, c.want->first.y, 1e-9);
    EXPECT_NEAR(piece->second.x, c.want->second.x, 1e-9);
    EXPECT_NEAR(piece->second.y, c.want->second.y, 1e-9);
  }
}

// A marker of size 6 reaches 3 units from its centre, so centres must stay at least 3 inside the
// frame for the whole marker to fit.
TEST(PanelLayout, MarkersStayOffTheFrameAndDecadesSitOnTheirTicks) {
  Panel panel;
  panel.x = log_axis("h (cm)");
  panel.y = linear_axis("θ");
  // Exact decades at both ends of the widened range.
  panel.series = {points({1, 10, 100, 1e3, 1e4}, {0.1, 0.2, 0.3, 0.4, 0.5})};
  panel.series[0].marker_size = 6;
  // The panel is copied out by value: lay_out returns a temporary, and a reference to an element
  // of its vector would dangle after this statement.
  const PanelLayout L = lay_out(one_panel(panel), kMeasure).panels[0];
  EXPECT_EQ(L.x.range, (Range{1, 1e4}));
  EXPECT_EQ(L.y.range, (Range{0.1, 0.5}));
  const Rect inner{L.frame.x + 3, L.frame.y + 3, L.frame.width - 6,
                   L.frame.height - 6};
  for (std::size_t i = 0; i < 5; ++i) {
    const Point p{*L.x.to_page(panel.series[0].x[i]),
                  *L.y.to_page(panel.series[0].y[i])};
    EXPECT_TRUE(inside(inner, p)) << i;
  }
  for (const double decade : {1.0, 10.0, 100.0, 1e3, 1e4}) {
    const auto tick = std::find_if(
        L.x_ticks.begin(), L.x_ticks.end(),
        [&](const PlacedTick& t) { return t.tick.value == decade; });
    // Ticks are looked up with ==, which works because these powers of ten are exact doubles. A
    // tick value carrying a rounding error would not be found.
    ASSERT_NE(tick, L.x_ticks.end()) << decade;
    EXPECT_TRUE(tick->tick.major);
    EXPECT_EQ(tick->at, *L.x.to_page(decade));
  }
  // Ticks ends: a padding inside the frame.
  EXPECT_DOUBLE_EQ(*L.x.to_page(1), L.frame.x + 6);
  EXPECT_DOUBLE_EQ(*L.x.to_page(1e4), L.frame.right() - 6);
  EXPECT_DOUBLE_EQ(*L.y.to_page(0.1), L.frame.bottom() - 6);
}

// Checks the outer reach of each kind of text from its anchor: half the width for centred labels,
// the full width for right-aligned ones, ascent and descent around a baseline.
TEST(PanelLayout, TextStaysInsideThePanelArea) {
  for (Figure figure :
       {testing::demo_retention(), testing::demo_conductivity()}) {
    const FigureLayout layout = lay_out(figure, kMeasure);
    for (std::size_t i = 0; i < figure.panels.size(); ++i) {
      SCOPED_TRACE(i);
      const Panel& p = figure.panels[i];
      const PanelLayout& L = layout.panels[i];
      const Rect& a = p.area;
      const Style& s = figure.style;
      EXPECT_TRUE(inside(a, {L.frame.x, L.frame.y}));
      EXPECT_TRUE(inside(a, {L.frame.right(), L.frame.bottom()}));
      for (const PlacedTick& t : L.x_ticks) {
        if (t.tick.label.empty()) continue;
        const double half = text_width(t.tick.label, s.tick, kMeasure) / 2;
        EXPECT_GE(t.at - half, a.x) << t.tick.label;
        EXPECT_LE(t.at + half, a.right()) << t.tick.label;
      }
      for (const PlacedTick& t : L.y_ticks) {
        if (t.tick.label.empty()) continue;
        EXPECT_GE(L.y_tick_right - text_width(t.tick.label, s.tick, kMeasure),
                  a.x)
            << t.tick.label;
      }
      EXPECT_LE(L.x_tick_baseline + s.tick.size * kDescent, a.bottom());
      if (L.x_label) {
        EXPECT_LE(L.x_label->y + s.label.size * kDescent, a.bottom() + 1e-9);
        // The top of the axis label must clear the lowest descender of the tick labels, so the two
        // rows cannot overlap.
        EXPECT_GT(L.x_label->y - s.label.size * kAscent,
                  L.x_tick_baseline + s.tick.size * kDescent);
      }
      if (L.y_label) {
        // This label is turned a quarter left, so its ascent reaches towards smaller x, not
        // smaller y.
        EXPECT_GE(L.y_label->x - s.label.size * kAscent, a.x);
      }
      if (L.top_label) {
        EXPECT_GE(L.top_label->y - s.label.size * kAscent, a.y - 1e-9);
        EXPECT_LT(L.top_label->y + s.label.size * kDescent,
                  L.top_tick_baseline - s.tick.size * kCapHeight);
      }
      // Width 0 means there is no box to check. A legend placed outside the frame has its own test
      // below, against the panel's area.
      if (L.legend.box.width > 0 &&
          p.legend.place != LegendPlace::kOutsideRight) {
        EXPECT_TRUE(inside(L.frame, {L.legend.box.x, L.legend.box.y}));
        EXPECT_TRUE(
            inside(L.frame, {L.legend.box.right(), L.legend.box.bottom()}));
      }
      if (p.legend.place == LegendPlace::kOutsideRight) {
        EXPECT_GT(L.legend.box.x, L.frame.right());
        EXPECT_LE(L.legend.box.right(), a.right());
      }
    }
  }
}

// Walks the labelled ticks in order and remembers where the last label ended. Unlabelled ticks are
// skipped, since dropping labels is a valid way to make room.
TEST(PanelLayout, NeighbouringTickLabelsNeverTouch) {
  // Sixteen decades on a narrow panel, and a linear axis with long labels.
  Panel narrow;
  narrow.x = log_axis("h");
  narrow.y = linear_axis("y");
  narrow.series = {points({1e-2, 1e14}, {1990, 2010.5})};
  Figure figure = one_panel(narrow);
  // Set after one_panel, which would have replaced it with the full figure width.
  figure.panels[0].area.width = 150;
  const PanelLayout L = lay_out(figure, kMeasure).panels[0];
  const FontSize& font = figure.style.tick;
  int labelled = 0;
  double last_right = -kInf;
  for (const PlacedTick& t : L.x_ticks) {
    if (t.tick.label.empty()) continue;
    ++labelled;
    const double half = text_width(t.tick.label, font, kMeasure) / 2;
    EXPECT_GT(t.at - half, last_right) << t.tick.label;
    last_right = t.at + half;
  }
  // Without this, a layout that dropped its labels altogether would pass the loop above.
  EXPECT_GE(labelled, 2);
  double last_top = kInf;
  for (const PlacedTick& t : L.y_ticks) {  // bottom up
    if (t.tick.label.empty()) continue;
    // Going up the page, y falls: the bottom of each label must lie above the top of the one
    // before it. Starting from infinity lets the first label pass.
    EXPECT_LT(t.at + font.size * kDescent, last_top) << t.tick.label;
    last_top = t.at - font.size * kCapHeight;
  }
}

// Compared exactly, since equal range, start, padding and strip are what put one x value at the
// same page position in both panels.
TEST(PanelLayout, PanelsOfOneColumnShareTheirFrameEdges) {
  const Figure figure = testing::demo_retention();
  const FigureLayout layout = lay_out(figure, kMeasure);
  const PanelLayout& main = layout.panels[0];
  const PanelLayout& residual = layout.panels[1];
  EXPECT_EQ(main.frame.x, residual.frame.x);
  EXPECT_EQ(main.frame.right(), residual.frame.right());
  // The residual panel repeats the main panel's x axis.
  EXPECT_EQ(main.x.range, residual.x.range);
  EXPECT_EQ(main.x.frame_lo, residual.x.frame_lo);
  EXPECT_EQ(main.x.pad, residual.x.pad);
  EXPECT_EQ(main.strip, residual.strip);
}

// Zero has no place on a log axis. The flag on the series decides whether such points are left out
// or drawn in the strip, and the y range follows: 0.45 counts only once the points are drawn.
TEST(PanelLayout, PointsAtZeroGoToTheEdgeStripAndTheLegend) {
  Panel panel;
  panel.x = log_axis("h (cm)");
  panel.y = linear_axis("θ");
  panel.series = {points({0, 0, 10, 1000}, {0.45, 0.44, 0.3, 0.1})};
  panel.edge_note = "h = 0";
  panel.legend.lines = {{"observed", 0}};
  // Without edge_points they are skipped: no strip, no note.
  PanelLayout L = lay_out(one_panel(panel), kMeasure).panels[0];
  EXPECT_EQ(L.strip, 0);
  ASSERT_EQ(L.legend.lines.size(), 1u);
  EXPECT_EQ(L.y.range, (Range{0.1, 0.3}));  // 0.45 not drawn, not counted

  // The panel can be changed and laid out again because one_panel took a copy of it. The x range
  // stays 10 to 1000, as the zeros go to the strip and not onto the axis.
  panel.series[0].edge_points = true;
  L = lay_out(one_panel(panel), kMeasure).panels[0];
  EXPECT_GT(L.strip, panel.series[0].marker_size);
  EXPECT_EQ(L.x.frame_lo, L.frame.x + L.strip);
  EXPECT_EQ(L.x.range, (Range{10, 1000}));
  EXPECT_EQ(L.y.range, (Range{0.1, 0.45}));
  ASSERT_EQ(L.legend.lines.size(), 2u);
  EXPECT_EQ(L.legend.lines[1].text, "h = 0");
  EXPECT_TRUE(L.legend.lines[1].edge_key);
}

TEST(PanelLayout, DataThatCannotBePlacedLeaveAFiniteLayout) {
  Panel panel;
  panel.x = log_axis("x");
  panel.y = log_axis("y");
  panel.top = TopAxis{"pF", 1, 0};
  // Each pair has at least one coordinate a log axis cannot take. The last has a usable x of 5,
  // but its y is -4, so the point does not count and both axes fall back to 1 to 10.
  panel.series = {points({kNaN, -1, 0, kInf, 5}, {1, kNaN, 2, 3, -4})};
  panel.series.push_back(Series{});  // empty
  const PanelLayout L = lay_out(one_panel(panel), kMeasure).panels[0];
  EXPECT_EQ(L.x.range, (Range{1, 10}));
  EXPECT_EQ(L.y.range, (Range{1, 10}));
  for (const auto* ticks : {&L.x_ticks, &L.y_ticks, &L.top_ticks}) {
    EXPECT_FALSE(ticks->empty());
    for (const PlacedTick& t : *ticks) {
      EXPECT_TRUE(std::isfinite(t.at));
      EXPECT_THAT(t.tick.label, ::testing::Not(::testing::HasSubstr("nan")));
    }
  }
}

// With scale 1 and offset 0 the top value is the base-ten logarithm of x, so top tick 3 must stand
// over x = 1000, and x from 1 to 1e5 gives the labels 0 to 5.
TEST(PanelLayout, TopAxisTicksSitOverTheirValues) {
  Panel panel;
  panel.x = log_axis("h (cm)");
  panel.y = linear_axis("θ");
  panel.top = TopAxis{"pF", 1, 0};
  panel.series = {points({1, 1e5}, {0.1, 0.4})};
  const PanelLayout L = lay_out(one_panel(panel), kMeasure).panels[0];
  ASSERT_TRUE(L.top);
  std::vector<std::string> labels;
  for (const PlacedTick& t : L.top_ticks) {
    labels.push_back(t.tick.label);
    EXPECT_NEAR(t.at, *L.x.to_page(std::pow(10.0, t.tick.value)), 1e-9);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  // A scale that cannot be drawn gives no top axis rather than NaN.
  panel.top->scale = 0;
  EXPECT_FALSE(lay_out(one_panel(panel), kMeasure).panels[0].top);
}

// Eight cells in two rows of four: index 3 ends the first row, 7 is below it and 2 beside it. The
// failed cell has no ticks or legend of its own, yet its frame must match both neighbours.
TEST(PanelLayout, FailedCellLinesUpWithItsNeighboursAndWrapsItsReason) {
  std::vector<Panel> cells = testing::demo_cells(8);
  ASSERT_TRUE(cells[3].failed);
  const std::vector<Figure> pages = sheets(cells, 2, 4, "");
  ASSERT_EQ(pages.size(), 1u);
  const FigureLayout layout = lay_out(pages[0], kMeasure);
  const PanelLayout& failed = layout.panels[3];
  const PanelLayout& below = layout.panels[7];
  const PanelLayout& beside = layout.panels[2];
  EXPECT_EQ(failed.frame.x, below.frame.x);
  EXPECT_EQ(failed.frame.right(), below.frame.right());
  EXPECT_EQ(failed.frame.y, beside.frame.y);
  EXPECT_EQ(failed.frame.bottom(), beside.frame.bottom());
  EXPECT_TRUE(failed.x_ticks.empty());
  EXPECT_EQ(failed.legend.box.width, 0);
  // More than one line is required, so that the width check below really tests wrapped text.
  ASSERT_GT(failed.failed_lines.size(), 1u);
  const Style& s = pages[0].style;
  for (const std::string& line : failed.failed_lines) {
    EXPECT_LE(text_width(line, s.note, kMeasure), failed.frame.width) << line;
  }
  EXPECT_GT(failed.failed_baseline - s.note.size * kAscent, failed.frame.y);
}

// The first word alone, 400 characters long, is far wider than the cell, so it cannot be handled
// by breaking at spaces; the many short words then overflow the height.
TEST(PanelLayout, AReasonTooLongForItsCellEndsInAnEllipsis) {
  Panel panel;
  panel.failed = std::string(400, 'w') + " " + std::string(60, 'x');
  for (int i = 0; i < 200; ++i) *panel.failed += " word";
  Figure figure = one_panel(panel);
  figure.panels[0].area = {0, 0, 120, 80};
  const PanelLayout L = lay_out(figure, kMeasure).panels[0];
  ASSERT_FALSE(L.failed_lines.empty());
  EXPECT_THAT(L.failed_lines.back(), ::testing::EndsWith("\u2026"));
  const double step = 1.25 * figure.style.note.size;
  // The last baseline is the first plus one step for each further line, and it must still fall
  // within the frame.
  EXPECT_LE(L.failed_baseline + step * (L.failed_lines.size() - 1),
            L.frame.bottom());
}

// Five rows of four make 20 cells a page, so 41 cells need three pages with one cell on the last.
// Index 5 sits in the second row under index 1. No cells give no pages, while zero rows and
// columns still yield a page for the single cell.
TEST(Sheets, CellsFillPagesInOrder) {
  const std::vector<Figure> pages =
      sheets(testing::demo_cells(41), 5, 4, "UNSODA");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].panels.size(), 20u);
  EXPECT_EQ(pages[2].panels.size(), 1u);
  EXPECT_EQ(pages[0].header, "UNSODA (page 1 of 3)");
  EXPECT_EQ(pages[2].panels[0].title, "DEMO-41");
  EXPECT_EQ(pages[0].panels[5].area.x, pages[0].panels[1].area.x);
  EXPECT_GT(pages[0].panels[5].area.y, pages[0].panels[1].area.bottom());
  EXPECT_EQ(sheets({}, 5, 4, "x").size(), 0u);
  EXPECT_EQ(sheets(testing::demo_cells(1), 0, 0, "").at(0).header,
            "page 1 of 1");
}

}  // namespace
}  // namespace plot
