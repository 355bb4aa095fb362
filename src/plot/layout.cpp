/*
 * Turns a figure's panels into page positions for frames, axis maps, ticks, labels, legends and
 * the header. It first gathers the data extents of each panel and evens them out along share_x
 * links, then measures the margins each panel needs, widens them to the largest in its column, and
 * lays every panel out again with the result. Within a panel the vertical pass comes first, since
 * the y tick labels decide the left margin and the horizontal pass reads the frame's top and
 * bottom. Page y grows downward throughout.
 */
#include "plot/layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plot {

namespace {

constexpr double kMinFrame = 8.0;       // a frame never shrinks below this
constexpr double kEdgeStripRoom = 4.0;  // beside the edge markers
// Panels whose left and right edges differ by less than this count as one column.
constexpr double kAlignSlack = 0.01;

struct Margins {
  double left = 0;
  double right = 0;
};

// What the data of a panel need from its axes.
struct Extents {
  std::optional<Range> x;
  std::optional<Range> y;
  bool edge = false;       // some point goes to the edge strip
  bool strip = false;      // the panel has the strip (or shares one)
  double edge_marker = 0;  // the largest marker there
  double pad = 2.0;        // keeps markers off the frame
};

// A log axis has no place for zero or negative x, so such points go to a strip at the left of the
// frame if the series asks for it and has a marker. NaN and infinities are left out.
bool goes_to_edge(const Series& s, Scale x_scale, double x) {
  return s.edge_points && s.marker != Marker::kNone &&
         x_scale == Scale::kLog10 && std::isfinite(x) && x <= 0;
}

// A point counts only when its y can be placed and its x is either placeable or bound for the
// strip. With edge points on a log x axis, (0, 5) and (10, 7) give y both 5 and 7, but x only 10.
// When x and y differ in length, the surplus is ignored.
Extents extents(const Panel& p) {
  Extents e;
  for (const Series& s : p.series) {
    if (s.marker != Marker::kNone) {
      e.pad = std::max(e.pad, std::fabs(s.marker_size));
    }
    const std::size_t n = std::min(s.x.size(), s.y.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (!placeable(s.y[i], p.y.scale)) continue;
      const Range y{s.y[i], s.y[i]};
      if (placeable(s.x[i], p.x.scale)) {
        e.x = merge(e.x, Range{s.x[i], s.x[i]});
        e.y = merge(e.y, y);
      } else if (goes_to_edge(s, p.x.scale, s.x[i])) {
        e.edge = true;
        e.edge_marker = std::max(e.edge_marker, std::fabs(s.marker_size));
        e.y = merge(e.y, y);
      }
    }
  }
  // Caps what one huge marker can claim: pad ends up between 2 and 20.
  e.pad = std::min(e.pad, 20.0);
  e.edge_marker = std::min(e.edge_marker, 20.0);
  e.strip = e.edge;
  return e;
}

// Whether `to` changed on taking the x side of `from`.
bool share(const Extents& from, Extents& to) {
  const Extents before = to;
  // Only what decides where x falls on the page is shared; the y extents stay the panel's own.
  to.x = merge(to.x, from.x);
  to.strip = to.strip || from.strip;
  to.edge_marker = std::max(to.edge_marker, from.edge_marker);
  to.pad = std::max(to.pad, from.pad);
  return to.x != before.x || to.strip != before.strip ||
         to.edge_marker != before.edge_marker || to.pad != before.pad;
}

// The extents of every panel, those sharing an x axis made alike.
std::vector<Extents> all_extents(const std::vector<Panel>& panels) {
  std::vector<Extents> all;
  for (const Panel& p : panels) all.push_back(extents(p));
  // Chains of sharing settle within as many passes as there are panels.
  for (std::size_t pass = 0; pass < panels.size(); ++pass) {
    bool changed = false;
    for (std::size_t i = 0; i < panels.size(); ++i) {
      const std::optional<std::size_t> j = panels[i].share_x;
      // A link to the panel itself or past the end of the list is ignored.
      if (!j || *j >= panels.size() || *j == i) continue;
      // Sharing runs both ways, so the two panels agree whichever of them names the other. share()
      // stands first in each ||, since it must run even when changed is already true.
      changed = share(all[*j], all[i]) || changed;
      changed = share(all[i], all[*j]) || changed;
    }
    if (!changed) break;
  }
  return all;
}

RangeRule rule_of(const Axis& axis, int target) {
  return {axis.min, axis.max, axis.include_zero, axis.symmetric, target};
}

bool any_raised(const std::vector<Tick>& ticks) {
  for (const Tick& t : ticks) {
    for (const TextRun& run : parse_markup(t.label)) {
      if (run.shift == Shift::kRaised) return true;
    }
  }
  return false;
}

// Height of tick labels above their baseline.
double label_above(const std::vector<Tick>& ticks, const FontSize& font) {
  double above = kCapHeight * font.size;
  if (any_raised(ticks)) {
    // A raised run tops out at its rise plus the capital height of the smaller script size, which
    // need not be higher than the plain digits.
    above = std::max(above, font.rise() + kCapHeight * font.script());
  }
  return above;
}

double widest(const std::vector<Tick>& ticks, const FontSize& font,
              const TextMeasure& measure) {
  double w = 0;
  for (const Tick& t : ticks) {
    if (!t.label.empty()) w = std::max(w, text_width(t.label, font, measure));
  }
  return w;
}

// Whether neighbouring labels along the axis keep `gap` between them;
// `extent` is a label's length along the axis.
template <typename Extent>
bool labels_fit(const std::vector<Tick>& ticks, const AxisMap& map, double gap,
                Extent extent) {
  // Unlabelled ticks, and ticks the map cannot place, are passed over, so each label is compared
  // with the last one that would be drawn.
  std::optional<double> last_at;
  double last_half = 0;
  for (const Tick& t : ticks) {
    if (t.label.empty()) continue;
    const std::optional<double> at = map.to_page(t.value);
    if (!at) continue;
    const double half = extent(t) / 2;
    // Labels are centred on their ticks: lengths of 20 and 30 with a gap of 5 need centres at
    // least 10 + 15 + 5 = 30 apart. fabs lets the axis run either way on the page.
    if (last_at && std::fabs(*at - *last_at) < last_half + half + gap) {
      return false;
    }
    last_at = at;
    last_half = half;
  }
  return true;
}

int labelled(const std::vector<Tick>& ticks) {
  return static_cast<int>(
      std::count_if(ticks.begin(), ticks.end(),
                    [](const Tick& t) { return !t.label.empty(); }));
}

// Minor ticks only where a decade is long enough for them not to crowd.
constexpr double kMinorDecade = 20.0;

// Any decade is equally long on a log axis, so the one from the low end of the range speaks for
// all of them.
bool room_for_minors(const AxisMap& map) {
  const std::optional<double> a = map.to_page(map.range.lo);
  const std::optional<double> b = map.to_page(map.range.lo * 10);
  return a && b && std::fabs(*b - *a) >= kMinorDecade;
}

// `ticks` labelled at every `every`-th one only, 0 among them if it is
// there.
std::vector<Tick> every_nth(std::vector<Tick> ticks, std::size_t every) {
  // For -1, 0, 1, 2 and every = 2, zero stands at index 1, so the phase is 1 and the labels of 0
  // and 2 stay. Without a zero the phase is 0 and the first tick keeps its label.
  std::size_t phase = 0;
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (ticks[i].value == 0) phase = i % every;
  }
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    if (i % every != phase) ticks[i].label.clear();
  }
  return ticks;
}

// The ticks of `map` with as many labels as fit, neighbours `gap` apart:
// on a log axis fewer labelled decades; on a linear one about `target`
// ticks, fewer or more, then every second or third labelled, until at least
// two labels fit.
template <typename Extent>
std::vector<Tick> fitted_ticks(const AxisMap& map, int target, double gap,
                               Extent extent) {
  if (map.scale == Scale::kLog10) {
    const bool minors = room_for_minors(map);
    // The high limit shows how many labels there could be; the loop then lowers it one at a time
    // until they fit. A limit of one is returned without a check.
    std::vector<Tick> ticks = log_ticks(map.range, 1000, minors);
    for (int most = labelled(ticks); most > 1; --most) {
      ticks = log_ticks(map.range, most, minors);
      if (labels_fit(ticks, map, gap, extent)) return ticks;
    }
    return log_ticks(map.range, 1, minors);
  }
  target = std::max(target, 1);
  // The order of preference: target, then fewer, then up to six more. A target of 3 gives 3, 2, 1,
  // 4, 5, 6, 7, 8, 9.
  std::vector<int> targets;
  for (int t = target; t >= 1; --t) targets.push_back(t);
  for (int t = target + 1; t <= target + 6; ++t) targets.push_back(t);
  // Returned as it is when no set of ticks passes labels_fit.
  std::vector<Tick> best = linear_ticks(map.range, 1);
  int best_labels = -1;
  // All targets are tried with every tick labelled before any label is dropped, so thinning comes
  // in only when no full set has two labels that fit.
  for (const std::size_t every : {1u, 2u, 3u}) {
    for (const int t : targets) {
      std::vector<Tick> ticks = every_nth(linear_ticks(map.range, t), every);
      if (!labels_fit(ticks, map, gap, extent)) continue;
      const int n = labelled(ticks);
      if (n >= 2) return ticks;
      // Starting from -1 lets even a fitting set without labels replace the first guess. On a tie
      // the earlier set stays, as it is nearer the order of preference.
      if (n > best_labels) {
        best = std::move(ticks);
        best_labels = n;
      }
    }
  }
  return best;
}

// Ticks the map cannot place are dropped, so the result may be shorter than the input.
std::vector<PlacedTick> place(const std::vector<Tick>& ticks,
                              const AxisMap& map) {
  std::vector<PlacedTick> placed;
  for (const Tick& t : ticks) {
    if (const std::optional<double> at = map.to_page(t.value)) {
      placed.push_back({*at, t});
    }
  }
  return placed;
}

// How far the last label centred on its tick reaches past `limit`.
double overhang(const std::vector<Tick>& ticks, const AxisMap& map,
                const FontSize& font, const TextMeasure& measure,
                double limit) {
  // Starting at 0 keeps the result from going negative. A label 30 wide centred at 195 with a
  // limit of 200 reaches 195 + 15 - 200 = 10 past it.
  double reach = 0;
  for (const Tick& t : ticks) {
    if (t.label.empty()) continue;
    if (const std::optional<double> at = map.to_page(t.value)) {
      reach =
          std::max(reach, *at + text_width(t.label, font, measure) / 2 - limit);
    }
  }
  return reach;
}

// One tick for each per_tick of length, but at least 2 and at most 8: a length of 300 at 50 per
// tick gives 6.
int target_for(double length, double per_tick) {
  return std::clamp(static_cast<int>(length / per_tick), 2, 8);
}

// The top axis map: the x mapping seen through value = scale * g(x) + offset.
std::optional<AxisMap> top_map(const TopAxis& top, const AxisMap& x) {
  // Written as a negation so that a NaN scale is refused as well.
  if (!(top.scale > 0) || !std::isfinite(top.scale) ||
      !std::isfinite(top.offset)) {
    return std::nullopt;
  }
  const auto g = [&](double v) {
    return x.scale == Scale::kLog10 ? std::log10(v) : v;
  };
  // The copy keeps the frame ends and the pad of x, so a top tick stands straight above the x
  // value it belongs to. A log x enters by its exponent, which makes the top axis linear: x from 1
  // to 10000 with scale 1 and offset 0 gives 0 to 4.
  AxisMap map = x;
  map.scale = Scale::kLinear;
  map.range = {top.scale * g(x.range.lo) + top.offset,
               top.scale * g(x.range.hi) + top.offset};
  // Very large numbers can overflow to infinity, or a large offset can swallow the span; either
  // way there is no top axis.
  if (!(map.range.lo < map.range.hi) || !std::isfinite(map.range.lo) ||
      !std::isfinite(map.range.hi)) {
    return std::nullopt;
  }
  return map;
}

// Lays out one panel, either to measure the margins it needs or to give its final layout. Both
// ways run vertical() and then build(), which fills in the x of the titles whose y vertical() has
// set. The panel, style and measure are held by reference and must outlive the builder.
class PanelBuilder {
 public:
  PanelBuilder(const Panel& panel, const Extents& extents, const Style& style,
               const TextMeasure& measure)
      : p_(panel), s_(style), m_(measure), e_(extents) {}

  // The margins the panel needs by itself.
  Margins natural() {
    // A failed panel has no labels to make room for, so the other panels of its column decide the
    // margins.
    if (p_.failed) return {s_.gap, s_.gap};
    vertical();
    Margins margins{left_margin(), s_.gap + outside_legend_width()};
    // A trial layout with provisional margins, needed because the overhang of the last label is
    // known only once the x ticks have been chosen.
    build(margins);
    // Labels may reach beyond the frame, up to the edge of the area or the room kept for an
    // outside legend.
    const double limit = p_.area.right() - outside_legend_width();
    double reach = overhang(x_ticks_, L_.x, s_.tick, m_, limit);
    if (L_.top) {
      reach =
          std::max(reach, overhang(top_ticks_, *L_.top, s_.tick, m_, limit));
    }
    // The frame narrows by the reach, and the label with it.
    margins.right += std::max(0.0, reach);
    return margins;
  }

  PanelLayout finish(Margins margins) {
    if (p_.failed) {
      failed(margins);
    } else {
      // The order matters: build() reads the frame's top and bottom and the y ticks that
      // vertical() sets, and legend() reads the frame and maps from build().
      vertical();
      build(margins);
      legend();
    }
    return L_;
  }

 private:
  double title_height() const {
    return p_.title.empty() ? 0 : s_.title.size * (kAscent + kDescent) + s_.gap;
  }

  double outside_legend_width() {
    if (p_.legend.place != LegendPlace::kOutsideRight) return 0;
    const LegendLayout legend = legend_at({0, 0});
    // With a box of width w and gap g, the right margin comes to at least w + 3g. legend() starts
    // the box 2g right of the frame, which leaves g free at the edge of the area.
    return legend.box.width > 0 ? legend.box.width + 2 * s_.gap : 0;
  }

  LegendLayout legend_at(Point origin) const {
    return lay_out_legend(p_.legend.lines, e_.edge, p_.edge_note, s_.legend, m_,
                          origin);
  }

  // Frame top and bottom, the y axis and its ticks; x tick label heights
  // come from a first guess at the x ticks.
  void vertical() {
    // Works inward from the top and bottom of the area, each title, label and row of ticks taking
    // its height, and what is left is the frame.
    const Rect& a = p_.area;
    double top = a.y;
    if (!p_.title.empty()) {
      // The x is a placeholder until build() knows the centre of the frame.
      L_.title = Point{0, top + s_.title.size * kAscent};
      top += title_height();
    }
    const bool top_axis = p_.top.has_value();
    if (top_axis) {
      if (!p_.top->label.empty()) {
        L_.top_label = Point{0, top + s_.label.size * kAscent};
        top += s_.label.size * (kAscent + kDescent) + s_.gap;
      }
    }
    // A first x mapping over most of the width tells the labels' heights.
    const AxisMap guess = x_map(a.x + 0.15 * a.width, a.right() - s_.gap);
    const std::vector<Tick> x_guess = fitted_ticks(
        guess, target_for(guess.frame_hi - guess.frame_lo, 5 * s_.tick.size),
        2 * s_.gap,
        [&](const Tick& t) { return text_width(t.label, s_.tick, m_); });
    if (top_axis) {
      top += label_above({Tick{0, true, "0"}}, s_.tick);
      // The baseline of the top tick labels; a gap and the tick itself come between it and the
      // frame.
      top_baseline_offset_ = top;
      top += s_.gap + s_.tick_length;
    } else {
      // Half a y tick label may stand above the frame.
      top += std::max(s_.gap, 0.5 * s_.tick.size);
    }
    double bottom = a.bottom() - 1;
    if (!p_.x.label.empty()) {
      bottom -= s_.label.size * (kAscent + kDescent) + s_.gap;
    }
    // A log axis keeps room for raised labels (10^{n}) even where its
    // labels are plain numbers, so that log panels side by side line up.
    const double x_above =
        p_.x.scale == Scale::kLog10
            ? std::max(label_above(x_guess, s_.tick),
                       label_above({Tick{1, true, "10^{0}"}}, s_.tick))
            : label_above(x_guess, s_.tick);
    if (p_.x.tick_labels) {
      bottom -= s_.tick.size * kDescent + x_above + s_.gap;
    }
    bottom -= s_.tick_length;
    // In an area too low for its labels the frame keeps its least height and runs past the space
    // that was left.
    if (bottom - top < kMinFrame) bottom = top + kMinFrame;
    frame_top_ = top;
    frame_bottom_ = bottom;
    x_above_ = x_above;

    const double height = bottom - top;
    const int target = target_for(height, 3 * s_.tick.size);
    L_.y.scale = p_.y.scale;
    L_.y.range = axis_range(e_.y, p_.y.scale, rule_of(p_.y, target));
    // The low end of y is at the bottom, which has the larger page coordinate.
    L_.y.frame_lo = bottom;
    L_.y.frame_hi = top;
    // Capped at a quarter of the height, so that two pads still leave half the frame for the data.
    L_.y.pad = std::min(e_.pad, height / 4);
    // One height serves all the y labels, taken from a first set of ticks, because the final ticks
    // cannot be chosen before a label's height is known.
    const double label_height =
        label_above(p_.y.scale == Scale::kLog10
                        ? log_ticks(L_.y.range, 1)
                        : linear_ticks(L_.y.range, target),
                    s_.tick) +
        s_.tick.size * kDescent;
    y_ticks_ = fitted_ticks(L_.y, target, s_.tick.size,
                            [&](const Tick&) { return label_height; });
  }

  // Adds up from the frame outward: the tick, the widest tick label, then the axis label, whose
  // line height counts as width here because it is turned. Needs the y ticks from vertical().
  double left_margin() const {
    double left = s_.tick_length;
    if (p_.y.tick_labels) left += s_.gap + widest(y_ticks_, s_.tick, m_);
    if (!p_.y.label.empty()) {
      left += s_.gap + s_.label.size * (kAscent + kDescent);
    }
    return left + 1;
  }

  AxisMap x_map(double left, double right) const {
    AxisMap map;
    map.scale = p_.x.scale;
    const double width = std::max(right - left, kMinFrame);
    map.range = axis_range(e_.x, p_.x.scale,
                           rule_of(p_.x, target_for(width, 5 * s_.tick.size)));
    // The strip takes its room from the low end of the axis, not from the frame: an edge marker of
    // 3 moves frame_lo right by 3 + 4 = 7. Panels that share x have equal strips, so their axes
    // start alike.
    map.frame_lo = left + (e_.strip ? e_.edge_marker + kEdgeStripRoom : 0);
    map.frame_hi = left + width;
    map.pad = std::min(e_.pad, (map.frame_hi - map.frame_lo) / 4);
    return map;
  }

  void build(Margins margins) {
    const Rect& a = p_.area;
    double left = a.x + margins.left;
    double right = a.right() - margins.right;
    // An area too narrow for its margins still gets a frame of the least width, which may then
    // pass the right margin.
    if (right - left < kMinFrame) right = left + kMinFrame;
    L_.frame = {left, frame_top_, right - left, frame_bottom_ - frame_top_};
    L_.strip = e_.strip ? e_.edge_marker + kEdgeStripRoom : 0;
    L_.x = x_map(left, right);
    L_.y_tick_right = left - s_.tick_length - s_.gap;
    const auto width_of = [&](const Tick& t) {
      return text_width(t.label, s_.tick, m_);
    };
    const int target =
        target_for(L_.x.frame_hi - L_.x.frame_lo, 5 * s_.tick.size);
    x_ticks_ = fitted_ticks(L_.x, target, 2 * s_.gap, width_of);
    L_.x_ticks = place(x_ticks_, L_.x);
    L_.y_ticks = place(y_ticks_, L_.y);
    if (!p_.x.tick_labels) {
      // Only the placed copies lose their labels. The ticks were chosen as if labelled, so hiding
      // labels does not change which ticks are drawn.
      for (PlacedTick& t : L_.x_ticks) t.tick.label.clear();
    }
    if (!p_.y.tick_labels) {
      for (PlacedTick& t : L_.y_ticks) t.tick.label.clear();
    }
    // Uses the label height vertical() kept room for, not that of the final x ticks, so the
    // baseline agrees with the frame's bottom.
    L_.x_tick_baseline = frame_bottom_ + s_.tick_length + s_.gap + x_above_;
    const double centre_x = left + (right - left) / 2;
    if (!p_.x.label.empty()) {
      double baseline =
          frame_bottom_ + s_.tick_length + s_.label.size * kAscent;
      if (p_.x.tick_labels) {
        // Retraces the room vertical() took off the bottom, so unless the frame was held at its
        // least height, the label's descent ends 1 above the bottom of the area.
        baseline += s_.gap + x_above_ + s_.tick.size * kDescent + s_.gap;
      } else {
        baseline += s_.gap;
      }
      L_.x_label = Point{centre_x, baseline};
    }
    if (!p_.y.label.empty()) {
      L_.y_label = Point{a.x + s_.label.size * kAscent,
                         frame_top_ + (frame_bottom_ - frame_top_) / 2};
    }
    if (L_.title) L_.title->x = centre_x;
    if (L_.top_label) L_.top_label->x = centre_x;
    L_.top.reset();
    L_.top_ticks.clear();
    top_ticks_.clear();
    if (p_.top) {
      L_.top = top_map(*p_.top, L_.x);
      if (L_.top) {
        // Over a log axis the top scale may take a label at each decade, as
        // the bottom one does (pF 0, 1, 2, ...), where they fit.
        int top_target = target;
        if (p_.x.scale == Scale::kLog10) {
          const double span = L_.top->range.hi - L_.top->range.lo;
          // The small subtraction absorbs rounding: a span of 4.0000000001 gives 4 and not 5.
          // target is at most 8, so the bounds of the clamp stay in order.
          top_target = std::clamp(static_cast<int>(std::ceil(span - 1e-9)),
                                  target, 12);
        }
        top_ticks_ = fitted_ticks(*L_.top, top_target, 2 * s_.gap, width_of);
        L_.top_ticks = place(top_ticks_, *L_.top);
        L_.top_tick_baseline = top_baseline_offset_;
      } else {
        // Without a usable top axis its label goes too, although vertical() has already kept the
        // room.
        L_.top_label.reset();
      }
    }
  }

  // The drawn points and line pieces of the panel, for the legend's corner.
  void drawn(std::vector<Point>& points,
             std::vector<std::pair<Point, Point>>& segments) const {
    // Edge points are taken to stand in the middle of the strip, as they have no x of their own on
    // the axis.
    const double strip_x = L_.frame.x + L_.strip / 2;
    for (const Series& s : p_.series) {
      const std::size_t n = std::min(s.x.size(), s.y.size());
      Point last;
      bool joined = false;  // the next point continues the line from last
      for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> py = L_.y.to_page(s.y[i]);
        const std::optional<double> px = L_.x.to_page(s.x[i]);
        if (py && px) {
          const Point here{*px, *py};
          if (s.marker != Marker::kNone) points.push_back(here);
          // A segment needs two placeable points in a row. Any other point breaks the line, and an
          // edge point counts as a marker but joins nothing.
          if (joined && s.line != Dash::kNone) segments.push_back({last, here});
          last = here;
          joined = true;
        } else {
          if (py && goes_to_edge(s, p_.x.scale, s.x[i])) {
            points.push_back({strip_x, *py});
          }
          joined = false;
        }
      }
    }
  }

  void legend() {
    // Laid out at the origin only to learn its size; the final call repeats it at the chosen
    // place.
    LegendLayout legend = legend_at({0, 0});
    // A box without width means there are no lines to show.
    if (legend.box.width <= 0) {
      L_.legend = legend;
      return;
    }
    const double inset = s_.gap;
    if (p_.legend.place == LegendPlace::kOutsideRight) {
      L_.legend = legend_at({L_.frame.right() + 2 * s_.gap, L_.frame.y});
      return;
    }
    LegendPlace corner = p_.legend.place;
    if (corner == LegendPlace::kAuto) {
      std::vector<Point> points;
      std::vector<std::pair<Point, Point>> segments;
      drawn(points, segments);
      // Done last in the layout, since the points can be put on the page only with the finished
      // axis maps.
      corner = choose_corner(L_.frame, legend.box.width, legend.box.height,
                             inset, points, segments);
    }
    const Rect box = corner_box(L_.frame, corner, legend.box.width,
                                legend.box.height, inset);
    L_.legend = legend_at({box.x, box.y});
  }

  // The frame a panel with these axes would have, so a failed cell lines up
  // with its neighbours on a sheet.
  void failed(Margins margins) {
    const Rect& a = p_.area;
    vertical();
    // Of the vertical pass only the title and the frame's top and bottom are wanted here.
    L_.top_label.reset();
    const double top = frame_top_;
    const double bottom = frame_bottom_;
    const double left = a.x + margins.left;
    const double right = std::max(a.right() - margins.right, left + kMinFrame);
    L_.frame = {left, top, right - left, bottom - top};
    // Plain 0 to 1 axes without pad, so that the maps are valid although the panel has no ticks or
    // data to place.
    L_.x = {Scale::kLinear, {0, 1}, left, right, 0};
    L_.y = {Scale::kLinear, {0, 1}, bottom, top, 0};
    const double centre_x = left + (right - left) / 2;
    if (L_.title) L_.title->x = centre_x;
    const double line_height = 1.25 * s_.note.size;
    std::vector<std::string> lines =
        wrap_words(*p_.failed, L_.frame.width - 4 * s_.gap, s_.note, m_);
    // At least one line is kept however low the frame is. A frame 100 high with a gap of 4 and
    // lines of 10 has room for floor(92 / 10) = 9.
    const auto room = static_cast<std::size_t>(std::max(
        1.0, std::floor((L_.frame.height - 2 * s_.gap) / line_height)));
    if (lines.size() > room) {
      lines.resize(room);
      // Marks the cut. room is at least 1, so there is a last line to add it to.
      lines.back() += "\u2026";
    }
    L_.failed_lines = lines;
    const double block = lines.size() * line_height;
    // Centres the block in the frame, then the text within its line: half of what the line height
    // leaves over, plus the ascent, leads to the first baseline.
    L_.failed_baseline =
        top + (bottom - top - block) / 2 +
        (line_height - s_.note.size * (kAscent + kDescent)) / 2 +
        s_.note.size * kAscent;
  }

  const Panel& p_;
  const Style& s_;
  const TextMeasure& m_;
  const Extents e_;
  PanelLayout L_;
  std::vector<Tick> y_ticks_;
  // These keep their labels even when the axis hides them; natural() measures the overhang from
  // them.
  std::vector<Tick> x_ticks_;
  std::vector<Tick> top_ticks_;
  double frame_top_ = 0;
  double frame_bottom_ = 0;
  double x_above_ = 0;
  // A page y, not a distance, set by vertical() only when the panel has a top axis.
  double top_baseline_offset_ = 0;
};

// Whether the point lies in the box.
bool holds(Rect box, Point p) {
  return p.x >= box.x && p.x <= box.right() && p.y >= box.y &&
         p.y <= box.bottom();
}

}  // namespace

LegendLayout lay_out_legend(const std::vector<LegendLine>& lines,
                            bool edge_line, const std::string& edge_note,
                            const FontSize& font, const TextMeasure& measure,
                            Point origin) {
  LegendLayout legend;
  std::vector<LegendLayout::Line> all;
  for (const LegendLine& line : lines) {
    all.push_back({line.text, line.key, false, 0});
  }
  // The edge note appears only when some point of the panel itself went to the strip, and it comes
  // after the other lines.
  if (edge_line && !edge_note.empty()) {
    all.push_back({edge_note, std::nullopt, true, 0});
  }
  if (all.empty()) return legend;
  // One line with a key indents the text of all lines, so that they share a left edge.
  const bool keys = std::any_of(all.begin(), all.end(), [](const auto& l) {
    return l.key.has_value() || l.edge_key;
  });
  const double step = kLegendLineHeight * font.size;
  double text_width_max = 0;
  for (const auto& line : all) {
    text_width_max =
        std::max(text_width_max, text_width(line.text, font, measure));
  }
  legend.key_x = origin.x + kLegendPadding;
  legend.text_x = legend.key_x + (keys ? kLegendKeyWidth : 0);
  // The first baseline leaves the padding above the capitals.
  double baseline = origin.y + kLegendPadding +
                    (step - font.size * (kAscent + kDescent)) / 2 +
                    font.size * kAscent;
  for (auto& line : all) {
    line.baseline = baseline;
    baseline += step;
  }
  // The size does not depend on origin, which is why a legend can be laid out at (0, 0) just to be
  // measured.
  legend.box = {
      origin.x, origin.y,
      2 * kLegendPadding + (keys ? kLegendKeyWidth : 0) + text_width_max,
      2 * kLegendPadding + step * all.size()};
  legend.lines = std::move(all);
  return legend;
}

std::optional<std::pair<Point, Point>> clip_segment(Point a, Point b,
                                                    Rect box) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
      !std::isfinite(b.y)) {
    return std::nullopt;
  }
  // Liang-Barsky: the segment a + t (b - a), 0 <= t <= 1, cut by each edge.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // For each edge, p is the step toward it over the whole segment and q the distance to it from a.
  // From (0, 5) to (10, 5) in a box with x from 2 to 6 and y from 0 to 10, the left edge gives t0
  // = -2 / -10 = 0.2 and the right one t1 = 6 / 10 = 0.6, so the piece runs from (2, 5) to (6, 5).
  const std::array<double, 4> p{-dx, dx, -dy, dy};
  const std::array<double, 4> q{a.x - box.x, box.right() - a.x, a.y - box.y,
                                box.bottom() - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // Parallel to this edge: either wholly outside it, or not cut by it at all.
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, a positive one that it leaves.
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return std::nullopt;
  }
  // An end that was not cut is returned as given, free of rounding.
  const Point from = t0 == 0 ? a : Point{a.x + t0 * dx, a.y + t0 * dy};
  const Point to = t1 == 1 ? b : Point{a.x + t1 * dx, a.y + t1 * dy};
  return std::pair{from, to};
}

// A place that names no corner inside the frame is treated as the top right.
Rect corner_box(Rect frame, LegendPlace corner, double width, double height,
                double inset) {
  const double left = frame.x + inset;
  const double right = frame.right() - inset - width;
  const double top = frame.y + inset;
  const double bottom = frame.bottom() - inset - height;
  switch (corner) {
    case LegendPlace::kTopLeft:
      return {left, top, width, height};
    case LegendPlace::kBottomRight:
      return {right, bottom, width, height};
    case LegendPlace::kBottomLeft:
      return {left, bottom, width, height};
    case LegendPlace::kAuto:
    case LegendPlace::kTopRight:
    case LegendPlace::kOutsideRight:
      break;
  }
  return {right, top, width, height};
}

LegendPlace choose_corner(
    Rect frame, double width, double height, double inset,
    const std::vector<Point>& points,
    const std::vector<std::pair<Point, Point>>& segments) {
  // The order is the preference: a tie goes to the earlier corner, so an empty panel gets the top
  // right.
  constexpr std::array kCorners{LegendPlace::kTopRight, LegendPlace::kTopLeft,
                                LegendPlace::kBottomRight,
                                LegendPlace::kBottomLeft};
  LegendPlace best = kCorners[0];
  long best_count = -1;
  for (const LegendPlace corner : kCorners) {
    const Rect box = corner_box(frame, corner, width, height, inset);
    long count = 0;
    for (const Point& p : points) count += holds(box, p) ? 1 : 0;
    // A line that passes through the box counts even when both its ends lie outside.
    for (const auto& [a, b] : segments) {
      count += clip_segment(a, b, box) ? 1 : 0;
    }
    if (best_count < 0 || count < best_count) {
      best = corner;
      best_count = count;
    }
  }
  return best;
}

FigureLayout lay_out(const Figure& figure, const TextMeasure& measure) {
  FigureLayout layout;
  const std::size_t n = figure.panels.size();
  const std::vector<Extents> extents = all_extents(figure.panels);
  // All natural margins are measured before any panel is finished, since a panel's final margins
  // depend on the others in its column.
  std::vector<Margins> natural(n);
  for (std::size_t i = 0; i < n; ++i) {
    natural[i] =
        PanelBuilder(figure.panels[i], extents[i], figure.style, measure)
            .natural();
  }
  // Panels in one column share their frames' left and right edges.
  for (std::size_t i = 0; i < n; ++i) {
    const Rect& area = figure.panels[i].area;
    Margins margins = natural[i];
    for (std::size_t j = 0; j < n; ++j) {
      const Rect& other = figure.panels[j].area;
      if (std::fabs(other.x - area.x) < kAlignSlack &&
          std::fabs(other.right() - area.right()) < kAlignSlack) {
        // Takes the largest of the natural margins, so every panel's labels fit: left margins of
        // 40 and 55 become 55 for both. Reading natural rather than widened margins makes the
        // order of the panels irrelevant.
        margins.left = std::max(margins.left, natural[j].left);
        margins.right = std::max(margins.right, natural[j].right);
      }
    }
    layout.panels.push_back(
        PanelBuilder(figure.panels[i], extents[i], figure.style, measure)
            .finish(margins));
  }
  if (!figure.header.empty()) {
    // These starting values hold only for a figure without panels.
    double left = figure.style.gap;
    double top = figure.height;
    for (std::size_t i = 0; i < n; ++i) {
      const Rect& area = figure.panels[i].area;
      left = i == 0 ? area.x : std::min(left, area.x);
      top = std::min(top, area.y);
    }
    // A gap and the descent above the highest panel, but no higher than the text's own ascent
    // allows, so the header does not run off the top of the page.
    const double baseline =
        std::max(top - figure.style.gap - figure.style.note.size * kDescent,
                 figure.style.note.size * kAscent);
    layout.header = Point{left, baseline};
  }
  return layout;
}

}  // namespace plot
