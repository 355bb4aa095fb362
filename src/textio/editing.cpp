#include "textio/editing.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>

#include "textio/reading.h"

namespace textio {
namespace {

constexpr int kSignificant = 16;

std::string stars(int width) {
  return std::string(static_cast<std::size_t>(width), '*');
}

std::string right_justify(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return stars(width);
  return std::string(w - text.size(), ' ') + text;
}

// A finite value as its correctly rounded 16 significant digits:
// value = 0.d1d2...d16 * 10^point.
struct Decimal {
  bool negative = false;
  char digits[kSignificant] = {};
  int point = 0;
};

Decimal to_decimal(double value) {
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value,
                    std::chars_format::scientific, kSignificant - 1);
  const char* p = buffer;
  Decimal out;
  if (*p == '-') {
    out.negative = true;
    ++p;
  }
  int n = 0;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') out.digits[n++] = *p;
  }
  ++p;  // 'e'
  int exponent = 0;
  std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
  out.point = exponent + 1;
  return out;
}

// Adds one to the last digit of a digit string, carrying; may grow it.
void raise_last(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The first `keep` digits of the value, rounded half up on the first dropped
// digit. keep may be zero or negative (all digits dropped).
std::string rounded_digits(const Decimal& x, long keep) {
  std::string digits;
  if (keep <= 0) {
    digits = (keep == 0 && x.digits[0] >= '5') ? "1" : "0";
    return digits;
  }
  for (long i = 0; i < keep; ++i) {
    digits.push_back(i < kSignificant ? x.digits[i] : '0');
  }
  if (keep < kSignificant && x.digits[keep] >= '5') raise_last(digits);
  return digits;
}

bool all_zero(const std::string& digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

std::string without_blanks(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

}  // namespace

std::string edit_integer(std::int32_t value, int width) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return right_justify(std::string(buffer, result.ptr), width);
}

std::string edit_fixed(double value, int width, int digits) {
  if (!std::isfinite(value)) return stars(width);
  const Decimal x = to_decimal(value);
  if (x.point > width) return stars(width);  // the integer part cannot fit
  std::string kept = rounded_digits(x, static_cast<long>(x.point) + digits);
  const auto d = static_cast<std::size_t>(digits);
  if (kept.size() < d) kept.insert(0, d - kept.size(), '0');
  std::string whole = kept.substr(0, kept.size() - d);
  whole.erase(0, whole.find_first_not_of('0'));
  // No zero before the point, but Fw.0 of a value rounding to zero is "0.".
  if (whole.empty() && digits == 0) whole = "0";
  std::string text;
  if (x.negative && !all_zero(kept)) text.push_back('-');
  text += whole;
  text.push_back('.');
  text.append(kept, kept.size() - d, d);
  return right_justify(text, width);
}

std::string edit_exponent(double value, int width, int digits) {
  if (!std::isfinite(value)) return stars(width);
  std::string kept(static_cast<std::size_t>(digits), '0');
  int exponent = 0;
  bool negative = false;
  if (value != 0.0) {
    const Decimal x = to_decimal(value);
    negative = x.negative;
    exponent = x.point;
    kept = rounded_digits(x, digits);
    if (digits == 0 && kept == "0") kept.clear();
    if (kept.size() > static_cast<std::size_t>(digits)) {  // carried to 1.0
      kept.resize(static_cast<std::size_t>(digits));
      ++exponent;
    }
  }
  std::string text;
  if (negative && !all_zero(kept)) text.push_back('-');
  text.push_back('.');
  text += kept;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  // Beyond two exponent digits the letter gives way to the third digit.
  if (magnitude <= 99) text.push_back('E');
  text.push_back(exponent < 0 ? '-' : '+');
  if (magnitude > 99) text.push_back(static_cast<char>('0' + magnitude / 100));
  text.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  text.push_back(static_cast<char>('0' + magnitude % 10));
  return right_justify(text, width);
}

std::string edit_text(std::string_view text, int width) {
  if (width <= 0) return std::string(text);
  const auto w = static_cast<std::size_t>(width);
  if (w <= text.size()) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

int parse_integer(std::string_view field, std::int32_t& value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    value = 0;
    return kStatusOk;
  }
  std::size_t p = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') p = 1;
  if (p == text.size()) return kStatusBadInteger;
  for (std::size_t i = p; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return kStatusBadInteger;
  }
  // Accumulate towards the negative side: -2147483648 is the one value whose
  // magnitude does not fit.
  std::int64_t n = 0;
  for (std::size_t i = p; i < text.size(); ++i) {
    n = n * 10 - (text[i] - '0');
    if (n < -(std::int64_t{1} << 31)) return kStatusOutOfRange;
  }
  if (!negative) {
    n = -n;
    if (n > std::int64_t{0x7fffffff}) return kStatusOutOfRange;
  }
  value = static_cast<std::int32_t>(n);
  return kStatusOk;
}

int parse_real(std::string_view field, int digits, double& value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    value = 0.0;
    return kStatusOk;
  }
  std::size_t p = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') p = 1;
  std::string mantissa;
  long long after_point = 0;
  bool point = false;
  bool any_digit = false;
  for (; p < text.size(); ++p) {
    const char c = text[p];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      // Leading zeros carry no value; dropping them keeps the string short.
      if (!(mantissa.empty() && c == '0')) mantissa.push_back(c);
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return kStatusBadReal;
  long long exponent = 0;
  if (p < text.size()) {
    const char e = text[p];
    if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return kStatusBadReal;
    ++p;
    bool exponent_negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
      exponent_negative = text[p] == '-';
      ++p;
    }
    if (p == text.size()) return kStatusBadReal;
    for (; p < text.size(); ++p) {
      if (text[p] < '0' || text[p] > '9') return kStatusBadReal;
      // Saturate: any exponent this large is out of range anyway.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[p] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (mantissa.empty()) {
    value = negative ? -0.0 : 0.0;
    return kStatusOk;
  }
  long long scale = point ? after_point : (digits > 0 ? digits : 0);
  // Trailing zeros of the digits only move the exponent.
  const std::size_t last = mantissa.find_last_not_of('0');
  scale -= static_cast<long long>(mantissa.size() - 1 - last);
  mantissa.resize(last + 1);
  const long long power = exponent - scale;
  // The value lies in [10^(order-1), 10^order).
  const long long order = static_cast<long long>(mantissa.size()) + power;
  if (order > 310) return kStatusOutOfRange;
  if (order < -330) {
    value = negative ? -0.0 : 0.0;
    return kStatusOk;
  }
  std::string number = negative ? "-" : "";
  number += mantissa;
  number += 'e';
  number += std::to_string(power);
  double result = 0.0;
  const auto [ptr, ec] =
      std::from_chars(number.data(), number.data() + number.size(), result);
  if (ec == std::errc::result_out_of_range) {
    if (order > 0) return kStatusOutOfRange;
    result = negative ? -0.0 : 0.0;  // below the smallest double
  } else if (ec != std::errc() || ptr != number.data() + number.size()) {
    return kStatusBadReal;
  }
  if (!std::isfinite(result)) return kStatusOutOfRange;
  value = result;
  return kStatusOk;
}

}  // namespace textio
