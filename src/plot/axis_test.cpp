/*
 * Checks the axis functions against tables of hand-worked cases: a range, rule or value goes in,
 * and the page coordinate, widened range or tick list that comes out is compared with the row.
 * Each table row stores its own __LINE__, which SCOPED_TRACE prints, so a failure inside the
 * shared loop names the row that caused it. Tick lists are first reduced to their labels and a
 * count of minor ticks, which keeps the rows short. The tests share only constants and small
 * helpers, so they can run in any order.
 */
#include "plot/axis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace plot {

// Lets a failed comparison show both ends of a range. GoogleTest finds this by argument-dependent
// lookup, which searches plot but not the unnamed namespace inside it, so it has to stay out here.
void PrintTo(const Range& r, std::ostream* os) {
  *os << "[" << r.lo << ", " << r.hi << "]";
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Labels = std::vector<std::string>;

// Keeps the order of the ticks and drops the unlabelled ones, so a comparison checks which ticks
// are labelled as well as the text.
Labels labels_of(const std::vector<Tick>& ticks) {
  Labels labels;
  for (const Tick& t : ticks) {
    if (!t.label.empty()) labels.push_back(t.label);
  }
  return labels;
}

int minors_of(const std::vector<Tick>& ticks) {
  int n = 0;
  for (const Tick& t : ticks) n += t.major ? 0 : 1;
  return n;
}

// Each value is mapped to the page and the result is mapped back, so to_page and from_page are
// held to being inverses, also beyond the range.
TEST(AxisMap, PointsLandWhereTheyShould) {
  // x: frame 100..500, no pad; y: frame bottom 400, top 100, pad 10.
  const AxisMap log_x{Scale::kLog10, {1, 1e4}, 100, 500, 0};
  // The pad shortens the usable stretch to 105..495. The value 100 is halfway through four
  // decades, so it still lands at 105 + 390 / 2 = 300.
  const AxisMap padded_log_x{Scale::kLog10, {1, 1e4}, 100, 500, 5};
  // The page runs backwards here, so the pad has to move both ends inwards, to 390 and 110. The
  // value -0.25 lies half a range below lo and lands at 390 + 140 = 530.
  const AxisMap linear_y{Scale::kLinear, {0, 0.5}, 400, 100, 10};
  const AxisMap log_y{Scale::kLog10, {1e-3, 1e1}, 400, 100, 0};
  struct Case {
    int line;
    const AxisMap* map;
    double value;
    std::optional<double> page;
  };
  const Case kCases[] = {
      {__LINE__, &log_x, 1, 100},
      {__LINE__, &log_x, 10, 200},
      {__LINE__, &log_x, 100, 300},
      {__LINE__, &log_x, 1e4, 500},
      {__LINE__, &log_x, std::sqrt(10.0), 150},  // half a decade
      {__LINE__, &log_x, 1e5, 600},              // beyond the range
      {__LINE__, &log_x, 0, std::nullopt},
      {__LINE__, &log_x, -3, std::nullopt},
      {__LINE__, &log_x, kNaN, std::nullopt},
      {__LINE__, &log_x, kInf, std::nullopt},
      {__LINE__, &padded_log_x, 1, 105},
      {__LINE__, &padded_log_x, 100, 300},
      {__LINE__, &padded_log_x, 1e4, 495},
      {__LINE__, &linear_y, 0, 390},
      {__LINE__, &linear_y, 0.25, 250},
      {__LINE__, &linear_y, 0.5, 110},
      {__LINE__, &linear_y, -0.25, 530},
      {__LINE__, &linear_y, kNaN, std::nullopt},
      {__LINE__, &linear_y, -kInf, std::nullopt},
      {__LINE__, &log_y, 1e-3, 400},
      {__LINE__, &log_y, 1e-1, 250},
      {__LINE__, &log_y, 10, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::optional<double> page = c.map->to_page(c.value);
    // Presence is compared first, so both optionals hold a value once the branch below is entered.
    // A mismatch ends the whole test, and the later rows are not run.
    ASSERT_EQ(page.has_value(), c.page.has_value());
    if (page) {
      EXPECT_NEAR(*page, *c.page, 1e-9);
      // The tolerance scales with the value, so for 0 it is zero and from_page has to return
      // exactly 0.
      EXPECT_NEAR(c.map->from_page(*page), c.value, 1e-12 * std::fabs(c.value));
    }
  }
}

// The same values give different minima: -2 counts on a linear axis, while a log axis passes over
// it and 0 and starts at 0.5. Infinities are skipped on both.
TEST(DataExtent, SkipsWhatCannotBePlaced) {
  const std::vector<double> values{kNaN, 0, -2, 5, kInf, 0.5, -kInf, 40};
  EXPECT_EQ(data_extent(values, Scale::kLog10), (Range{0.5, 40}));
  EXPECT_EQ(data_extent(values, Scale::kLinear), (Range{-2, 40}));
  const std::vector<double> none{kNaN, 0, -1};
  EXPECT_EQ(data_extent(none, Scale::kLog10), std::nullopt);
  EXPECT_EQ(data_extent({}, Scale::kLinear), std::nullopt);
}

RangeRule fixed(std::optional<double> min, std::optional<double> max) {
  RangeRule rule;
  rule.min = min;
  rule.max = max;
  return rule;
}

RangeRule symmetric() {
  RangeRule rule;
  rule.symmetric = true;
  return rule;
}

RangeRule with_zero() {
  RangeRule rule;
  rule.include_zero = true;
  return rule;
}

// The linear rows follow from the step. Data 0.05..0.45 span 0.4, a fifth of that is 0.08, the
// step becomes 0.1 and the range 0..0.5. With zero included, 2..7 becomes 0..7, the step 2 and the
// range 0..8.
TEST(AxisRange, WidensDataToDecadesOrNiceSteps) {
  struct Case {
    int line;
    Scale scale;
    std::optional<Range> data;
    RangeRule rule;
    Range want;
  };
  const Case kCases[] = {
      // Log: whole decades around the data, exact decades kept.
      {__LINE__, Scale::kLog10, Range{2, 5}, {}, {1, 10}},
      {__LINE__, Scale::kLog10, Range{1, 1e4}, {}, {1, 1e4}},
      {__LINE__, Scale::kLog10, Range{0.05, 15000}, {}, {0.01, 1e5}},
      {__LINE__, Scale::kLog10, Range{1e-3, 1e-3 * 1.0001}, {}, {1e-3, 1e-2}},
      // A single value: its decade, or one decade either side of an exact
      // decade value.
      {__LINE__, Scale::kLog10, Range{3, 3}, {}, {1, 10}},
      {__LINE__, Scale::kLog10, Range{100, 100}, {}, {10, 1000}},
      {__LINE__, Scale::kLog10, std::nullopt, {}, {1, 10}},
      // Linear: multiples of the step for about five ticks.
      {__LINE__, Scale::kLinear, Range{0.05, 0.45}, {}, {0, 0.5}},
      {__LINE__, Scale::kLinear, Range{0.3, 0.3}, {}, {0.26, 0.34}},
      {__LINE__, Scale::kLinear, Range{0, 0}, {}, {-1, 1}},
      {__LINE__,
       Scale::kLinear,
       Range{-0.011, 0.012},
       symmetric(),
       {-0.015, 0.015}},
      {__LINE__, Scale::kLinear, Range{2, 7}, with_zero(), {0, 8}},
      {__LINE__, Scale::kLinear, std::nullopt, {}, {0, 1}},
      // Fixed ends win; one beyond the data keeps a decade or a span.
      {__LINE__, Scale::kLinear, Range{0.1, 0.4}, fixed(0, 0.6), {0, 0.6}},
      {__LINE__,
       Scale::kLog10,
       Range{1, 100},
       fixed(1e3, std::nullopt),
       {1e3, 1e4}},
      {__LINE__, Scale::kLinear, Range{1, 2}, fixed(std::nullopt, 0), {-1, 0}},
      // Crossed or unplaceable fixed ends are ignored.
      {__LINE__, Scale::kLog10, Range{2, 50}, fixed(5, 1), {1, 100}},
      {__LINE__, Scale::kLog10, Range{2, 50}, fixed(-1, kNaN), {1, 100}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const Range r = axis_range(c.data, c.scale, c.rule);
    // An expected end of 0 leaves no tolerance, so it has to be met exactly.
    EXPECT_NEAR(r.lo, c.want.lo, 1e-12 * std::fabs(c.want.lo));
    EXPECT_NEAR(r.hi, c.want.hi, 1e-12 * std::fabs(c.want.hi));
  }
}

// These ranges sit at the limits of double: the span of -1e308..1e308 overflows, the decade above
// 1.7e308 is infinite, and the decade below 5e-324 rounds to 0. Running the negative range on a
// log scale also checks that lo still comes out positive.
TEST(AxisRange, ExtremeDataStillGiveAFiniteRange) {
  const std::optional<Range> kCases[] = {
      Range{-1e308, 1e308}, Range{1e-320, 1e-300}, Range{1e300, 1.7e308},
      Range{5e-324, 5e-324}, Range{1e300, 1e300}};
  for (const Scale scale : {Scale::kLinear, Scale::kLog10}) {
    for (const std::optional<Range>& data : kCases) {
      const Range r = axis_range(data, scale);
      EXPECT_TRUE(std::isfinite(r.lo) && std::isfinite(r.hi));
      EXPECT_LT(r.lo, r.hi);
      if (scale == Scale::kLog10) {
        EXPECT_GT(r.lo, 0);
      }
    }
  }
}

// Counts follow from eight multiples, 2 to 9, per decade: 1..1e4 has 4 x 8 = 32 minor ticks.
// Labelled multiples count as major, so 1..10 has 6 minor and 4 major ticks. For 1e-2..1e16 with 6
// labels, a step of 2 would label ten decades, so the step is 3 and six remain.
TEST(LogTicks, ChoiceForARange) {
  struct Case {
    int line;
    Range range;
    int max_labels;
    Labels labels;
    int minors;
    int majors;
  };
  const Case kCases[] = {
      {__LINE__,
       {1, 1e4},
       10,
       {"10^{0}", "10^{1}", "10^{2}", "10^{3}", "10^{4}"},
       32,
       5},
      {__LINE__, {1e-3, 1e-1}, 10, {"10^{−3}", "10^{−2}", "10^{−1}"}, 16, 3},
      // One decade alone: 2 and 5 labelled as well, as plain numbers.
      {__LINE__, {1, 10}, 10, {"1", "2", "5", "10"}, 6, 4},
      {__LINE__, {0.001, 0.01}, 4, {"0.001", "0.002", "0.005", "0.010"}, 6, 4},
      {__LINE__,
       {1e5, 1e6},
       10,
       {"10^{5}", "2×10^{5}", "5×10^{5}", "10^{6}"},
       6,
       4},
      {__LINE__, {10, 100}, 3, {"10^{1}", "10^{2}"}, 8, 2},
      // Too many labels: every second, third, fifth ... decade.
      {__LINE__, {1, 1e4}, 3, {"10^{0}", "10^{2}", "10^{4}"}, 32, 5},
      {__LINE__,
       {1e-2, 1e16},
       6,
       {"10^{0}", "10^{3}", "10^{6}", "10^{9}", "10^{12}", "10^{15}"},
       0,
       19},
      // Beyond 30 decades only the labelled decades keep a tick.
      {__LINE__,
       {1e-50, 1e50},
       5,
       {"10^{−40}", "10^{−20}", "10^{0}", "10^{20}", "10^{40}"},
       0,
       5},
      // A fraction of a decade: the multiples carry the labels.
      {__LINE__, {2, 8}, 10, {"2", "5"}, 5, 2},
      {__LINE__, {3, 8}, 10, {"3", "5", "7"}, 3, 3},
      {__LINE__, {0.02, 0.08}, 10, {"0.02", "0.05"}, 5, 2},
      {__LINE__, {2e7, 8e7}, 10, {"2×10^{7}", "5×10^{7}"}, 5, 2},
      {__LINE__, {3.1, 3.9}, 10, {"3.5"}, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::vector<Tick> ticks = log_ticks(c.range, c.max_labels);
    EXPECT_EQ(labels_of(ticks), c.labels);
    EXPECT_EQ(minors_of(ticks), c.minors);
    EXPECT_EQ(static_cast<int>(ticks.size()) - minors_of(ticks), c.majors);
    // Strict increase also rules out a tick that appears twice.
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_LT(ticks[i - 1].value, ticks[i].value);
    }
    for (const Tick& t : ticks) {
      // The small relative slack accepts a tick that rounding puts just past an end of the range.
      EXPECT_GE(t.value, c.range.lo * (1 - 1e-9));
      EXPECT_LE(t.value, c.range.hi * (1 + 1e-9));
    }
  }
}

// Compares without tolerance, so a decade that is off by the last bit fails. Rounding the
// logarithm recovers the exponent even when log10 is slightly inexact.
TEST(LogTicks, DecadesAreExactPowersOfTen) {
  const std::vector<Tick> ticks = log_ticks({1e-5, 1e5}, 20);
  for (const Tick& t : ticks) {
    if (!t.major) continue;
    SCOPED_TRACE(t.label);
    const int e = static_cast<int>(std::lround(std::log10(t.value)));
    EXPECT_EQ(t.value, std::pow(10.0, e));
  }
}

// Ticks are the multiples of the step inside the range, so the ends need not carry one:
// -0.015..0.015 has step 0.01 and ticks at -0.01, 0 and 0.01. An empty or infinite range gives no
// ticks.
TEST(LinearTicks, ChoiceForARange) {
  struct Case {
    int line;
    Range range;
    int target;
    Labels labels;
  };
  const Case kCases[] = {
      {__LINE__, {0, 0.5}, 5, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}},
      {__LINE__, {-0.015, 0.015}, 5, {"−0.01", "0.00", "0.01"}},
      {__LINE__, {-10, 10}, 4, {"−10", "−5", "0", "5", "10"}},
      {__LINE__, {0.26, 0.34}, 4, {"0.26", "0.28", "0.30", "0.32", "0.34"}},
      {__LINE__, {1990, 2010}, 2, {"1990", "2000", "2010"}},
      {__LINE__,
       {0, 2e6},
       4,
       {"0", "5×10^{5}", "10^{6}", "1.5×10^{6}", "2×10^{6}"}},
      {__LINE__, {0, 3e-5}, 3, {"0", "10^{−5}", "2×10^{−5}", "3×10^{−5}"}},
      {__LINE__, {-3e6, -1e6}, 2, {"−3×10^{6}", "−2×10^{6}", "−10^{6}"}},
      {__LINE__, {0.3, 0.3}, 5, {}},
      {__LINE__, {0, kInf}, 5, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(labels_of(linear_ticks(c.range, c.target)), c.labels);
  }
}

TEST(LinearTicks, ValuesAreTheDecimalsTheyShow) {
  // 3 x 0.1 must be the double 0.3, or a tick at 0.3 misses its gridline.
  const std::vector<Tick> ticks = linear_ticks({0, 1}, 10);
  // Stops the test on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(ticks.size(), 11u);
  EXPECT_EQ(ticks[3].value, 0.3);
  EXPECT_EQ(ticks[7].value, 0.7);
}

// The value -0.001 with two decimals rounds to zero, so the sign has to be judged on the rounded
// number and not on the input.
TEST(FormatTickNumber, NeverShowsNegativeZeroOrNaN) {
  EXPECT_EQ(format_tick_number(-0.0, 0), "0");
  EXPECT_EQ(format_tick_number(-0.001, 2), "0.00");
  EXPECT_EQ(format_tick_number(-0.25, 2), "−0.25");
  EXPECT_EQ(format_tick_number(kNaN, 2), "");
  EXPECT_EQ(format_tick_number(kInf, 0), "");
}

// An exact fit is kept, 20 / 4 = 5, and 7 moves up into the next power of ten. A span of zero or
// NaN gives 1, so the step stays positive and finite.
TEST(NiceStep, OneTwoOrFiveTimesAPowerOfTen) {
  EXPECT_EQ(nice_step(0.4, 5), 0.1);
  EXPECT_EQ(nice_step(1, 5), 0.2);
  EXPECT_EQ(nice_step(20, 4), 5);
  EXPECT_EQ(nice_step(7, 1), 10);
  EXPECT_EQ(nice_step(0, 5), 1);
  EXPECT_EQ(nice_step(kNaN, 5), 1);
}

}  // namespace
}  // namespace plot
