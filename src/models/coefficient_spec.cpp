/*
 * Finds the first coefficient value that its spec does not admit and hands back that spec's
 * reason.
 */
#include "models/coefficient_spec.h"

#include <cassert>

namespace models {

namespace {

// Written so that NaN fails both ends.
bool admitted(const CoefficientSpec& s, double v) {
  const bool above =
      s.lower_open || s.lower == -kUnbounded ? v > s.lower : v >= s.lower;
  const bool below =
      s.upper_open || s.upper == kUnbounded ? v < s.upper : v <= s.upper;
  return above && below;
}

}  // namespace

std::optional<std::string_view> range_error(
    std::span<const CoefficientSpec> specs, std::span<const double> values) {
  // The loop runs over specs and reads values at the same index, so equal lengths are a
  // precondition.
  assert(specs.size() == values.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    if (!admitted(specs[i], values[i])) return specs[i].reason;
  }
  return std::nullopt;
}

}  // namespace models
