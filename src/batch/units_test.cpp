/*
 * Checks unit parsing and conversion together, through the public functions. Two tables cover the
 * names that must be accepted, with a value and its expected conversion, and those that must be
 * refused. The remaining tests cover the comparison of spellings and values too large for a
 * double.
 */
#include "batch/units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace batch {
namespace {

// Mixed spellings such as "PF" and "KPA" check that case is ignored, and the "_per_" rows check
// the form used in column names.
TEST(Units, TurnsEachUnitIntoTheBaseUnit) {
  struct Case {
    int line;
    Quantity quantity;
    const char* text;
    double value;
    double want;  // in cm, fraction, cm/d, cm2/d
  };
  // One cm of water is 98.0665 Pa.
  const Case kCases[] = {
      {__LINE__, Quantity::kHead, "cm", 15.0, 15.0},
      {__LINE__, Quantity::kHead, "mm", 15.0, 1.5},
      {__LINE__, Quantity::kHead, "m", 1.5, 150.0},
      {__LINE__, Quantity::kHead, "hPa", 98.0665, 100.0},
      {__LINE__, Quantity::kHead, "kPa", 9.80665, 100.0},
      {__LINE__, Quantity::kHead, "MPa", 1.5, 1.5e6 / 98.0665},
      {__LINE__, Quantity::kHead, "bar", 1.0, 1e5 / 98.0665},
      {__LINE__, Quantity::kHead, "pF", 2.0, 100.0},
      {__LINE__, Quantity::kHead, "PF", 4.2, std::pow(10.0, 4.2)},
      {__LINE__, Quantity::kHead, "KPA", 9.80665, 100.0},
      {__LINE__, Quantity::kWaterContent, "fraction", 0.35, 0.35},
      {__LINE__, Quantity::kWaterContent, "percent", 35.0, 0.35},
      {__LINE__, Quantity::kConductivity, "cm/d", 2.5, 2.5},
      {__LINE__, Quantity::kConductivity, "cm/h", 2.5, 60.0},
      {__LINE__, Quantity::kConductivity, "cm/s", 1e-4, 8.64},
      {__LINE__, Quantity::kConductivity, "mm/h", 10.0, 24.0},
      {__LINE__, Quantity::kConductivity, "m/d", 0.5, 50.0},
      {__LINE__, Quantity::kConductivity, "m/s", 1e-6, 8.64},
      {__LINE__, Quantity::kConductivity, "cm_per_day", 3.0, 3.0},
      {__LINE__, Quantity::kConductivity, "cm_per_hour", 1.0, 24.0},
      {__LINE__, Quantity::kDiffusivity, "cm2/d", 7.0, 7.0},
      {__LINE__, Quantity::kDiffusivity, "cm2/s", 1.0, 86400.0},
      {__LINE__, Quantity::kDiffusivity, "m2/s", 1e-8, 8.64},
      {__LINE__, Quantity::kDiffusivity, "cm2_per_day", 7.0, 7.0},
  };
  for (const Case& c : kCases) {
    // Each row stores its own source line, so a failure points to the row and not just to this
    // loop.
    SCOPED_TRACE(c.line);
    const std::optional<Unit> unit = parse_unit(c.quantity, c.text);
    // ASSERT ends the test here, before an empty optional could be dereferenced below.
    ASSERT_TRUE(unit.has_value()) << c.text;
    const std::optional<double> got = unit->to_base(c.value);
    ASSERT_TRUE(got.has_value());
    // The tolerance is relative, so tiny and huge results are held to the same precision. A row
    // expecting 0 would have to match exactly.
    EXPECT_NEAR(*got, c.want, 1e-12 * std::abs(c.want));
  }
}

TEST(Units, RefusesWhatIsNoUnitOfTheQuantity) {
  struct Case {
    int line;
    Quantity quantity;
    const char* text;
  };
  // Several rows are valid units of another quantity, so the quantity must take part in the
  // decision. "sat" has no separator at all, and "2/d" has no length once its 2 is removed.
  const Case kCases[] = {
      {__LINE__, Quantity::kHead, ""},
      {__LINE__, Quantity::kHead, "inch"},
      {__LINE__, Quantity::kHead, "cm/d"},
      {__LINE__, Quantity::kWaterContent, "cm"},
      {__LINE__, Quantity::kConductivity, "cm"},
      {__LINE__, Quantity::kConductivity, "cm2/d"},  // a diffusivity
      {__LINE__, Quantity::kConductivity, "cm/week"},
      {__LINE__, Quantity::kConductivity, "sat"},
      {__LINE__, Quantity::kDiffusivity, "cm/d"},  // a conductivity
      {__LINE__, Quantity::kDiffusivity, "2/d"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_FALSE(parse_unit(c.quantity, c.text).has_value()) << c.text;
  }
}

TEST(Units, OneUnitSpelledTwoWaysIsTheSameUnit) {
  // Both spellings reduce to the canonical "cm/d", although their names as written differ.
  EXPECT_TRUE(same(*parse_unit(Quantity::kConductivity, "cm_per_day"),
                   *parse_unit(Quantity::kConductivity, "cm/d")));
  // The quantity is equal here, so the canonical spelling alone must tell the two apart.
  EXPECT_FALSE(same(*parse_unit(Quantity::kConductivity, "cm/h"),
                    *parse_unit(Quantity::kConductivity, "cm/d")));
}

TEST(Units, AValueThatDoesNotFitIsRefused) {
  // 10^400 is beyond the largest double, about 1.8e308.
  EXPECT_FALSE(parse_unit(Quantity::kHead, "pF")->to_base(400.0).has_value());
  // The input itself is finite; multiplying it by roughly 10197 cm per MPa is what overflows, so
  // this covers the factor path as the line above covers the pF path.
  EXPECT_FALSE(
      parse_unit(Quantity::kHead, "MPa")->to_base(1e308).has_value());
}

}  // namespace
}  // namespace batch
