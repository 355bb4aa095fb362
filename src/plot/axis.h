// Axes of a figure: the range an axis shows, where a value lands on the page,
// and which ticks it carries with which labels. Pure functions of their
// arguments; no cairo, no text measuring.
#ifndef KOLA_PLOT_AXIS_H_
#define KOLA_PLOT_AXIS_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plot {

enum class Scale { kLinear, kLog10 };

// An interval of data values, lo < hi, both finite (and > 0 on a log axis)
// once it is an axis range.
struct Range {
  double lo = 0.0;
  double hi = 1.0;
  friend bool operator==(const Range&, const Range&) = default;
};

// Whether `value` can be placed on an axis of `scale`: finite, and > 0 on a
// log axis.
bool placeable(double value, Scale scale);

// The smallest and largest placeable values; nullopt when there is none.
// Values that cannot be placed are skipped, never an error.
std::optional<Range> data_extent(std::span<const double> values, Scale scale);

// The smallest range holding both (either may be nullopt).
std::optional<Range> merge(std::optional<Range> a, std::optional<Range> b);

// How an axis range is chosen beyond the data.
struct RangeRule {
  std::optional<double> min;  // a fixed end, used as it is when placeable
  std::optional<double> max;
  bool include_zero = false;  // linear only
  bool symmetric = false;     // linear only: -m..m about zero (residuals)
  int target_ticks = 5;       // linear only: about this many ticks
};

// The range an axis shows for data of extent `data`:
// - log: widened to whole decades, 10^floor .. 10^ceil; data within one
//   exact decade value (say 100 alone) get one decade either side;
// - linear: widened to multiples of the nice step (1, 2 or 5 times a power
//   of ten) for about rule.target_ticks ticks; a single value v gets a span
//   of about |v|/5 (2 when v is 0) around it;
// - no data: 0..1 (linear), 1..10 (log).
// Fixed ends of `rule` win over the data; fixed ends that would leave
// lo >= hi, or cannot be placed, are ignored. The result always satisfies
// lo < hi with both ends placeable.
Range axis_range(std::optional<Range> data, Scale scale,
                 const RangeRule& rule = {});

// The data-to-page mapping of one axis. The frame runs from page coordinate
// frame_lo (the side of range.lo) to frame_hi (either may be larger: page y
// grows downwards); range.lo lands `pad` inside frame_lo and range.hi `pad`
// inside frame_hi, so a marker of half-width <= pad at a range end stays
// within the frame.
struct AxisMap {
  Scale scale = Scale::kLinear;
  Range range;
  double frame_lo = 0.0;
  double frame_hi = 1.0;
  double pad = 0.0;

  // The page coordinate of `value`; nullopt when it cannot be placed. Values
  // outside the range land outside it (linearly in log10 on a log axis).
  std::optional<double> to_page(double value) const;
  // The data value at page coordinate `page` (the inverse of to_page).
  double from_page(double page) const;
};

struct Tick {
  double value = 0.0;
  bool major = true;
  std::string label;  // text with ^{} markup (see text.h); empty: unlabelled
  friend bool operator==(const Tick&, const Tick&) = default;
};

// Ticks of a log axis over `range`, in increasing order: a major tick at
// every decade 10^n inside, labelled "10^{n}" (minus as U+2212); minor ticks
// at 2..9 times each decade while the range spans at most 12 decades (and
// `minors` asks for them); a range of exactly one decade with minors and
// room for 4 labels labels its 2 and 5 multiples too, every label a plain
// number within 10^-4..10^5 ("10", "20", "50", "100"). At most
// `max_labels` (>= 1) labels: beyond that only exponents divisible by a step
// of 2, 3, 5, 10, 20, ... are labelled, and beyond 30 decades only labelled
// decades keep their major tick. A range with no decade value in it gets its
// 2..9 multiples as ticks instead, labelled 2 and 5 where both lie inside,
// else up to four or every other one; narrower than two multiples, it gets
// linear_ticks(range, 3).
std::vector<Tick> log_ticks(Range range, int max_labels, bool minors = true);

// Ticks of a linear axis over `range`: multiples of the nice step (1, 2 or 5
// times a power of ten) for about `target` (>= 1) ticks, all major, all
// labelled with as many decimals as the step needs ("0", "0.05", "−10";
// "2×10^{6}", "1.5×10^{6}", "10^{6}" when values reach 10^6 or steps fall
// below 10^-4).
std::vector<Tick> linear_ticks(Range range, int target);

// The nice step (1, 2 or 5 times a power of ten) nearest above span/target.
double nice_step(double span, int target);

// `value` as a tick label with `decimals` digits after the point; -0 shows
// as 0 and a minus as U+2212. Never "nan" or "inf": those give "".
std::string format_tick_number(double value, int decimals);

}  // namespace plot

#endif  // KOLA_PLOT_AXIS_H_
