// The units of kolafit's inputs. Inside and in every output, heads are in
// cm, K in cm/d, D in cm2/d and water contents volume fractions; a unit
// turns a value read into those.
#ifndef KOLA_BATCH_UNITS_H_
#define KOLA_BATCH_UNITS_H_

#include <optional>
#include <string>
#include <string_view>

namespace batch {

enum class Quantity { kHead, kWaterContent, kConductivity, kDiffusivity };

// A unit of one quantity: value_in_base = factor * value, or for pF
// 10^value cm.
struct Unit {
  Quantity quantity = Quantity::kHead;
  std::string name;  // as the user wrote it, for messages ("kPa", "cm/h")
  std::string canonical;  // one spelling per unit ("kPa", "cm/h")
  double factor = 1.0;
  bool pF = false;

  // The value in cm, cm/d, cm2/d or a fraction; nullopt when not finite.
  [[nodiscard]] std::optional<double> to_base(double value) const;
  friend bool same(const Unit& a, const Unit& b) {
    return a.quantity == b.quantity && a.canonical == b.canonical;
  }
};

// The unit of a flag value or of a column name's suffix, case-insensitive:
//   head:          cm mm m hPa kPa MPa bar pF
//   water content: fraction percent
//   conductivity:  L/T with L in cm mm m and T in d (day) h (hour) s;
//                  in a column name "/" is written "_per_" (cm_per_day)
//   diffusivity:   L2/T likewise (cm2/d, cm2_per_day, m2/s)
// nullopt for anything else.
[[nodiscard]] std::optional<Unit> parse_unit(Quantity quantity,
                                             std::string_view text);

// The base unit of each quantity (cm, fraction, cm/d, cm2/d).
[[nodiscard]] Unit base_unit(Quantity quantity);

// "head", "water content", "conductivity", "diffusivity".
[[nodiscard]] std::string_view quantity_name(Quantity quantity);

// The units a flag accepts, for help texts and messages ("cm|mm|m|...").
[[nodiscard]] std::string_view unit_choices(Quantity quantity);

}  // namespace batch

#endif  // KOLA_BATCH_UNITS_H_
