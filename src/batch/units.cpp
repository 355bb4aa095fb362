/*
 * Reads unit names and converts values into the base units. A name is lowered and looked up in
 * small tables; a rate is split into a length and a time, whose factors are combined into one. The
 * resulting Unit carries that factor, or the pF flag, and to_base applies it later. An unknown
 * name and a result that is not finite both come back as nullopt, so callers must check before
 * using either.
 */
#include "batch/units.h"

#include <array>
#include <cctype>
#include <cmath>

namespace batch {
namespace {

// One cm of water is 98.0665 Pa (standard gravity, 1000 kg/m3).
constexpr double kPascalPerCm = 98.0665;

// name is the lower-case spelling matched against the input, and canonical is the one spelling
// reported. Entries that share a canonical, such as day and d, must share their factor as well.
struct Named {
  std::string_view name;
  std::string_view canonical;
  double factor;
};

// Pressures become heads by way of pascals: 1 kPa is 1000 / 98.0665, about 10.2 cm.
constexpr std::array<Named, 7> kHeads{{
    {"cm", "cm", 1.0},
    {"mm", "mm", 0.1},
    {"m", "m", 100.0},
    {"hpa", "hPa", 100.0 / kPascalPerCm},
    {"kpa", "kPa", 1e3 / kPascalPerCm},
    {"mpa", "MPa", 1e6 / kPascalPerCm},
    {"bar", "bar", 1e5 / kPascalPerCm},
}};

constexpr std::array<Named, 3> kLengths{{
    {"cm", "cm", 1.0}, {"mm", "mm", 0.1}, {"m", "m", 100.0}}};

// Per day.
constexpr std::array<Named, 6> kTimes{{
    {"d", "d", 1.0},
    {"day", "d", 1.0},
    {"h", "h", 24.0},
    {"hour", "h", 24.0},
    {"s", "s", 86400.0},
    {"sec", "s", 86400.0},
}};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

template <std::size_t N>
const Named* find(const std::array<Named, N>& table, std::string_view name) {
  for (const Named& n : table) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

// "L/T" or "L_per_T" (L2 for a diffusivity).
std::optional<Unit> rate(Quantity quantity, std::string_view original,
                         const std::string& text) {
  std::size_t split = text.find('/');
  // Without a slash this wraps round to 0, which is well defined for size_t, and the value is
  // replaced just below.
  std::size_t rest = split + 1;
  if (split == std::string::npos) {
    split = text.find("_per_");
    rest = split + 5;
  }
  if (split == std::string::npos) return std::nullopt;
  std::string length = text.substr(0, split);
  const std::string time = text.substr(rest);
  const bool squared = quantity == Quantity::kDiffusivity;
  if (squared) {
    // The trailing 2 is removed before the lookup: "cm2" becomes "cm", while a lone "2" leaves an
    // empty length that the table does not contain.
    if (length.empty() || length.back() != '2') return std::nullopt;
    length.pop_back();
  }
  const Named* l = find(kLengths, length);
  const Named* t = find(kTimes, time);
  if (l == nullptr || t == nullptr) return std::nullopt;
  Unit u;
  u.quantity = quantity;
  u.name = std::string(original);
  u.canonical = std::string(l->canonical) + (squared ? "2/" : "/") +
                std::string(t->canonical);
  // The length factor counts twice for a diffusivity: m2/s gives 100 x 100 x 86400 = 8.64e8, while
  // cm/h gives 1 x 24.
  u.factor = (squared ? l->factor * l->factor : l->factor) * t->factor;
  return u;
}

}  // namespace

std::optional<double> Unit::to_base(double value) const {
  // pF is a base 10 logarithm of the head, so no factor can express it: 2 gives 100 cm, and 400
  // overflows and is refused.
  const double v = pF ? std::pow(10.0, value) : factor * value;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Unit> parse_unit(Quantity quantity, std::string_view text) {
  const std::string t = lower(text);
  Unit u;
  u.quantity = quantity;
  u.name = std::string(text);
  switch (quantity) {
    case Quantity::kHead:
      if (t == "pf") {
        u.canonical = "pF";
        u.pF = true;
        return u;
      }
      if (const Named* n = find(kHeads, t)) {
        u.canonical = std::string(n->canonical);
        u.factor = n->factor;
        return u;
      }
      return std::nullopt;
    case Quantity::kWaterContent:
      if (t == "fraction") {
        // The factor keeps its default of 1, as a fraction is already the base unit.
        u.canonical = "fraction";
        return u;
      }
      if (t == "percent") {
        u.canonical = "percent";
        u.factor = 0.01;
        return u;
      }
      return std::nullopt;
    case Quantity::kConductivity:
    case Quantity::kDiffusivity:
      return rate(quantity, text, t);
  }
  return std::nullopt;
}

Unit base_unit(Quantity quantity) {
  // Dereferencing without a check relies on the parser accepting these four literals. Removing one
  // of them from the tables would make this undefined behaviour.
  switch (quantity) {
    case Quantity::kHead:
      return *parse_unit(quantity, "cm");
    case Quantity::kWaterContent:
      return *parse_unit(quantity, "fraction");
    case Quantity::kConductivity:
      return *parse_unit(quantity, "cm/d");
    case Quantity::kDiffusivity:
      return *parse_unit(quantity, "cm2/d");
  }
  return {};
}

std::string_view quantity_name(Quantity quantity) {
  switch (quantity) {
    case Quantity::kHead:
      return "head";
    case Quantity::kWaterContent:
      return "water content";
    case Quantity::kConductivity:
      return "conductivity";
    case Quantity::kDiffusivity:
      return "diffusivity";
  }
  return "";
}

std::string_view unit_choices(Quantity quantity) {
  switch (quantity) {
    case Quantity::kHead:
      return "cm|mm|m|hPa|kPa|MPa|bar|pF";
    case Quantity::kWaterContent:
      return "fraction|percent";
    case Quantity::kConductivity:
      return "cm/d|cm/h|cm/s|mm/h|m/d|m/s";
    case Quantity::kDiffusivity:
      return "cm2/d|cm2/s|m2/s";
  }
  return "";
}

}  // namespace batch
