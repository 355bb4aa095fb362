/*
 * Turns a figure into the bytes of an SVG, PNG or PDF file. After check_figure accepts the
 * numbers, an encoder opens a cairo surface, and draw() lays the figure out and passes it to a
 * Painter, which holds the context, figure and font for one drawing. SVG and PDF stream into a
 * string through append, so their bytes are complete only after finish(); PNG reads the finished
 * pixels back and encodes them with libpng. Failures travel as optional texts, and a failed file
 * returns no bytes. cairo keeps the first error in its context, so single drawing calls go
 * untested.
 */
#include "plot/render.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "plot/font.h"
#include "plot/layout.h"

namespace plot {

namespace {

// Sizes cairo and viewers take: PDF pages stop at 200 inches.
constexpr double kMaxPageSize = 200.0 * 72.0;

constexpr double kGrey = 0.45;       // minor strokes: legend box, reference
constexpr double kStripGrey = 0.90;  // the edge strip's shade
constexpr double kFailedGrey = 0.35;

// Success maps to an empty optional, so the result can be assigned straight to an error variable
// and tested with if (error).
std::optional<std::string> status_text(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
  return std::string("cairo: ") + cairo_status_to_string(status);
}

void set_grey(cairo_t* cr, double grey) {
  cairo_set_source_rgb(cr, grey, grey, grey);
}

void set_colour(cairo_t* cr, Colour colour) {
  const Rgb c = rgb(colour);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

enum class Align { kLeft, kCentre, kRight };

// Draws one laid-out figure. It owns neither the context nor the figure, so both must outlive it.
// Methods share the context's source, line width and dash: those that draw set what they need
// first, and a clip is undone only by the cairo_restore that matches an earlier cairo_save.
class Painter {
 public:
  Painter(cairo_t* cr, const Figure& figure)
      : cr_(cr), figure_(figure), style_(figure.style) {}

  // draw() passes this same font to lay_out, so the widths the layout measured are those of the
  // outlines drawn later.
  const FigureFont& font() const { return font_; }

  // Paints the white ground first, since it would cover anything drawn before it. layout.panels
  // runs parallel to the figure's panels: entry i places panel i, so the layout must come from
  // this very figure.
  void figure(const FigureLayout& layout) {
    cairo_rectangle(cr_, 0, 0, figure_.width, figure_.height);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_fill(cr_);
    for (std::size_t i = 0; i < layout.panels.size(); ++i) {
      panel(figure_.panels[i], layout.panels[i]);
    }
    if (layout.header) {
      cairo_set_source_rgb(cr_, 0, 0, 0);
      text(figure_.header, style_.note, layout.header->x, layout.header->y,
           Align::kLeft);
    }
  }

 private:
  // Marked-up text with its baseline at y, anchored at x, in the current
  // source.
  void text(std::string_view markup, const FontSize& font, double x, double y,
            Align align) {
    // The whole width is measured before drawing because the alignment moves the starting x. A
    // text 30 wide anchored at 100 starts at 85 when centred and at 70 when right-aligned.
    const std::vector<TextRun> runs = parse_markup(markup);
    const double width = text_width(runs, font, font_);
    if (align == Align::kCentre) x -= width / 2;
    if (align == Align::kRight) x -= width;
    // Drops any path left over, which the fill below would otherwise paint along with the letters.
    // The runs then gather in one path and are filled together.
    cairo_new_path(cr_);
    for (const TextRun& run : runs) {
      const bool script = run.shift != Shift::kNone;
      const double size = script ? font.script() : font.size;
      // Page y grows downwards, so a raised run subtracts from the baseline and a lowered one
      // adds. Each run starts again from y, so shifts do not pile up.
      double baseline = y;
      if (run.shift == Shift::kRaised) baseline -= font.rise();
      if (run.shift == Shift::kLowered) baseline += font.drop();
      font_.add_outlines(cr_, run.text, size, x, baseline);
      // Advances by the width at the size just drawn, script or full, so the next run starts where
      // this one ends.
      x += font_.width(run.text, size);
    }
    cairo_fill(cr_);
  }

  // cairo_clip intersects with the clip already in force and can only shrink it. Callers therefore
  // save the context first and restore it afterwards.
  void clip_to(Rect r) {
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_clip(cr_);
  }

  // Layers go from back to front: edge strip, reference line, series lines, markers, then frame,
  // axes and legend. The data is drawn under a clip to the frame, which is lifted before the frame
  // itself is stroked.
  void panel(const Panel& p, const PanelLayout& L) {
    if (p.failed) {
      failed(p, L);
      return;
    }
    const Rect& f = L.frame;
    cairo_save(cr_);
    clip_to(f);
    if (L.strip > 0) {
      cairo_rectangle(cr_, f.x, f.y, L.strip, f.height);
      set_grey(cr_, kStripGrey);
      cairo_fill(cr_);
    }
    if (p.y_reference) {
      // A reference the axis cannot place, such as NaN, gives no position and is left out without
      // failing the panel.
      if (const std::optional<double> y = L.y.to_page(*p.y_reference)) {
        cairo_move_to(cr_, f.x, *y);
        cairo_line_to(cr_, f.right(), *y);
        set_grey(cr_, kGrey);
        cairo_set_line_width(cr_, 0.6);
        const double dashes[] = {3.0, 2.0};
        cairo_set_dash(cr_, dashes, 2, 0);
        cairo_stroke(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
      }
    }
    // Two passes, so no series' line runs over the markers of another series.
    for (const Series& s : p.series) line(s, L);
    for (const Series& s : p.series) markers(s, p, L);
    cairo_restore(cr_);

    // Stroked after the clip is gone: a stroke lies half on each side of its path, so a frame 1
    // point wide would lose its outer 0.5 under the clip. Coming after the data, it also covers
    // line ends at the edge.
    cairo_rectangle(cr_, f.x, f.y, f.width, f.height);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, style_.frame_width);
    cairo_stroke(cr_);

    axes(p, L);
    legend(p, L);
  }

  // Stands in for the whole panel: a grey frame, the title and the message lines, without axes or
  // legend. The title is drawn before the clip is set because it need not lie inside the frame;
  // the message is cut to the frame.
  void failed(const Panel& p, const PanelLayout& L) {
    const Rect& f = L.frame;
    cairo_rectangle(cr_, f.x, f.y, f.width, f.height);
    set_grey(cr_, kGrey);
    cairo_set_line_width(cr_, style_.frame_width);
    cairo_stroke(cr_);
    if (L.title) {
      cairo_set_source_rgb(cr_, 0, 0, 0);
      text(p.title, style_.title, L.title->x, L.title->y, Align::kCentre);
    }
    cairo_save(cr_);
    clip_to(f);
    set_grey(cr_, kFailedGrey);
    double baseline = L.failed_baseline;
    for (const std::string& line : L.failed_lines) {
      text(line, style_.note, f.x + f.width / 2, baseline, Align::kCentre);
      // Lines stand 1.25 font sizes apart, so a note size of 8 puts the baselines 10 points from
      // each other.
      baseline += 1.25 * style_.note.size;
    }
    cairo_restore(cr_);
  }

  // Patterns scale with the line width, so a thick line keeps the look of a thin one. The width
  // must be above zero, since cairo puts the context in error when all dash lengths are zero. Cap
  // and dash stay set afterwards, and both callers reset them after their stroke.
  void set_dash(Dash dash, double width) {
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    switch (dash) {
      case Dash::kDashed: {
        // At width 1.2 this is 5 on and 3 off; at 2.4 it is 10 on and 6 off.
        const double d[] = {5.0 * width / 1.2, 3.0 * width / 1.2};
        cairo_set_dash(cr_, d, 2, 0);
        break;
      }
      case Dash::kDotted: {
        // A dash of length zero with a round cap shows as a dot as wide as the line. At width 2
        // the dots are 2 across with centres 5 apart, leaving gaps of 3. With the butt cap set
        // above, nothing would show.
        const double d[] = {0.0, 2.5 * width};
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_dash(cr_, d, 2, 0);
        break;
      }
      case Dash::kDashDot: {
        // Dash, gap, dot, gap. The round cap needed for the dot also lengthens the dash by half a
        // width at both ends, and gaps of two widths keep them apart.
        const double d[] = {5.0 * width / 1.2, 2.0 * width, 0.0, 2.0 * width};
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_dash(cr_, d, 4, 0);
        break;
      }
      case Dash::kNone:
      case Dash::kSolid:
        cairo_set_dash(cr_, nullptr, 0, 0);
        break;
    }
  }

  // The series' line through its placeable pairs, broken where a pair cannot
  // be placed, cut to the frame here already so no far-away coordinate
  // reaches cairo.
  void line(const Series& s, const PanelLayout& L) {
    // Written as a negated comparison so that a NaN width is refused too. An infinite width passes
    // and is cut to 10 on the next line.
    if (s.line == Dash::kNone || !(s.line_width > 0)) return;
    const double width = std::min(s.line_width, 10.0);
    // The box is a full line width larger than the frame on each side, while a stroke reaches only
    // half a width from its path. Ends made by the cutting therefore fall outside the frame's clip
    // and do not show.
    const Rect box{L.frame.x - width, L.frame.y - width,
                   L.frame.width + 2 * width, L.frame.height + 2 * width};
    // Series of unequal length are drawn up to the shorter one; the surplus values are ignored.
    const std::size_t n = std::min(s.x.size(), s.y.size());
    std::optional<Point> last;
    bool pen_at_last = false;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::optional<double> px = L.x.to_page(s.x[i]);
      const std::optional<double> py = L.y.to_page(s.y[i]);
      // Forgetting the last point breaks the line here, so the neighbours on either side are not
      // joined across the gap. A placeable point between two such pairs has no segment and leaves
      // no line.
      if (!px || !py) {
        last.reset();
        pen_at_last = false;
        continue;
      }
      const Point here{*px, *py};
      if (last) {
        const auto piece = clip_segment(*last, here, box);
        if (piece) {
          // The pen moves only when the path does not already end at this piece's start: at the
          // first piece, after a gap, or where the segment was cut on entry. Otherwise the path
          // runs on, which keeps round joins at the points and the dash pattern unbroken.
          if (!pen_at_last || piece->first != *last) {
            cairo_move_to(cr_, piece->first.x, piece->first.y);
          }
          cairo_line_to(cr_, piece->second.x, piece->second.y);
          any = true;
        }
        // True only if the segment's end survived uncut. After a line leaves the box, the next
        // visible piece has to begin with a move.
        pen_at_last = piece && piece->second == here;
      }
      last = here;
    }
    if (!any) return;
    set_colour(cr_, s.colour);
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    set_dash(s.line, width);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  }

  // Draws one marker centred on c, with size as the nominal diameter. The shapes use different
  // fractions of it so that they look alike in weight: at size 6 a circle is 6 across and a square
  // 5.1. Source colour and line width are left changed, and the dash is cleared.
  void marker(Marker shape, bool filled, Colour colour, double size, Point c) {
    const double h = size / 2;
    cairo_new_path(cr_);
    bool stroke_only = false;
    switch (shape) {
      case Marker::kNone:
        return;
      case Marker::kCircle:
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, c.x, c.y, h, 0, 2 * std::numbers::pi);
        cairo_close_path(cr_);
        break;
      case Marker::kSquare: {
        const double a = 0.85 * h;
        cairo_rectangle(cr_, c.x - a, c.y - a, 2 * a, 2 * a);
        break;
      }
      case Marker::kTriangleUp:
      case Marker::kTriangleDown: {
        // The corners lie at distance r from the centre, 0.866 being sin 60°, so the triangle is
        // equilateral about c. At size 5, r is 3: the tip of an upward triangle is 3 above c, its
        // base 1.5 below and about 5.2 wide.
        const double r = 1.2 * h;
        const double sign = shape == Marker::kTriangleUp ? 1.0 : -1.0;
        cairo_move_to(cr_, c.x, c.y - sign * r);
        cairo_line_to(cr_, c.x + 0.866 * r, c.y + sign * r / 2);
        cairo_line_to(cr_, c.x - 0.866 * r, c.y + sign * r / 2);
        cairo_close_path(cr_);
        break;
      }
      case Marker::kDiamond: {
        const double r = 1.2 * h;
        cairo_move_to(cr_, c.x, c.y - r);
        cairo_line_to(cr_, c.x + r, c.y);
        cairo_line_to(cr_, c.x, c.y + r);
        cairo_line_to(cr_, c.x - r, c.y);
        cairo_close_path(cr_);
        break;
      }
      case Marker::kCross: {
        const double a = 0.8 * h;
        cairo_move_to(cr_, c.x - a, c.y - a);
        cairo_line_to(cr_, c.x + a, c.y + a);
        cairo_move_to(cr_, c.x - a, c.y + a);
        cairo_line_to(cr_, c.x + a, c.y - a);
        stroke_only = true;
        break;
      }
      case Marker::kPlus:
        cairo_move_to(cr_, c.x - h, c.y);
        cairo_line_to(cr_, c.x + h, c.y);
        cairo_move_to(cr_, c.x, c.y - h);
        cairo_line_to(cr_, c.x, c.y + h);
        stroke_only = true;
        break;
    }
    set_colour(cr_, colour);
    if (stroke_only) {
      cairo_set_line_width(cr_, std::max(0.9, size * 0.2));
    } else {
      // The fill keeps the path for the stroke that follows. A filled marker gets a thin 0.5
      // outline; an open one needs a heavier line to be seen, 0.8 up to size 5 and 1.6 at size 10.
      if (filled) cairo_fill_preserve(cr_);
      cairo_set_line_width(cr_, filled ? 0.5 : std::max(0.8, size * 0.16));
    }
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_stroke(cr_);
  }

  // Needs a y the axis can place; only x has a substitute. A NaN or non-positive size draws
  // nothing, and sizes above 20 are cut to 20.
  void markers(const Series& s, const Panel& p, const PanelLayout& L) {
    if (s.marker == Marker::kNone || !(s.marker_size > 0)) return;
    const double size = std::min(s.marker_size, 20.0);
    const Rect& f = L.frame;
    const std::size_t n = std::min(s.x.size(), s.y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::optional<double> py = L.y.to_page(s.y[i]);
      if (!py) continue;
      std::optional<double> px = L.x.to_page(s.x[i]);
      // Finite values at or below zero have no place on a log axis. If the series asks for edge
      // points, they go to the middle of the strip at the frame's left edge: with the frame at 50
      // and a strip of 12, x = 0 is drawn at 56. NaN and infinities are still skipped.
      if (!px && s.edge_points && p.x.scale == Scale::kLog10 &&
          std::isfinite(s.x[i]) && s.x[i] <= 0) {
        px = f.x + L.strip / 2;
      }
      if (!px) continue;
      // A centre beyond the frame would show at most a sliver.
      if (*px < f.x || *px > f.right() || *py < f.y || *py > f.bottom()) {
        continue;
      }
      marker(s.marker, s.filled, s.colour, size, {*px, *py});
    }
  }

  // Only adds to the current path; axes() strokes the marks of three sides together. With vertical
  // set, t.at is an x and the mark runs along y from base. The direction is +1 or -1, chosen by
  // the caller to point out of the frame.
  void tick_marks(const std::vector<PlacedTick>& ticks, bool vertical,
                  double base, double direction) {
    for (const PlacedTick& t : ticks) {
      const double length =
          t.tick.major ? style_.tick_length : style_.minor_tick_length;
      if (vertical) {
        cairo_move_to(cr_, t.at, base);
        cairo_line_to(cr_, t.at, base + direction * length);
      } else {
        cairo_move_to(cr_, base, t.at);
        cairo_line_to(cr_, base + direction * length, t.at);
      }
    }
  }

  void axes(const Panel& p, const PanelLayout& L) {
    const Rect& f = L.frame;
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, style_.frame_width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    tick_marks(L.x_ticks, true, f.bottom(), 1);
    tick_marks(L.y_ticks, false, f.x, -1);
    tick_marks(L.top_ticks, true, f.y, -1);
    // Has to come before the labels, because text() starts by discarding the current path.
    cairo_stroke(cr_);

    for (const PlacedTick& t : L.x_ticks) {
      if (t.tick.label.empty()) continue;
      text(t.tick.label, style_.tick, t.at, L.x_tick_baseline, Align::kCentre);
    }
    for (const PlacedTick& t : L.top_ticks) {
      if (t.tick.label.empty()) continue;
      text(t.tick.label, style_.tick, t.at, L.top_tick_baseline,
           Align::kCentre);
    }
    // y labels centred on the tick by the height of their digits.
    const double centring = kCapHeight * style_.tick.size / 2;
    for (const PlacedTick& t : L.y_ticks) {
      if (t.tick.label.empty()) continue;
      text(t.tick.label, style_.tick, L.y_tick_right, t.at + centring,
           Align::kRight);
    }
    if (L.x_label) {
      text(p.x.label, style_.label, L.x_label->x, L.x_label->y, Align::kCentre);
    }
    if (L.top_label && p.top) {
      text(p.top->label, style_.label, L.top_label->x, L.top_label->y,
           Align::kCentre);
    }
    if (L.title) {
      text(p.title, style_.title, L.title->x, L.title->y, Align::kCentre);
    }
    if (L.y_label) {
      // Moves the origin to the label's anchor and turns it a quarter, so the text reads upwards
      // and is centred at 0, 0. The restore brings back page coordinates for the legend drawn
      // next.
      cairo_save(cr_);
      cairo_translate(cr_, L.y_label->x, L.y_label->y);
      cairo_rotate(cr_, -std::numbers::pi / 2);
      text(p.y.label, style_.label, 0, 0, Align::kCentre);
      cairo_restore(cr_);
    }
  }

  void legend(const Panel& p, const PanelLayout& L) {
    const LegendLayout& legend = L.legend;
    // A box without width is how the layout says there is no legend.
    if (legend.box.width <= 0) return;
    const Rect& b = legend.box;
    cairo_save(cr_);
    // A legend to the right of the frame would vanish under the frame's clip, so it is held to the
    // panel's area instead.
    clip_to(p.legend.place == LegendPlace::kOutsideRight ? p.area : L.frame);
    cairo_rectangle(cr_, b.x, b.y, b.width, b.height);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_fill_preserve(cr_);
    set_grey(cr_, kGrey);
    cairo_set_line_width(cr_, 0.5);
    cairo_stroke(cr_);
    const FontSize& font = style_.legend;
    for (const LegendLayout::Line& line : legend.lines) {
      // Keys are centred on the height of the letters rather than on the baseline: at font size
      // 10, 3 points above it.
      const double middle = line.baseline - 0.3 * font.size;
      // A key index outside the series gets no series sample, but the line's text is still drawn.
      if (line.key && *line.key < p.series.size()) {
        key(p.series[*line.key], legend.key_x, middle);
      } else if (line.edge_key) {
        edge_key(p, legend.key_x, middle, font.size);
      }
      // Set again for each line, because the key just drawn leaves its own colour as the source.
      cairo_set_source_rgb(cr_, 0, 0, 0);
      text(line.text, font, legend.text_x, line.baseline, Align::kLeft);
    }
    cairo_restore(cr_);
  }

  // A sample of the series: its line and, in the middle, its marker.
  void key(const Series& s, double x, double middle) {
    const double length = kLegendKeyWidth - 4;
    if (s.line != Dash::kNone && s.line_width > 0) {
      // Legend samples are capped below what the plot allows, 3 instead of 10 for lines and 7
      // instead of 20 for markers, so a heavy series does not spill into neighbouring legend
      // lines.
      const double width = std::min(s.line_width, 3.0);
      cairo_move_to(cr_, x, middle);
      cairo_line_to(cr_, x + length, middle);
      set_colour(cr_, s.colour);
      cairo_set_line_width(cr_, width);
      set_dash(s.line, width);
      cairo_stroke(cr_);
      cairo_set_dash(cr_, nullptr, 0, 0);
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    }
    if (s.marker != Marker::kNone && s.marker_size > 0) {
      marker(s.marker, s.filled, s.colour, std::min(s.marker_size, 7.0),
             {x + length / 2, middle});
    }
  }

  // A piece of the edge strip with the first edge series' marker in it.
  void edge_key(const Panel& p, double x, double middle, double size) {
    const double length = kLegendKeyWidth - 4;
    cairo_rectangle(cr_, x + length / 2 - 4, middle - size / 2, 8, size);
    set_grey(cr_, kStripGrey);
    cairo_fill(cr_);
    for (const Series& s : p.series) {
      if (s.edge_points && s.marker != Marker::kNone) {
        marker(s.marker, s.filled, s.colour, std::min(s.marker_size, 7.0),
               {x + length / 2, middle});
        break;
      }
    }
  }

  cairo_t* cr_;
  const Figure& figure_;
  const Style& style_;
  FigureFont font_;
};

// cairo's stream callback, called as output is produced and again during finish(). The closure is
// the caller's string, which must live until the surface is finished. A failed append becomes the
// surface's error status.
cairo_status_t append(void* closure, const unsigned char* data,
                      unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(
        reinterpret_cast<const char*>(data), length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;  // no exception may cross cairo
  }
  return CAIRO_STATUS_SUCCESS;
}

// NaN fails the first test, so it is refused like zero, negative or oversized values. The limit is
// 14400 points; exactly 14400 passes.
std::optional<std::string> check_size(const Figure& figure) {
  const auto fits = [](double v) {
    return std::isfinite(v) && v > 0 && v <= kMaxPageSize;
  };
  if (!fits(figure.width) || !fits(figure.height)) {
    return std::string("figure size must be positive and at most 200 inches");
  }
  return std::nullopt;
}

// Numbers a drawing cannot do without: finite boxes and sizes, so no NaN
// reaches cairo or the file.
std::optional<std::string> check_figure(const Figure& figure) {
  if (auto error = check_size(figure)) return error;
  const Style& s = figure.style;
  // Font sizes and the script scale must be above zero, while lengths may be zero, which simply
  // removes a tick or gap. Series values are not checked here: line() and markers() skip what an
  // axis cannot place.
  const auto size = [](double v) {
    return std::isfinite(v) && v > 0 && v <= 500;
  };
  const auto length = [](double v) {
    return std::isfinite(v) && v >= 0 && v <= 500;
  };
  for (const FontSize* f : {&s.tick, &s.label, &s.legend, &s.title, &s.note}) {
    if (!size(f->size) || !size(f->min_size) || !size(f->script_scale)) {
      return std::string("figure style has a font size that cannot be drawn");
    }
  }
  if (!length(s.tick_length) || !length(s.minor_tick_length) ||
      !length(s.gap) || !length(s.frame_width)) {
    return std::string("figure style has a length that cannot be drawn");
  }
  for (std::size_t i = 0; i < figure.panels.size(); ++i) {
    const Rect& a = figure.panels[i].area;
    // A box may lie partly or wholly off the page, and may be empty, but not have a negative side.
    // Panels are counted from 1 in the message.
    const auto place = [](double v) {
      return std::isfinite(v) && std::fabs(v) <= kMaxPageSize;
    };
    if (!place(a.x) || !place(a.y) || !place(a.width) || !place(a.height) ||
        a.width < 0 || a.height < 0) {
      return "figure panel " + std::to_string(i + 1) +
             " has a box that cannot be drawn";
    }
  }
  return std::nullopt;
}

// Draws on a fresh context of `surface`; destroys neither.
std::optional<std::string> draw_on(cairo_surface_t* surface,
                                   const Figure& figure, double scale,
                                   bool pixels) {
  cairo_t* cr = cairo_create(surface);
  if (pixels) {
    // Whole pixels past the figure's edge (1299 for 1299.2) are white too.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_scale(cr, scale, scale);
  std::optional<std::string> error = draw(cr, figure);
  // Drops the context's own reference to the surface. The caller still holds one and has to finish
  // or destroy the surface itself.
  cairo_destroy(cr);
  return error;
}

// Finishes the surface and takes its status.
std::optional<std::string> finish(cairo_surface_t* surface,
                                  std::optional<std::string> error) {
  // Finishing writes out what cairo still holds, so it must come before both the status check and
  // any use of the bytes. It runs after a failed drawing too, and the earlier error then wins
  // because it is nearer the cause.
  cairo_surface_finish(surface);
  if (!error) error = status_text(cairo_surface_status(surface));
  cairo_surface_destroy(surface);
  return error;
}

// On failure the bytes are dropped, as a stream may already have delivered part of a file.
Output result(std::string bytes, std::optional<std::string> error) {
  if (error) return {"", error};
  return {std::move(bytes), std::nullopt};
}

Output render_svg(const Figure& figure) {
  std::string bytes;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
      append, &bytes, figure.width, figure.height);
  cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
  std::optional<std::string> error = status_text(cairo_surface_status(surface));
  // The surface is already measured in points, so the scale is 1. The ids are renumbered only once
  // finish() has delivered the whole text.
  if (!error) error = draw_on(surface, figure, 1.0, false);
  error = finish(surface, error);
  if (error) return {"", error};
  return {renumber_svg_ids(bytes), std::nullopt};
}

// libpng's failures jump back to encode_png with their message here.
struct PngState {
  std::string* bytes = nullptr;
  // A fixed buffer, so recording a failure allocates nothing; longer messages are cut to 159
  // characters.
  char message[160] = "";
};

// libpng requires that an error handler does not return. The message is copied before the jump
// because it may live in a stack frame the jump leaves behind.
void png_fail(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped; libpng's default handler would print them to stderr.
void png_warn(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    state->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    appended = false;  // no exception may cross libpng
  }
  // Raised after the catch block has ended, because png_error leaves by a long jump, which must
  // not jump out of a handler with its exception still alive.
  if (!appended) png_error(png, "out of memory");
}

// Nothing is buffered here, yet the handler is needed: given none, libpng installs its own, which
// takes the io pointer for a FILE.
void png_flush(png_structp) {}

// The pixels of an RGB24 surface as a PNG with its resolution recorded.
// cairo's own writer tries every row filter at the default compression:
// four times slower than no filter at level 3, for a file a tenth smaller;
// figures are mostly flat colour.
std::optional<std::string> encode_png(cairo_surface_t* surface,
                                      std::string& bytes) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (data == nullptr) return std::string("cairo: no pixels to write");
  // Row and state are created before setjmp, so a jump back skips no destructor and both are
  // released by the normal return. Keep new objects with destructors out of the part below setjmp.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  PngState state;
  state.bytes = &bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state,
                                            png_fail, png_warn);
  if (png == nullptr) return std::string("libpng: cannot start a PNG");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::string("libpng: cannot start a PNG");
  }
  // Zero on the first pass; a libpng error below returns here with 1. png and info are not changed
  // after this point, so their values still hold and can be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string("libpng: ") + state.message;
  }
  png_set_write_fn(png, &state, png_append, png_flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // PNG records dots per metre as a whole number: 300 / 0.0254 = 11811.02, stored as 11811.
  const auto per_metre =
      static_cast<png_uint_32>(std::lround(kPngDpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // RGB24 keeps a pixel in a native 32-bit word, 0x00RRGGBB.
    const unsigned char* line = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel;
      // Copied as one word so that the shifts work in either byte order. 0x00336699 gives 0x33,
      // 0x66 and 0x99, the casts dropping the higher bits. Rows are found by stride, which may
      // exceed 4 * width.
      std::memcpy(&pixel, line + 4 * static_cast<std::ptrdiff_t>(x), 4);
      row[3 * x] = static_cast<unsigned char>(pixel >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::nullopt;
}

Output render_png(const Figure& figure) {
  const double scale = kPngDpi / 72.0;
  // Rounding gives whole pixels: 160 mm is 1889.76 and becomes 1890, 110 mm is 1299.21 and becomes
  // 1299. If cairo refuses the size, the surface carries the error and nothing is drawn.
  const int width = static_cast<int>(std::lround(figure.width * scale));
  const int height = static_cast<int>(std::lround(figure.height * scale));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::optional<std::string> error = status_text(cairo_surface_status(surface));
  if (!error) {
    error =
        draw_on(surface, figure,
                std::min(width / figure.width, height / figure.height), true);
  }
  std::string bytes;
  if (!error) {
    // cairo asks for a flush before pixels are read directly, so that pending drawing has reached
    // memory.
    cairo_surface_flush(surface);
    error = encode_png(surface, bytes);
  }
  cairo_surface_destroy(surface);
  return result(std::move(bytes), error);
}

}  // namespace

std::string_view extension(Format format) {
  switch (format) {
    case Format::kSvg:
      return "svg";
    case Format::kPng:
      return "png";
    case Format::kPdf:
      return "pdf";
  }
  return "";
}

// Order matters: a context already in error is returned untouched, and figure and font are checked
// before anything is drawn. The mitre join gives frames sharp corners; line() switches to round
// joins inside the state panel() saves. The last status reports whatever went wrong on the way.
std::optional<std::string> draw(cairo_t* cr, const Figure& figure) {
  if (auto error = status_text(cairo_status(cr))) return error;
  if (auto error = check_figure(figure)) return error;
  Painter painter(cr, figure);
  if (painter.font().error()) return painter.font().error();
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  painter.figure(lay_out(figure, painter.font()));
  cairo_restore(cr);
  return status_text(cairo_status(cr));
}

Output render(const Figure& figure, Format format) {
  // Checked here although draw() checks again, because the encoders use the figure's size to
  // create their surface before draw() runs.
  if (auto error = check_figure(figure)) return {"", error};
  switch (format) {
    case Format::kSvg:
      return render_svg(figure);
    case Format::kPng:
      return render_png(figure);
    case Format::kPdf:
      return render_pdf(std::span<const Figure>(&figure, 1));
  }
  return {"", "unknown figure format"};
}

Output render_pdf(std::span<const Figure> pages) {
  if (pages.empty()) return {"", "a PDF needs at least one page"};
  // All pages are checked before the surface exists, so a bad last page fails before any drawing
  // is done.
  for (const Figure& page : pages) {
    if (auto error = check_figure(page)) return {"", error};
  }
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      append, &bytes, pages[0].width, pages[0].height);
  // No creation date: the same figure gives the same bytes on any day.
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
  std::optional<std::string> error = status_text(cairo_surface_status(surface));
  for (const Figure& page : pages) {
    if (error) break;
    // The size has to be set before anything is drawn on the page. A new context for each page
    // keeps transforms and clips from carrying over, and cairo_show_page then closes the page.
    cairo_pdf_surface_set_size(surface, page.width, page.height);
    cairo_t* cr = cairo_create(surface);
    error = draw(cr, page);
    if (!error) {
      cairo_show_page(cr);
      error = status_text(cairo_status(cr));
    }
    cairo_destroy(cr);
  }
  error = finish(surface, error);
  return result(std::move(bytes), error);
}

std::string renumber_svg_ids(std::string_view svg) {
  // Every name follows one of these openings and ends at its closing mark.
  struct Form {
    std::string_view open;
    char close;
  };
  constexpr Form kForms[] = {{"id=\"", '"'}, {"href=\"#", '"'}, {"url(#", ')'}};
  // Maps old names to new ones across all three forms, so a reference that comes before its
  // definition gets the same name. counts holds the last number given to each stem.
  std::map<std::string, std::string, std::less<>> names;
  std::map<std::string, int, std::less<>> counts;
  std::string out;
  out.reserve(svg.size());
  std::size_t i = 0;
  while (i < svg.size()) {
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      // Near the end of the text the comparison sees a shorter piece, which is unequal, so no
      // length check is needed.
      if (svg.compare(i, f.open.size(), f.open) == 0) {
        form = &f;
        break;
      }
    }
    if (form == nullptr) {
      out += svg[i++];
      continue;
    }
    const std::size_t start = i + form->open.size();
    const std::size_t end = svg.find(form->close, start);
    // An opening without its closing mark is copied unchanged to the end of the text.
    if (end == std::string_view::npos) {
      out.append(svg.substr(i));
      break;
    }
    const std::string_view name = svg.substr(start, end - start);
    auto found = names.find(name);
    if (found == names.end()) {
      std::size_t letters = 0;
      while (letters < name.size() &&
             ((name[letters] >= 'a' && name[letters] <= 'z') ||
              (name[letters] >= 'A' && name[letters] <= 'Z'))) {
        ++letters;
      }
      // clip9 and then clip4 become clip1 and clip2; glyph3-2 keeps only glyph and becomes glyph1.
      // A stem holds letters only, so a stem with its number cannot collide with another new name.
      // A name that starts with no letter becomes a bare number.
      const std::string stem(name.substr(0, letters));
      const int count = ++counts[stem];
      found =
          names.emplace(std::string(name), stem + std::to_string(count)).first;
    }
    out.append(form->open);
    out.append(found->second);
    out += form->close;
    i = end + 1;
  }
  return out;
}

}  // namespace plot
