/*
 * Turns the results of an analysis into the short lines of text beside a figure. The coefficient
 * lines look up a value, its symbol and its unit, find the matching estimate, and pass the numbers
 * to format_value, which settles a shared power of ten first, then the decimals of the error, then
 * those of the value. Decimals are counted from rounded_decade, so a number that rounds up into
 * the next decade is laid out as that larger one. No state is kept and the analysis is only read.
 * Ids, and coefficient names without a listed symbol, are escaped before they join the markup.
 */
#include "figures/legend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "analysis/named_models.h"
#include "plot/axis.h"
#include "plot/text.h"

namespace figures {

namespace {

constexpr std::string_view kMinus = "\u2212";
constexpr std::string_view kPlusMinus = " \u00b1 ";
constexpr std::string_view kTimes = "\u00d7";

double pow10(int e) { return std::pow(10.0, static_cast<double>(e)); }

// The largest e with 10^e <= v, for a finite v > 0.
int decade(double v) {
  // log10 and pow both round, so near a power of ten the floor can be one off; the two loops
  // settle it against pow10 itself.
  int e = static_cast<int>(std::floor(std::log10(v)));
  while (pow10(e) > v) --e;
  while (pow10(e + 1) <= v) ++e;
  return e;
}

// The decade of v > 0 once rounded to `digits` significant digits: 9.9996
// to four is 10.00, of decade 1.
int rounded_decade(double v, int digits) {
  char buffer[64];
  // to_chars does the rounding in decimal, and the exponent it prints is the answer: 99999.6 to
  // four digits prints as 1.000e+05, so 5, where decade gives 4.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v,
                                    std::chars_format::scientific, digits - 1);
  const std::string_view text(buffer, result.ptr);
  const std::size_t e = text.find('e');
  if (result.ec != std::errc() || e == std::string_view::npos) return decade(v);
  int exponent = 0;
  const char* first = text.data() + e + 1;
  // from_chars accepts a minus sign but no plus; left in place, the plus would make the exponent
  // stay 0.
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), exponent);
  return exponent;
}

std::string integer(int n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  return n < 0 ? std::string(kMinus) + digits : digits;
}

// v rounded to `decimals` places; a negative count rounds to tens,
// hundreds, ...
std::string fixed(double v, int decimals) {
  if (decimals >= 0) return plot::format_tick_number(v, decimals);
  // With -2 decimals the unit is 100, and 1012 becomes round(10.12) * 100 = 1000.
  const double unit = pow10(-decimals);
  return plot::format_tick_number(std::round(v / unit) * unit, 0);
}

// v to `digits` significant digits, trailing zeros dropped.
std::string significant(double v, int digits) {
  // Zero has no decade, and -0.0 compares equal to 0, so both end here without a sign.
  if (v == 0) return "0";
  std::string text = fixed(v, digits - 1 - rounded_decade(std::fabs(v), digits));
  // Zeros are dropped only after a decimal point; without this test 1500 would shrink to 15.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Finds the estimate of the 1-based coefficient k. Null is how the line functions learn that a
// coefficient was held fixed. The pointer aims into a.estimates and lasts no longer than that
// element.
const analysis::Estimate* estimate_of(const analysis::Analysis& a, int k) {
  for (const analysis::Estimate& e : a.estimates) {
    if (e.coefficient == k) return &e;
  }
  return nullptr;
}

// `text` with its blanks run together and none at either end.
std::string squeeze(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written before the next other character, so trailing
      // blanks vanish; while out is empty nothing is remembered, so leading ones vanish too.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string format_value(double value, std::optional<double> se) {
  if (!std::isfinite(value)) return "undefined";
  const bool has_se = se && std::isfinite(*se) && *se >= 0;
  // A power of ten shared by value and error, for very small or large ones.
  const double scale_of = value != 0 ? std::fabs(value) : has_se ? *se : 0;
  int shift = 0;
  if (scale_of > 0) {
    // The scale is judged after rounding to four digits, so 99999.6 counts as 10^5 and takes the
    // power. With a value of 0 the error sets the scale.
    const int e = rounded_decade(scale_of, 4);
    if (e < -3 || e >= 5) shift = e;
  }
  const double v = value / pow10(shift);
  std::string body;
  if (!has_se) {
    body = significant(v, 4);
  } else {
    const double s = *se / pow10(shift);
    // An error of 0 must branch off before decade, which needs a positive number.
    if (s == 0) {
      body = significant(v, 4) + std::string(kPlusMinus) + "0";
    } else {
      const int digits = s / pow10(decade(s)) < 3 ? 2 : 1;  // 0.0014, 0.0004
      // d is negative from tens upward: an error of 31 gives 1 - 1 - 1 = -1. Through the rounded
      // decade, 0.00996 to one digit counts as 0.01, so d is 2 and not 3.
      const int d = digits - 1 - rounded_decade(s, digits);
      // A value of 0 has no decade to bound it, so it takes the error's decimals, or none when d
      // is negative.
      int vd = std::max(d, 0);
      if (v != 0) {
        const int ev = rounded_decade(std::fabs(v), 2);
        // With ev the value's decade, vd decimals show vd + ev + 1 significant digits, so the
        // bounds mean 2 and 6. For 0.05 ± 3, ev is -2 and d is 0, which is raised to 3: "0.050".
        // For 1.23456789 ± 1e-9, d is 10 and is cut to 5.
        vd = std::clamp(d, 1 - ev, 5 - ev);
      }
      body = fixed(v, vd) + std::string(kPlusMinus) + fixed(s, d);
    }
  }
  if (shift == 0) return body;
  const std::string power = std::string(kTimes) + "10^{" + integer(shift) + "}";
  return has_se ? "(" + body + ")" + power : body + power;
}

std::string coefficient_symbol(int k, int MTYPE) {
  switch (k) {
    case 1:
      return "θ_{r}";
    case 2:
      return "θ_{s}";
    case 3:
      return "α";
    case 4:
      return MTYPE == 5 || MTYPE == 6 ? "λ" : "n";
    case 5:
      return "m";
    case 6:
      return "l";
    case 7:
      return "K_{s}";
    default:
      return "";
  }
}

std::string_view coefficient_unit(int k) {
  switch (k) {
    case 1:
    case 2:
      return "cm³/cm³";
    case 3:
      return "cm^{−1}";
    case 7:
      return "cm/d";
    default:
      return "";
  }
}

// k must lie within a.values, as the index is not checked. The outcome is tested before the
// estimate is looked up; the other way round, an analysis that fitted nothing would call its
// coefficients fixed.
std::string coefficient_line(const analysis::Analysis& a, int k) {
  const double value = a.values[static_cast<std::size_t>(k - 1)];
  const std::string_view unit = coefficient_unit(k);
  const std::string units = unit.empty() ? "" : " " + std::string(unit);
  std::string line = coefficient_symbol(k, a.MTYPE) + " = ";
  if (a.outcome != analysis::Outcome::kFitted) {
    return line + format_value(value, std::nullopt) + units;
  }
  const analysis::Estimate* e = estimate_of(a, k);
  if (e == nullptr) return line + format_value(value, std::nullopt) + units + " (fixed)";
  // format_value would drop such an error silently; testing it here lets the line say so.
  if (!e->defined || !std::isfinite(e->se) || e->se < 0) {
    return line + format_value(value, std::nullopt) + units + " (SE undefined)";
  }
  return line + format_value(value, e->se) + units;
}

namespace {

struct NamedSymbol {
  std::string_view key, symbol;
};
// Keys must equal the coefficient's name exactly. The symbols are already markup and are used
// without escaping.
constexpr NamedSymbol kNamedSymbols[] = {
    {"theta_r", "θ_{r}"}, {"theta_s", "θ_{s}"}, {"alpha", "α"},
    {"n", "n"},           {"m", "m"},           {"l", "l"},
    {"Ks", "K_{s}"},      {"h_m", "h_{m}"},     {"sigma", "σ"},
    {"w2", "w_{2}"},      {"alpha2", "α_{2}"},  {"n2", "n_{2}"},
    {"h_r", "h_{r}"},     {"h_max", "h_{max}"}, {"omega", "ω"},
};

// The unit brings its own leading space, so a dimensionless coefficient adds nothing to the line.
std::string named_unit(std::string_view unit) {
  if (unit == "-" || unit.empty()) return "";
  if (unit == "1/cm") return " cm^{−1}";
  if (unit == "cm3/cm3") return " cm³/cm³";
  return " " + plot::escape_markup(unit);
}

}  // namespace

std::string named_coefficient_line(const analysis::Analysis& a,
                                   std::size_t j) {
  if (j >= a.model_coefficients.size()) return {};
  const analysis::Coefficient& c = a.model_coefficients[j];
  std::string symbol = plot::escape_markup(c.name);
  for (const NamedSymbol& s : kNamedSymbols) {
    if (s.key == c.name) symbol = std::string(s.symbol);
  }
  std::string units;
  if (const std::optional<analysis::NamedModel> m =
          analysis::named_model(a.model)) {
    const auto table = analysis::coefficient_table(*m);
    if (j < table.size()) units = named_unit(table[j].unit);
  }
  std::string line = symbol + " = ";
  if (a.outcome != analysis::Outcome::kFitted) {
    return line + format_value(c.value, std::nullopt) + units;
  }
  // Estimates count coefficients from 1, j counts from 0.
  const analysis::Estimate* e = estimate_of(a, int(j) + 1);
  if (e == nullptr) {
    return line + format_value(c.value, std::nullopt) + units + " (fixed)";
  }
  if (!e->defined || !std::isfinite(e->se) || e->se < 0) {
    return line + format_value(c.value, std::nullopt) + units +
           " (SE undefined)";
  }
  return line + format_value(c.value, e->se) + units;
}

std::string rsquared_line(const analysis::Analysis& a) {
  // Tested first, since the wider test below would also catch this outcome.
  if (a.outcome == analysis::Outcome::kNoObservations) {
    return "no observations: values as given";
  }
  if (a.outcome != analysis::Outcome::kFitted) {
    return "not fitted: values as given";
  }
  if (!a.RSQUARED || !std::isfinite(*a.RSQUARED)) return "R^{2} undefined";
  return "R^{2} = " + plot::format_tick_number(*a.RSQUARED, 4);
}

std::optional<std::string> fit_note(const analysis::Analysis& a) {
  if (a.outcome == analysis::Outcome::kFitted && !a.converged) {
    return "stopped at MAXIT, not converged";
  }
  return std::nullopt;
}

// Counts on the raw id and escapes afterwards, so added backslashes do not use up the limit and
// the cut cannot split an escape. The cut lies at the first byte of character most + 1, which
// keeps UTF-8 sequences whole.
std::string shown_id(std::string_view id, std::size_t most) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // A byte that is not a UTF-8 continuation starts a character.
    if ((static_cast<unsigned char>(id[i]) & 0xC0) != 0x80 &&
        ++characters > most) {
      return plot::escape_markup(id.substr(0, i)) + "\u2026";
    }
  }
  return plot::escape_markup(id);
}

std::string sample_line(std::string_view id) {
  return id.empty() ? "" : "sample " + shown_id(id);
}

std::string model_title(int MTYPE) {
  switch (MTYPE) {
    case 1:
      return "van Genuchten–Mualem, m and n independent";
    case 2:
      return "van Genuchten–Burdine, m and n independent";
    case 3:
      return "van Genuchten–Mualem, m = 1 − 1/n";
    case 4:
      return "van Genuchten–Burdine, m = 1 − 2/n";
    case 5:
      return "Brooks–Corey–Mualem";
    case 6:
      return "Brooks–Corey–Burdine";
    default:
      return "model type " + integer(MTYPE);
  }
}

std::string model_title(analysis::NamedModel m) {
  switch (m) {
    case analysis::NamedModel::kKosugiMualem:
      return "lognormal (Kosugi)–Mualem";
    case analysis::NamedModel::kDurnerMualem:
      return "bimodal van Genuchten (Durner)–Mualem";
    case analysis::NamedModel::kFxMualem:
      return "Fredlund–Xing–Mualem";
    case analysis::NamedModel::kPdi:
      return "Peters–Durner–Iden";
  }
  return std::string(analysis::model_name(m));
}

std::optional<std::string> failure_reason(const analysis::Analysis& a) {
  switch (a.outcome) {
    case analysis::Outcome::kAbandoned: {
      const std::string line = squeeze(a.abandon_line);
      // A line of blanks squeezes to nothing, and then the colon is left off too.
      return line.empty() ? "abandoned" : "abandoned: " + line;
    }
    case analysis::Outcome::kCancelled:
      return "cancelled";
    default:
      return std::nullopt;
  }
}

}  // namespace figures
