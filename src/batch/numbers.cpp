/*
 * Formats doubles with std::to_chars, which ignores the locale, so the decimal sign is a point
 * everywhere.
 */
#include "batch/numbers.h"

#include <charconv>
#include <cmath>

namespace batch {

std::string shortest(double value) {
  if (!std::isfinite(value)) return {};
  // Enough for the longest shortest form: -2.2250738585072014e-308 has 24 characters. No
  // terminating null is written, hence the end pointer.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string shortest(const std::optional<double>& value) {
  return value ? shortest(*value) : std::string();
}

std::string rounded(const std::optional<double>& value, int digits) {
  if (!value || !std::isfinite(*value)) return "-";
  char buffer[48];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value,
                                    std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

}  // namespace batch
