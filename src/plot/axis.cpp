/*
 * Chooses the range of a plot axis, maps values to page positions and back, and makes the ticks,
 * for linear and log10 scales. Data pass through data_extent and merge into axis_range, which
 * rounds the extent outward or takes fixed ends; the resulting range then serves AxisMap and the
 * tick functions. Linear ranges and linear ticks both build their values with nice_step and
 * multiple, so a range end and the tick drawn on it are the same double. Values that cannot be
 * placed, such as zero on a log axis, are passed over without an error, and missing data give a
 * default range.
 */
#include "plot/axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plot {

namespace {

// Decades an axis can reach with finite powers of ten at both ends.
constexpr int kLowestDecade = -307;
// 10^309 overflows a double, and below 10^-307 the powers soon lose precision as subnormal
// numbers.
constexpr int kHighestDecade = 308;
// Linear data are held within this, so spans and steps stay finite.
constexpr double kLinearLimit = 1e300;
// Rounding slack when a value is compared with a tick or a decade.
constexpr double kSlack = 1e-9;
// A log axis longer than this drops its minor ticks, and one longer than kMaxMajorDecades also
// drops the majors without a label.
constexpr int kMaxMinorDecades = 12;
constexpr int kMaxMajorDecades = 30;

double pow10(int e) { return std::pow(10.0, static_cast<double>(e)); }

// The largest e with 10^e <= v (v > 0), within the reachable decades.
int floor_decade(double v) {
  // v must be positive and finite. The logarithm is a first guess that rounding can put one decade
  // off: for the double just below 1000 it gives 3, and the loops below correct that to 2. For v
  // under 10^-307 the clamp wins and the result lies above v.
  int e = static_cast<int>(std::floor(std::log10(v)));
  e = std::clamp(e, kLowestDecade, kHighestDecade);
  while (e > kLowestDecade && pow10(e) > v) --e;
  while (e < kHighestDecade && pow10(e + 1) <= v) ++e;
  return e;
}

// The smallest e with 10^e >= v (v > 0), within the reachable decades.
int ceil_decade(double v) {
  int e = floor_decade(v);
  // 1000 stays at 3 and 1001 goes to 4. Above 10^308 there is no higher decade, so the result can
  // lie below v.
  if (pow10(e) < v && e < kHighestDecade) ++e;
  return e;
}

// The slack is a factor, so it widens the range only for positive ends, which log ranges have.
bool inside_log(double v, Range r) {
  return v >= r.lo * (1 - kSlack) && v <= r.hi * (1 + kSlack);
}

std::string to_text(long long n) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::string(buffer, result.ptr);
}

// The typographic minus sign takes several bytes in UTF-8, so it is handled as a string and not as
// a char.
constexpr const char* kMinus = "\u2212";

std::string signed_integer(long long n) {
  if (n < 0) return kMinus + to_text(-n);
  return to_text(n);
}

std::string power_of_ten(int e) { return "10^{" + signed_integer(e) + "}"; }

// value as mantissa x 10^e, the mantissa to `digits_below` decimals at
// most; a mantissa of 1 is left out.
std::string scientific(double value, int digits_below) {
  // Zero has no decade and is answered first. With one digit, 2500000 becomes 2.5 x 10^6, while
  // 1000000 gives the mantissa "1.0", is trimmed to "1" and leaves the power alone.
  if (value == 0) return "0";
  const int e = floor_decade(std::fabs(value));
  const double mantissa = value / pow10(e);
  std::string text = format_tick_number(mantissa, std::max(0, digits_below));
  // Without this test a mantissa rounded up to "10" would lose its zero.
  if (text.find('.') != std::string::npos) {
    // 2.0 x 10^6 reads as 2 x 10^6 beside 2.5 x 10^6.
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "1") return power_of_ten(e);
  if (text == std::string(kMinus) + "1") return kMinus + power_of_ten(e);
  return text + "\u00d7" + power_of_ten(e);
}

// k times a nice step, rounded once: k x mantissa / 10^-e, so 3 x 0.1 is
// the double 0.3 and range ends equal the ticks drawn there.
double multiple(double k, double step) {
  const int e = floor_decade(step);
  if (e >= 0) return k * step;
  // Rounding removes the error of the division and restores 1, 2 or 5. The step must therefore
  // come from nice_step: 0.25 would be taken as 0.3.
  const double mantissa = std::round(step / pow10(e));
  const double value = k * mantissa / pow10(-e);
  return value == 0 ? 0.0 : value;  // never -0
}

Range log_range(std::optional<Range> data) {
  if (!data) return {1.0, 10.0};
  // Rounds outward to whole decades: 3 to 2000 becomes 1 to 10000.
  int lo = floor_decade(data->lo);
  int hi = ceil_decade(data->hi);
  if (lo == hi) {  // one exact decade value
    lo = std::max(lo - 1, kLowestDecade);
    hi = std::min(hi + 1, kHighestDecade);
  }
  return {pow10(lo), pow10(hi)};
}

Range linear_range(std::optional<Range> data, const RangeRule& rule) {
  if (!data) return {0.0, 1.0};
  double a = std::clamp(data->lo, -kLinearLimit, kLinearLimit);
  double b = std::clamp(data->hi, -kLinearLimit, kLinearLimit);
  if (rule.include_zero) {
    a = std::min(a, 0.0);
    b = std::max(b, 0.0);
  }
  // Applied after include_zero; -2 to 5 becomes -5 to 5.
  if (rule.symmetric) {
    b = std::max(std::fabs(a), std::fabs(b));
    a = -b;
  }
  if (a == b) {
    double d = std::fabs(a) / 10;
    if (!(a - d < a + d)) d = 1.0;  // 0, or too small to widen by a tenth
    a -= d;
    b += d;
  }
  // Data from 0.13 to 0.87 with a target of 5 give the step 0.2 and the range 0 to 1. The slack
  // keeps an end that already lies on a tick from moving out by a whole step through rounding.
  const double step = nice_step(b - a, rule.target_ticks);
  const Range range{multiple(std::floor(a / step + kSlack), step),
                    multiple(std::ceil(b / step - kSlack), step)};
  // Data very narrow for their size can round to equal ends; the unrounded ones still differ.
  if (!(range.lo < range.hi)) return {a, b};
  return range;
}

}  // namespace

bool placeable(double value, Scale scale) {
  if (!std::isfinite(value)) return false;
  return scale == Scale::kLinear || value > 0;
}

// The result is empty when no value can be placed. A single value gives lo equal to hi, which the
// range functions widen later.
std::optional<Range> data_extent(std::span<const double> values, Scale scale) {
  std::optional<Range> extent;
  for (const double v : values) {
    if (!placeable(v, scale)) continue;
    if (!extent) {
      extent = Range{v, v};
    } else {
      extent->lo = std::min(extent->lo, v);
      extent->hi = std::max(extent->hi, v);
    }
  }
  return extent;
}

std::optional<Range> merge(std::optional<Range> a, std::optional<Range> b) {
  if (!a) return b;
  if (!b) return a;
  return Range{std::min(a->lo, b->lo), std::max(a->hi, b->hi)};
}

Range axis_range(std::optional<Range> data, Scale scale,
                 const RangeRule& rule) {
  // A fixed end that the scale cannot show, such as 0 on a log axis, counts as not given.
  const bool fixed_min = rule.min && placeable(*rule.min, scale);
  const bool fixed_max = rule.max && placeable(*rule.max, scale);
  const Range automatic =
      scale == Scale::kLog10 ? log_range(data) : linear_range(data, rule);
  Range range{fixed_min ? *rule.min : automatic.lo,
              fixed_max ? *rule.max : automatic.hi};
  if (!(range.lo < range.hi)) {
    // One fixed end beyond the data: keep it and give the axis one decade
    // or one span of room; both fixed and crossed: the data decide.
    if (fixed_min && fixed_max) return automatic;
    if (scale == Scale::kLog10) {
      range = fixed_min ? Range{range.lo, range.lo * 10}
                        : Range{range.hi / 10, range.hi};
    } else {
      const double span = automatic.hi - automatic.lo;
      // With an automatic range of 0 to 10, a fixed minimum of 50 gives 50 to 60.
      range = fixed_min ? Range{range.lo, range.lo + span}
                        : Range{range.hi - span, range.hi};
    }
    // The added room can overflow, or vanish beside a very large end; the fixed end is then given
    // up.
    if (!(range.lo < range.hi) || !placeable(range.lo, scale) ||
        !placeable(range.hi, scale)) {
      return automatic;
    }
  }
  return range;
}

// Interpolates in the value or in its logarithm. The frame may run downward, and `direction` makes
// the padding point inward either way: for a range 0 to 10, a frame 100 to 0 and pad 5, the value
// 5 lands at 50. Values beyond the range are not clipped and land outside the padded frame.
std::optional<double> AxisMap::to_page(double value) const {
  if (!placeable(value, scale)) return std::nullopt;
  const bool log = scale == Scale::kLog10;
  const double f_lo = log ? std::log10(range.lo) : range.lo;
  const double f_hi = log ? std::log10(range.hi) : range.hi;
  const double f = log ? std::log10(value) : value;
  const double direction = frame_hi >= frame_lo ? 1.0 : -1.0;
  const double a = frame_lo + pad * direction;
  const double b = frame_hi - pad * direction;
  const double t = (f - f_lo) / (f_hi - f_lo);
  const double page = a + t * (b - a);
  // A range without width divides by zero and ends here.
  if (!std::isfinite(page)) return std::nullopt;
  return page;
}

// The inverse of to_page. It repeats the same ends and padding, so the two must be changed
// together.
double AxisMap::from_page(double page) const {
  const bool log = scale == Scale::kLog10;
  const double f_lo = log ? std::log10(range.lo) : range.lo;
  const double f_hi = log ? std::log10(range.hi) : range.hi;
  const double direction = frame_hi >= frame_lo ? 1.0 : -1.0;
  const double a = frame_lo + pad * direction;
  const double b = frame_hi - pad * direction;
  const double f = f_lo + (page - a) / (b - a) * (f_hi - f_lo);
  return log ? std::pow(10.0, f) : f;
}

// Rounds the step up to 1, 2 or 5 times a power of ten: span 7 with target 5 needs 1.4 and gets 2,
// span 40 needs 8 and gets 10.
double nice_step(double span, int target) {
  target = std::max(target, 1);
  const double raw = span / target;
  if (!(raw > 0) || !std::isfinite(raw)) return 1.0;
  const int e = floor_decade(raw);
  const double unit = pow10(e);
  for (const double m : {1.0, 2.0, 5.0}) {
    // The slack keeps a raw step a hair above 2 from jumping to 5.
    if (m * unit >= raw * (1 - kSlack)) return m * unit;
  }
  return 10 * unit;
}

std::string format_tick_number(double value, int decimals) {
  if (!std::isfinite(value)) return "";
  decimals = std::clamp(decimals, 0, 17);
  // Room for the longest case: a sign, 309 digits, the point and 17 decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "";
  std::string text(buffer, result.ptr);
  if (text.front() == '-') {
    if (text.find_first_not_of("-0.") == std::string::npos) {
      text.erase(0, 1);  // -0.00 is 0.00
    } else {
      text.replace(0, 1, kMinus);
    }
  }
  return text;
}

std::vector<Tick> linear_ticks(Range range, int target) {
  std::vector<Tick> ticks;
  if (!(range.lo < range.hi) || !std::isfinite(range.hi - range.lo)) {
    return ticks;
  }
  const double step = nice_step(range.hi - range.lo, target);
  const int step_decade = floor_decade(step);
  const double first = std::ceil(range.lo / step - kSlack);
  const double last = std::floor(range.hi / step + kSlack);
  const double biggest = std::max(std::fabs(range.lo), std::fabs(range.hi));
  const bool use_scientific = biggest >= 1e6 || step < 1e-4;
  // k counts whole steps and each value is computed afresh from it, so errors do not add up along
  // the axis.
  for (double k = first; k <= last && ticks.size() < 1000; ++k) {
    Tick tick{multiple(k, step), true, ""};
    if (use_scientific) {
      // Enough mantissa digits to tell neighbours apart: 2.5 x 10^6 with a step of 5 x 10^5 needs
      // 6 - 5 = 1.
      const int digits =
          tick.value == 0 ? 0
                          : floor_decade(std::fabs(tick.value)) - step_decade;
      tick.label = scientific(tick.value, digits);
    } else {
      // A step of 0.05 has decade -2, so its labels carry two decimals.
      tick.label = format_tick_number(tick.value, std::max(0, -step_decade));
    }
    ticks.push_back(std::move(tick));
  }
  return ticks;
}

std::vector<Tick> log_ticks(Range range, int max_labels, bool minors) {
  std::vector<Tick> ticks;
  if (!(range.lo > 0) || !(range.lo < range.hi) || !std::isfinite(range.hi)) {
    return ticks;
  }
  max_labels = std::max(max_labels, 1);
  // The first and last whole decades in the range. From 20 to 80 they are 2 and 1, and first >
  // last marks a range without any decade.
  const int first = ceil_decade(range.lo * (1 - kSlack));
  const int last = floor_decade(range.hi * (1 + kSlack));
  const double decades = std::log10(range.hi) - std::log10(range.lo);

  if (first > last) {
    // Inside one decade: its 2..9 multiples carry the labels, 2 and 5 when
    // both are there; too narrow for two of them: ticks as on a linear axis.
    const int d = floor_decade(range.lo);
    std::vector<int> multiples;
    for (int m = 2; m <= 9; ++m) {
      if (inside_log(m * pow10(d), range)) multiples.push_back(m);
    }
    if (multiples.size() < 2) return linear_ticks(range, 3);
    // 20 to 80 labels 20 and 50. 30 to 90 has no 2, and its seven multiples are labelled
    // alternately: 30, 50, 70 and 90.
    const bool two_and_five = multiples.front() == 2 && multiples.back() >= 5;
    for (std::size_t i = 0; i < multiples.size(); ++i) {
      const int m = multiples[i];
      const double v = m * pow10(d);
      const bool labelled = two_and_five
                                ? (m == 2 || m == 5)
                                : (multiples.size() <= 4 || i % 2 == 0);
      std::string label;
      if (labelled) {
        label = (d >= -4 && d <= 5) ? format_tick_number(v, std::max(0, -d))
                                    : scientific(v, 0);
      }
      ticks.push_back({v, labelled, label});
    }
    return ticks;
  }

  // The four labels 1, 2, 5 and 10 are why max_labels must be at least 4.
  if (last - first == 1 && decades <= 1 + kSlack && minors && max_labels >= 4) {
    // One decade alone: its 2 and 5 multiples are labelled too, so that a
    // narrow axis reads on its own; plain numbers where they are short.
    const bool plain = first >= -4 && last <= 5;
    const auto label = [&](double v) {
      return plain ? format_tick_number(v, std::max(0, -first)) : scientific(v, 0);
    };
    for (int m = 1; m <= 10; ++m) {
      const double v = m == 10 ? pow10(last) : m * pow10(first);
      const bool labelled = m == 1 || m == 2 || m == 5 || m == 10;
      ticks.push_back({v, labelled, labelled ? label(v) : ""});
    }
    return ticks;
  }

  const auto labels_for = [&](long long step) {
    long long count = 0;
    for (int e = first; e <= last; ++e) {
      if (e % step == 0) ++count;
    }
    return count;
  };
  long long step = 1;
  // Tries the label steps 1, 2, 3, 5, 10, 20 and so on until few enough remain. Decades -6 to 6
  // with at most 5 labels give 13, 7 and then 5, so the step is 3. Multiples are counted from
  // decade 0, which keeps 10^0 labelled when it is in range.
  for (long long scale = 1;; scale *= 10) {
    bool found = false;
    for (const long long m : {1, 2, 3, 5}) {
      if (labels_for(m * scale) <= max_labels) {
        step = m * scale;
        found = true;
        break;
      }
    }
    if (found || scale > 1000) break;
  }

  minors = minors && decades <= kMaxMinorDecades;
  const bool every_major = decades <= kMaxMajorDecades;
  // Starts in the decade that holds range.lo, which may lie below the first major: 30 to 1000
  // needs the minors 30 to 90 ahead of the tick at 100.
  for (int d = floor_decade(range.lo); d <= last; ++d) {
    if (d >= first) {
      const bool labelled = d % step == 0;
      if (labelled || every_major) {
        ticks.push_back({pow10(d), true, labelled ? power_of_ten(d) : ""});
      }
    }
    if (!minors) continue;
    for (int m = 2; m <= 9; ++m) {
      const double v = m * pow10(d);
      if (inside_log(v, range)) ticks.push_back({v, false, ""});
    }
  }
  return ticks;
}

}  // namespace plot
