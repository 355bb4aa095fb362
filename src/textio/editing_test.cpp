/*
 * Compares the field editing and reading with slower digit-string versions kept in the nested
 * namespace reference. One sweep of doubles feeds both output tests: the first builds the expected
 * E24.16 text straight from std::to_chars, the second compares whole fields, blanks and stars
 * included, over a set of formats. The reading test runs fixed and random texts through both
 * readers, comparing the status first and the bits of the value only after a successful read. The
 * random engines have fixed seeds, so the same build meets the same values on each run.
 */
#include "textio/editing.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "textio/reading.h"

namespace textio {
namespace {

// The editing as first written: the 16 digits from std::to_chars, rounded as
// a digit string. Slow and plain; the fast editing must agree with it on
// every value.
namespace reference {

// Must equal the constant of the same name in editing.cpp, which is local to that file: with
// another count the two sides would round from different digits.
constexpr int kSignificant = 16;

std::string stars(int width) {
  return std::string(static_cast<std::size_t>(width), '*');
}

// The size test has to come before the subtraction: w - text.size() is unsigned and would wrap for
// a text that is too long. A text of exactly `width` characters gets no blanks.
std::string right_justify(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return stars(width);
  return std::string(w - text.size(), ' ') + text;
}

// Stands for 0.d1d2...d16 * 10^point, with the digits as characters so that rounding can work on
// them one by one. There is no terminating null.
struct Decimal {
  bool negative = false;
  char digits[kSignificant] = {};
  int point = 0;
};

// Needs a finite value, which both callers check first. 2.675 prints as 2.675000000000000e+00 and
// becomes the digits 2675000000000000 with point 1. The longest text is 23 characters: sign, 16
// digits, point, 'e', exponent sign and three exponent digits.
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
  ++p;
  int exponent = 0;
  // std::from_chars takes a minus sign but no plus, so the plus is stepped over.
  std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
  // Scientific form has one digit before its point, this form none, hence the one added.
  out.point = exponent + 1;
  return out;
}

// Adds one to the last digit and carries to the left: "199" becomes "200". Only a string of nines
// grows, "999" to "1000", and edit_exponent recognises a carry by that extra character.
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

// Keeps the first `keep` digits, rounded half up, with zeros after the 16th. With keep 0 the first
// digit alone decides between "1" and "0"; a negative keep gives "0". The result is never empty.
// For 2.675 as Fw.2, keep is 1 + 2 = 3: 267 is followed by a 5 and becomes 268.
std::string rounded_digits(const Decimal& x, long keep) {
  if (keep <= 0) return (keep == 0 && x.digits[0] >= '5') ? "1" : "0";
  std::string digits;
  for (long i = 0; i < keep; ++i) {
    digits.push_back(i < kSignificant ? x.digits[i] : '0');
  }
  if (keep < kSignificant && x.digits[keep] >= '5') raise_last(digits);
  return digits;
}

bool all_zero(const std::string& digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

// Treats the kept digits as the value times 10^d and puts the point d places from the right. For
// 0.065 as F5.2 the point is -1, so one digit is kept: 6 followed by 5 gives "7", padded to "07",
// and the field is "  .07".
std::string edit_fixed(double value, int width, int digits) {
  if (!std::isfinite(value)) return stars(width);
  const Decimal x = to_decimal(value);
  // The digits before the point alone would overflow the field. right_justify would give the same
  // stars, but only after the long string had been built.
  if (x.point > width) return stars(width);
  std::string kept = rounded_digits(x, static_cast<long>(x.point) + digits);
  const auto d = static_cast<std::size_t>(digits);
  // At least d characters are needed, or kept.size() - d would wrap in the split below.
  if (kept.size() < d) kept.insert(0, d - kept.size(), '0');
  std::string whole = kept.substr(0, kept.size() - d);
  // If the integer part is all zeros the search returns npos and the erase empties it, which is
  // how .07 loses its leading zero.
  whole.erase(0, whole.find_first_not_of('0'));
  if (whole.empty() && digits == 0) whole = "0";
  std::string text;
  // The sign depends on the rounded digits, not on the value: -0.001 as F5.2 is "  .00".
  if (x.negative && !all_zero(kept)) text.push_back('-');
  text += whole;
  text.push_back('.');
  text.append(kept, kept.size() - d, d);
  return right_justify(text, width);
}

std::string edit_exponent(double value, int width, int digits) {
  if (!std::isfinite(value)) return stars(width);
  // These zeros and the exponent 0 are what a zero value prints, since it skips the block below.
  std::string kept(static_cast<std::size_t>(digits), '0');
  int exponent = 0;
  bool negative = false;
  if (value != 0.0) {
    const Decimal x = to_decimal(value);
    negative = x.negative;
    exponent = x.point;
    kept = rounded_digits(x, digits);
    // With d = 0 the "0" from rounded_digits is a placeholder, not a carry, and would wrongly
    // raise the exponent below. A "1" is a true carry: 0.5 as Ew.0 becomes ".E+01".
    if (digits == 0 && kept == "0") kept.clear();
    // A carry made the string one longer. 99.999 as Ew.4 rounds to "10000" with point 2, is cut to
    // "1000" and gives .1000E+03.
    if (kept.size() > static_cast<std::size_t>(digits)) {
      kept.resize(static_cast<std::size_t>(digits));
      ++exponent;
    }
  }
  std::string text;
  if (negative && !all_zero(kept)) text.push_back('-');
  text.push_back('.');
  text += kept;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  // Both forms of the exponent take four characters, so the text length does not depend on it:
  // 9.99996e99 as Ew.4 is .1000+101.
  if (magnitude <= 99) text.push_back('E');
  text.push_back(exponent < 0 ? '-' : '+');
  if (magnitude > 99) text.push_back(static_cast<char>('0' + magnitude / 100));
  text.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  text.push_back(static_cast<char>('0' + magnitude % 10));
  return right_justify(text, width);
}

// The reading as first written: significant digits and power of ten as one
// string through std::from_chars.
int parse_real(std::string_view field, int digits, double& value) {
  std::string text;
  for (char c : field) {
    if (c != ' ') text.push_back(c);
  }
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
      // `mantissa` skips leading zeros but after_point still counts those behind the point: "0.05"
      // gives "5" with two places, hence 5e-2.
      if (!(mantissa.empty() && c == '0')) mantissa.push_back(c);
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      // A second point ends the loop instead and is then refused as an exponent letter, so "1.2.3"
      // is a bad real.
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
      // Growth stops once 10^9 is reached, so the sum cannot overflow, while the loop goes on
      // checking that the rest are digits.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[p] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  // Handled before the trailing zeros are cut, since that search needs a nonzero digit. The
  // exponent no longer matters and the sign survives as -0.0.
  if (mantissa.empty()) {
    value = negative ? -0.0 : 0.0;
    return kStatusOk;
  }
  // A written point overrides the implied decimals: with digits 3, "123" is 0.123 but "123." is
  // 123.
  long long scale = point ? after_point : (digits > 0 ? digits : 0);
  const std::size_t last = mantissa.find_last_not_of('0');
  // "1500" unscaled becomes "15" with scale -2, so power is 2 and order 4.
  scale -= static_cast<long long>(mantissa.size() - 1 - last);
  mantissa.resize(last + 1);
  const long long power = exponent - scale;
  const long long order = static_cast<long long>(mantissa.size()) + power;
  // Both cuts lie a little outside the range of double, so values near its ends are still decided
  // by std::from_chars.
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
  // The same error code reports overflow and underflow; the sign of `order` tells them apart.
  if (ec == std::errc::result_out_of_range) {
    if (order > 0) return kStatusOutOfRange;
    result = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != number.data() + number.size()) {
    return kStatusBadReal;
  }
  if (!std::isfinite(result)) return kStatusOutOfRange;
  value = result;
  return kStatusOk;
}

}  // namespace reference

// Values where the roundings differ if anything is off by one: the report's
// ranges, ties of the decimal rounding (n + 1/2) / 10^d, which binary holds
// only approximately, exact binary ties of the 17th digit, powers of ten and
// their neighbours, the edges of every range the editing treats apart, and
// random bit patterns (subnormals included).
std::vector<double> sweep_values() {
  std::vector<double> v = {0.0,
                           -0.0,
                           2.675,
                           0.065,
                           99.999,
                           0.99996,
                           9.99996e99,
                           5e-324,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           1234567890123456.5,
                           1234567890123457.5,
                           4503599627370495.5,
                           9007199254740991.0,
                           9999999999999999.0,
                           9999999999999998.0,
                           1e16,
                           1e-17,
                           0.1,
                           0.3,
                           1.0 / 3.0,
                           123456789012345678.0};
  for (int k = -30; k <= 30; ++k) {
    const double p = std::pow(10.0, k);
    v.push_back(p);
    v.push_back(std::nextafter(p, 0.0));
    v.push_back(std::nextafter(p, 1e300));
    for (double f : {0.5, 0.95, 0.9995, 0.99995, 0.9999995, 9.5, 0.45}) {
      v.push_back(f * p);
    }
  }
  // For example n = 2 and d = 2 give 0.025, halfway between .02 and .03, together with the doubles
  // just below and above it.
  for (int d = 0; d <= 8; ++d) {
    const double scale = std::pow(10.0, d);
    for (int n = 0; n < 2000; ++n) {
      const double tie = (n + 0.5) / scale;
      v.push_back(tie);
      v.push_back(std::nextafter(tie, 0.0));
      v.push_back(std::nextafter(tie, 1e300));
    }
  }
  std::mt19937_64 random(20240613);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-25, 25);
  for (int i = 0; i < 40000; ++i) {
    v.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
  }
  for (int i = 0; i < 20000; ++i) {
    const double bits = std::bit_cast<double>(random());
    // Infinities and NaNs are left out because the E24.16 test parses an exponent from the
    // std::to_chars text, and they have none.
    if (std::isfinite(bits)) v.push_back(bits);
  }
  // Integers and halves around 2^53, where 16 digits no longer hold them.
  for (std::int64_t n = (std::int64_t{1} << 53) - 2000;
       n < (std::int64_t{1} << 53) + 2000; n += 3) {
    v.push_back(static_cast<double>(n));
    // Dividing by 4 is exact and lands near 2^51, which has 16 integer digits. A remainder of .5
    // is therefore an exact tie at the 17th digit, where half to even decides.
    v.push_back(static_cast<double>(n) / 4.0);
  }
  // The count is taken first because the loop appends to the vector it reads.
  const std::size_t positive = v.size();
  for (std::size_t i = 0; i < positive; ++i) v.push_back(-v[i]);
  return v;
}

TEST(Editing, SixteenDigitsAreThoseOfToChars) {
  for (double value : sweep_values()) {
    // std::to_chars gives a zero the exponent 0, hence point 1 here, whereas the E editing writes
    // a zero with exponent +00.
    if (value == 0.0) continue;
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 15);
    const std::string chars(buffer, result.ptr);
    // "-d.ddddddddddddddde+xx" as E24.16: ".dddddddddddddddd" and point.
    const bool negative = chars[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    // The first digit, then the 15 behind the point, which is skipped.
    const std::string digits =
        chars.substr(first, 1) + chars.substr(first + 2, 15);
    const int point = std::stoi(chars.substr(chars.find('e') + 1)) + 1;
    const int magnitude = std::abs(point);
    std::string exponent = magnitude <= 99 ? "E" : "";
    exponent += point < 0 ? '-' : '+';
    if (magnitude > 99) exponent += std::to_string(magnitude);
    if (magnitude <= 99) {
      exponent += static_cast<char>('0' + magnitude / 10);
      exponent += static_cast<char>('0' + magnitude % 10);
    }
    const std::string text = (negative ? "-." : ".") + digits + exponent;
    // The longest text is 22 characters (sign, point, 16 digits, four for the exponent), so the
    // subtraction stays positive.
    const std::string want = std::string(24 - text.size(), ' ') + text;
    ASSERT_EQ(edit_exponent(value, 24, 16), want) << chars;
  }
}

TEST(Editing, FixedAndExponentAgreeWithDigitStringRounding) {
  struct Format {
    int width, digits;
  };
  // F5.0 reaches the lone "0." case, the narrow fields overflow to stars, and F40.20 has more
  // decimals than the 16 digits, which sends edit_fixed_into to edit_fixed_long.
  const Format kFixed[] = {{5, 0},  {5, 2},   {8, 4},   {9, 4},  {10, 4},
                           {10, 5}, {11, 5},  {12, 3},  {12, 4}, {12, 5},
                           {22, 3}, {30, 15}, {40, 20}, {6, 1}};
  // E12.0 keeps no digits at all, E25.16 keeps all 16 without rounding, and E30.20 needs zeros
  // after them.
  const Format kExponent[] = {{12, 0}, {12, 4},  {13, 4},  {14, 4},
                              {12, 5}, {25, 16}, {30, 20}, {8, 1}};
  for (double value : sweep_values()) {
    for (const Format& f : kFixed) {
      ASSERT_EQ(edit_fixed(value, f.width, f.digits),
                reference::edit_fixed(value, f.width, f.digits))
          << "F" << f.width << "." << f.digits << " of " << value;
    }
    for (const Format& f : kExponent) {
      ASSERT_EQ(edit_exponent(value, f.width, f.digits),
                reference::edit_exponent(value, f.width, f.digits))
          << "E" << f.width << "." << f.digits << " of " << value;
    }
  }
}

// Every field gives the status and the very bits of the plain reading: the
// data file's forms, fields with blanks, implied decimals, long and odd
// digit strings, huge and tiny exponents, and malformed texts.
TEST(Editing, ParseRealAgreesWithFromChars) {
  std::vector<std::string> fields = {
      // The data file's forms, signs, points, exponent letters.
      "1.000000e-01", "4.299990e-01", "1.0", "5.012345e+03", "1", "-1", "+1",
      "1.", ".5", "-.5", "0", "-0", "0.0", "-0.000", "1e5", "1E+05", "1d-3",
      "1D3",
      // Blanks, which formatted fields may hold.
      "", " ", "1 2 3", " -1.5 ",
      // Digits beyond what a double holds exactly, powers beyond 10^22.
      "123456789012345", "1234567890123456", "12345678901234567890",
      "0.000000000000000000000000001", "100000000000000000000000", "7.5e-22",
      "3e22", "3e23", "123456789012345e-22", "1234567890123456e-22",
      // The ends of the range of doubles.
      "1e-400", "1e400", "9e307", "4.9e-324", "2.4e-324",
      "1.7976931348623157e308", "1.7976931348623159e308",
      // Not numbers.
      "2.5e", "e5", ".", "-", "+", "1.2.3", "1e5x", "1*2", "1,5", "0x10", "inf",
      "nan", "1e+", "1e-"};
  std::mt19937_64 random(7);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  for (int i = 0; i < 30000; ++i) {
    std::string s;
    if (random() % 4 == 0) s += random() % 2 ? '-' : '+';
    // Up to 17 digits on either side of the point cross the limits of 15 and 19 digits in
    // parse_real_exact, so both it and the general reading are used. Both counts may be 0, which
    // leaves a text without digits.
    const int before = static_cast<int>(random() % 18);
    const int after = static_cast<int>(random() % 18);
    s += digits(before);
    if (random() % 3 != 0) s += '.';
    s += digits(after);
    if (random() % 2 == 0) {
      s += "EeDd"[random() % 4];
      if (random() % 2 == 0) s += random() % 2 ? '-' : '+';
      // Exponents up to 39 go past the 22 that parse_real_exact accepts as a power of ten.
      s += std::to_string(random() % 40);
    }
    fields.push_back(s);
  }
  for (const std::string& field : fields) {
    // -1 is the free form; 3 and 5 scale only the texts without a point.
    for (int d : {-1, 0, 3, 5}) {
      double got = 12345.0;
      double want = 12345.0;
      const int status = parse_real(field, d, got);
      ASSERT_EQ(status, reference::parse_real(field, d, want))
          << "'" << field << "' digits " << d;
      if (status == kStatusOk) {
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got),
                  std::bit_cast<std::uint64_t>(want))
            << "'" << field << "' digits " << d;
      }
    }
  }
}

}  // namespace
}  // namespace textio
