#include "textio/editing.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "textio/reading.h"

namespace textio {
namespace {

constexpr int kSignificant = 16;

constexpr auto kPowersOfTen = [] {
  struct Table {
    std::uint64_t p[20];
  } t{};
  std::uint64_t v = 1;
  for (int i = 0; i < 20; ++i) {
    t.p[i] = v;
    if (i < 19) v *= 10;
  }
  return t;
}();

constexpr std::uint64_t kTen15 = kPowersOfTen.p[15];
constexpr std::uint64_t kTen16 = kPowersOfTen.p[16];

using Wide = unsigned __int128;

// Division by d = 10^k (k from 1 to 16) of a number below 2^54, as a
// multiplication: n / d is the high word of n * M shifted right by
// s = floor(log2 d), for M = ceil(2^(64 + s) / d) (below 2^64), since then
// M * d - 2^(64 + s) < d <= 2^(64 + s - 54). A hardware division takes tens
// of cycles, and a row has several per field.
constexpr int kDividendBits = 54;  // 10^16 < 2^54

constexpr auto kDivisors = [] {
  struct Divisor {
    std::uint64_t magic;
    int shift;
  };
  struct Table {
    Divisor d[17];
  } t{};
  for (int k = 1; k <= 16; ++k) {
    const std::uint64_t d = kPowersOfTen.p[k];
    int shift = 0;  // floor(log2 d)
    while ((d >> (shift + 1)) != 0) ++shift;
    const Wide power = Wide{1} << (64 + shift);
    const Wide magic = (power + d - 1) / d;
    // Checked where it is built: a throw is not a constant expression.
    if (magic >> 64 != 0 ||
        magic * d - power > Wide{1} << (64 + shift - kDividendBits)) {
      throw std::logic_error("no exact 64-bit multiplier");
    }
    t.d[k] = {static_cast<std::uint64_t>(magic), shift};
  }
  return t;
}();

// n / 10^k for n < 2^54.
std::uint64_t divide_by_power_of_ten(std::uint64_t n, int k) {
  if (k == 0) return n;
  const auto high = static_cast<std::uint64_t>(
      (static_cast<Wide>(n) * kDivisors.d[k].magic) >> 64);
  return high >> kDivisors.d[k].shift;
}

constexpr auto kDigitPairs = [] {
  struct Table {
    char pair[200];
  } t{};
  for (int i = 0; i < 100; ++i) {
    t.pair[2 * i] = static_cast<char>('0' + i / 10);
    t.pair[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Writes the last `count` decimal digits of v at `out`, zeros in front.
void write_digits(std::uint64_t v, int count, char* out) {
  char* p = out + count;
  for (; count >= 2; count -= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs.pair + 2 * (v % 100), 2);
    v /= 100;
  }
  if (count == 1) *--p = static_cast<char>('0' + v % 10);
}

int digit_count(std::uint64_t v) {
  int count = 1;
  while (count < 20 && v >= kPowersOfTen.p[count]) ++count;
  return count;
}

void fill_stars(char* field, int width) {
  std::memset(field, '*', static_cast<std::size_t>(width));
}

// Writes `text_size` characters right-justified in the field: blanks first.
char* blanks_before(char* field, int width, long text_size) {
  const auto blanks = static_cast<std::size_t>(width - text_size);
  std::memset(field, ' ', blanks);
  return field + blanks;
}

// A finite value as its correctly rounded 16 significant digits d1...d16:
// value = 0.d1d2...d16 * 10^point. `digits` is the integer d1...d16, from
// 10^15 to below 10^16, or 0 for a zero (whose point is 1).
struct Decimal {
  bool negative = false;
  std::uint64_t digits = 0;
  int point = 1;
};

// The digits as std::to_chars gives them: any finite value.
Decimal decimal_from_chars(double value) {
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
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.')
      out.digits = out.digits * 10 + static_cast<unsigned>(*p - '0');
  }
  ++p;  // 'e'
  int exponent = 0;
  std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
  out.point = exponent + 1;
  return out;
}

constexpr int kMaxFivePower = 32;  // 5^32 * 2^53 still fits in 128 bits

constexpr auto kPowersOfFive = [] {
  struct Table {
    Wide p[kMaxFivePower + 1];
  } t{};
  Wide v = 1;
  for (int i = 0; i <= kMaxFivePower; ++i) {
    t.p[i] = v;
    v *= 5;
  }
  return t;
}();

// The same digits by exact integer arithmetic, for a positive normal value
// from 1e-17 to below 1e16: with value = m * 2^e and p = 16 - point, the
// digits are m * 5^p * 2^(e+p), rounded half to even as std::to_chars
// rounds. False outside that range.
bool decimal_exact(double magnitude, Decimal& out) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;  // subnormal
  const std::uint64_t m =
      (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = biased - 1075;
  // floor(log10(2^(e + 52))) + 1: the point, or one off.
  int point = (((e + 52) * 78913) >> 18) + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int p = kSignificant - point;
    if (p < 0 || p > kMaxFivePower) return false;
    const Wide n = static_cast<Wide>(m) * kPowersOfFive.p[p];
    const int shift = -(e + p);
    std::uint64_t q = 0;
    bool up = false;
    if (shift <= 0) {
      // An integer already: the value is at least 2^52, n below 2^57.
      q = static_cast<std::uint64_t>(n) << -shift;
    } else {
      // The digits and the first bit dropped; the bits below it are all
      // zero exactly when m ends in that many zero bits (5^p is odd).
      const Wide with_half = n >> (shift - 1);
      if (with_half >> 63 != 0) return false;  // not reached: q < 10^17
      q = static_cast<std::uint64_t>(with_half) >> 1;
      const bool half = (with_half & 1) != 0;
      const bool beyond_half = std::countr_zero(m) < shift - 1;
      up = half && (beyond_half || (q & 1) != 0);
    }
    if (q >= kTen16 || q < kTen15) {  // the estimate was one off
      point += q >= kTen16 ? 1 : -1;
      continue;
    }
    if (up) ++q;
    if (q == kTen16) {
      q = kTen15;
      ++point;
    }
    out.digits = q;
    out.point = point;
    return true;
  }
  return false;
}

Decimal to_decimal(double value) {
  Decimal out;
  out.negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) return out;
  if (decimal_exact(magnitude, out)) return out;
  return decimal_from_chars(value);
}

// The first `keep` (1 to 16) of the 16 digits as an integer, rounded half up
// on the first digit dropped.
std::uint64_t rounded(std::uint64_t digits, int keep) {
  if (keep >= kSignificant) return digits;
  const int dropped = kSignificant - keep;
  const std::uint64_t unit = kPowersOfTen.p[dropped];
  const std::uint64_t kept = divide_by_power_of_ten(digits, dropped);
  return digits - kept * unit >= unit / 2 ? kept + 1 : kept;
}

// Fw.d when more than 16 digits are kept (large values, long fractions):
// the 16 digits as characters, then zeros.
void edit_fixed_long(const Decimal& x, int width, int digits, char* field) {
  char significant[kSignificant];
  write_digits(x.digits, kSignificant, significant);
  const long keep = static_cast<long>(x.point) + digits;
  // The kept digits: `prefix` (at most 17, a carry included), then zeros.
  char prefix[kSignificant + 1] = {};
  int prefix_size = 1;
  long zeros = 0;
  if (keep <= 0) {
    prefix[0] = (keep == 0 && significant[0] >= '5') ? '1' : '0';
  } else if (keep >= kSignificant) {
    std::memcpy(prefix, significant, kSignificant);
    prefix_size = kSignificant;
    zeros = keep - kSignificant;
  } else {
    const std::uint64_t n = rounded(x.digits, static_cast<int>(keep));
    prefix_size = digit_count(n);
    write_digits(n, prefix_size, prefix);
  }
  // Zeros in front when fewer than d: [0, size), the fraction its last d.
  const long d = digits;
  const long kept_size = prefix_size + zeros;
  const long lead = kept_size < d ? d - kept_size : 0;
  const long size = lead + kept_size;
  const long fraction = size - d;
  auto at = [&](long i) {
    return i < lead || i - lead >= prefix_size ? '0' : prefix[i - lead];
  };
  bool all_zero = true;
  for (int i = 0; i < prefix_size; ++i) all_zero = all_zero && prefix[i] == '0';
  // No zero before the point, but Fw.0 of a value rounding to zero is "0.".
  long whole = fraction;  // where the integer part starts
  for (long i = lead; i < fraction && i < lead + prefix_size; ++i) {
    if (prefix[i - lead] != '0') {
      whole = i;
      break;
    }
  }
  const bool lone_zero = whole == fraction && digits == 0;
  const bool sign = x.negative && !all_zero;
  const long text_size =
      (sign ? 1 : 0) + (lone_zero ? 1 : fraction - whole) + 1 + d;
  if (text_size > width) return fill_stars(field, width);
  char* out = blanks_before(field, width, text_size);
  if (sign) *out++ = '-';
  if (lone_zero) *out++ = '0';
  for (long i = whole; i < fraction; ++i) *out++ = at(i);
  *out++ = '.';
  for (long i = fraction; i < size; ++i) *out++ = at(i);
}

std::string without_blanks_copy(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// The field without its blanks: the field itself when it has none.
std::string_view without_blanks(std::string_view field, std::string& storage) {
  if (field.find(' ') == std::string_view::npos) return field;
  storage = without_blanks_copy(field);
  return storage;
}

}  // namespace

void edit_integer_into(std::int32_t value, int width, char* field) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative
          ? std::uint64_t{0} -
                static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
          : static_cast<std::uint64_t>(value);
  const int count = digit_count(magnitude);
  const long size = count + (negative ? 1 : 0);
  if (size > width) return fill_stars(field, width);
  char* out = blanks_before(field, width, size);
  if (negative) *out++ = '-';
  write_digits(magnitude, count, out);
}

// The value rounded to d decimals, through its 16 significant digits: their
// rounding comes first (2.675 is 2.675000000000000 and gives 2.68).
void edit_fixed_into(double value, int width, int digits, char* field) {
  if (!std::isfinite(value)) return fill_stars(field, width);
  const Decimal x = to_decimal(value);
  if (x.point > width) return fill_stars(field, width);  // no room for it
  const long keep = static_cast<long>(x.point) + digits;
  if (keep > kSignificant || digits > kSignificant) {
    return edit_fixed_long(x, width, digits, field);
  }
  std::uint64_t n = 0;  // the value times 10^d, rounded
  int count = 1;        // its digits
  if (keep > 0) {
    n = rounded(x.digits, static_cast<int>(keep));
    count = static_cast<int>(keep);
    if (n == kPowersOfTen.p[count]) ++count;  // carried: 99.999 to 100.00
  } else if (keep == 0 && x.digits >= 5 * kTen15) {
    n = 1;
  }
  // The digits before the point, none for a value below 1: no zero before
  // the point, but Fw.0 of a value rounding to zero is "0.".
  const int whole =
      n == 0 ? (digits == 0 ? 1 : 0) : (count > digits ? count - digits : 0);
  const bool sign = x.negative && n != 0;
  const long text_size = (sign ? 1 : 0) + whole + 1 + digits;
  if (text_size > width) return fill_stars(field, width);
  char* out = blanks_before(field, width, text_size);
  if (sign) *out++ = '-';
  const std::uint64_t before_point = divide_by_power_of_ten(n, digits);
  write_digits(before_point, whole, out);
  out += whole;
  *out++ = '.';
  write_digits(n - before_point * kPowersOfTen.p[digits], digits, out);
}

void edit_exponent_into(double value, int width, int digits, char* field) {
  if (!std::isfinite(value)) return fill_stars(field, width);
  std::uint64_t kept = 0;  // the first min(d, 16) digits, rounded
  int exponent = 0;
  bool negative = false;
  if (value != 0.0) {
    const Decimal x = to_decimal(value);
    negative = x.negative;
    exponent = x.point;
    if (digits == 0) {
      if (x.digits >= 5 * kTen15) ++exponent;
    } else {
      kept = rounded(x.digits, digits);
      if (digits < kSignificant && kept == kPowersOfTen.p[digits]) {
        kept /= 10;  // carried to 1.0
        ++exponent;
      }
    }
  }
  const bool sign = negative && kept != 0;
  const long text_size = (sign ? 1 : 0) + 1 + static_cast<long>(digits) + 4;
  if (text_size > width) return fill_stars(field, width);
  char* out = blanks_before(field, width, text_size);
  if (sign) *out++ = '-';
  *out++ = '.';
  const int significant = digits < kSignificant ? digits : kSignificant;
  write_digits(kept, significant, out);
  out += significant;
  std::memset(out, '0', static_cast<std::size_t>(digits - significant));
  out += digits - significant;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  // Beyond two exponent digits the letter gives way to the third digit.
  if (magnitude <= 99) *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  if (magnitude > 99) *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out = static_cast<char>('0' + magnitude % 10);
}

void edit_text_into(std::string_view text, int width, char* field) {
  const auto w = static_cast<std::size_t>(width);
  if (w <= text.size()) {
    std::memcpy(field, text.data(), w);
    return;
  }
  std::memcpy(blanks_before(field, width, static_cast<long>(text.size())),
              text.data(), text.size());
}

std::string edit_integer(std::int32_t value, int width) {
  std::string out(static_cast<std::size_t>(width), ' ');
  edit_integer_into(value, width, out.data());
  return out;
}

std::string edit_fixed(double value, int width, int digits) {
  std::string out(static_cast<std::size_t>(width), ' ');
  edit_fixed_into(value, width, digits, out.data());
  return out;
}

std::string edit_exponent(double value, int width, int digits) {
  std::string out(static_cast<std::size_t>(width), ' ');
  edit_exponent_into(value, width, digits, out.data());
  return out;
}

std::string edit_text(std::string_view text, int width) {
  if (width <= 0) return std::string(text);
  std::string out(static_cast<std::size_t>(width), ' ');
  edit_text_into(text, width, out.data());
  return out;
}

namespace {

constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr int kMaxExactDigits = 15;  // below 2^53: an exact double

constexpr int kMaxDigits = 19;  // below 2^64

// The common number, without building a string: at most 15 significant
// digits and a power of ten within 22 are both exact doubles, so one
// multiplication or division rounds the value once, correctly, as
// std::from_chars does. False when the text is not such a number (or not a
// number at all, or holds a blank); the general reading then decides.
bool parse_real_exact(std::string_view text, int digits, double& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  std::uint64_t mantissa = 0;  // the digits from the first nonzero one
  int count = 0;
  // Leading zeros carry no value; the first nonzero digit starts the count.
  auto take = [&](char c) {
    const auto digit = static_cast<unsigned>(c - '0');
    if (mantissa == 0 && digit == 0) return;
    mantissa = mantissa * 10 + digit;
    ++count;
  };
  const char* const whole = p;
  for (; p < end && count < kMaxDigits && static_cast<unsigned>(*p - '0') < 10;
       ++p) {
    take(*p);
  }
  bool any_digit = p != whole;
  long long after_point = 0;
  const bool point = p < end && *p == '.';
  if (point) {
    const char* const fraction = ++p;
    for (;
         p < end && count < kMaxDigits && static_cast<unsigned>(*p - '0') < 10;
         ++p) {
      take(*p);
    }
    after_point = p - fraction;
    any_digit = any_digit || p != fraction;
  }
  if (!any_digit) return false;
  long long exponent = 0;
  if (p < end) {
    const char e = *p++;
    if (e != 'E' && e != 'e' && e != 'D' && e != 'd') return false;
    bool exponent_negative = false;
    if (p < end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    if (p == end) return false;
    for (; p < end; ++p) {
      const auto digit = static_cast<unsigned>(*p - '0');
      if (digit >= 10) return false;
      exponent = exponent * 10 + digit;
      if (exponent > 1000) return false;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (mantissa == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  long long power =
      exponent - (point ? after_point : (digits > 0 ? digits : 0));
  // Trailing zeros of the digits only move the power of ten: they stay
  // unless the digits or the power are too long for an exact double (the
  // rounded quotient is the same either way).
  if (count > kMaxExactDigits || power < -kMaxExactPower) {
    while (mantissa % 10 == 0) {
      mantissa /= 10;
      --count;
      ++power;
    }
  }
  if (count > kMaxExactDigits) return false;
  if (power < -kMaxExactPower || power > kMaxExactPower) return false;
  double result = static_cast<double>(mantissa);
  result = power >= 0 ? result * kExactPowersOfTen[power]
                      : result / kExactPowersOfTen[-power];
  value = negative ? -result : result;
  return true;
}

// Any number: its significant digits and power of ten handed to
// std::from_chars as one string.
int parse_real_general(std::string_view text, int digits, double& value) {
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

}  // namespace

int parse_integer(std::string_view field, std::int32_t& value) {
  std::string storage;
  const std::string_view text = without_blanks(field, storage);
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
  // A free-form value has no blanks: most fields are read at the first try.
  if (parse_real_exact(field, digits, value)) return kStatusOk;
  std::string storage;
  const std::string_view text = without_blanks(field, storage);
  if (text.empty()) {
    value = 0.0;
    return kStatusOk;
  }
  if (text.size() != field.size() && parse_real_exact(text, digits, value)) {
    return kStatusOk;
  }
  return parse_real_general(text, digits, value);
}

}  // namespace textio
