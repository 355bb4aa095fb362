/*
 * Checks coefficient values against a table of bounds and yields the reason text of the first
 * value outside.
 */
#include "models/coefficient_bounds.h"

#include <cassert>

namespace models {

namespace {

// Written so that NaN fails both ends.
bool admitted(const CoefficientBounds& s, double v) {
  const bool above =
      s.lower_open || s.lower == -kUnbounded ? v > s.lower : v >= s.lower;
  const bool below =
      s.upper_open || s.upper == kUnbounded ? v < s.upper : v <= s.upper;
  return above && below;
}

}  // namespace

std::optional<std::string_view> range_error(
    std::span<const CoefficientBounds> bounds, std::span<const double> values) {
  // Values and bounds are paired by index alone, so the caller must pass both in the same order.
  assert(bounds.size() == values.size());
  for (size_t i = 0; i < bounds.size(); ++i) {
    if (!admitted(bounds[i], values[i])) return bounds[i].reason;
  }
  return std::nullopt;
}

}  // namespace models
