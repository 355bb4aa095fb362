// What the models after the six classic types share: the table of their
// coefficients, the conductivity theory, and the limits of their log10 values.
#ifndef KOLA_MODELS_COEFFICIENT_BOUNDS_H_
#define KOLA_MODELS_COEFFICIENT_BOUNDS_H_

#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace models {

// One coefficient: its name in kolafit, its unit, and the values it may take.
// A value is admitted when it lies between lower and upper, each end open or
// closed as flagged; an infinite end is always open, so infinities and NaN
// are never admitted. `reason` is the message for a value outside.
struct CoefficientBounds {
  std::string_view name;
  std::string_view unit;  // "-" for a pure number
  double lower;
  double upper;
  bool lower_open;
  bool upper_open;
  std::string_view reason;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Mualem's pore-connectivity integral over dS/h, squared, or Burdine's over
// dS/h^2, not squared; the theory also fixes m = 1 - 1/n or 1 - 2/n where a
// van Genuchten term is part of the model.
enum class Theory { kMualem, kBurdine };

// The limits of every log10 K (K in cm/d) and log10 D (D in cm2/d) these
// models return. The floors are the classic types' observation limits: a K
// that underflows, or is zero (no water in the pores that conduct), is
// returned as the floor; a D of a flat retention curve (saturation) as its
// ceiling.
inline constexpr double kLog10KFloor = -30.0;
inline constexpr double kLog10KCeiling = 300.0;
inline constexpr double kLog10DFloor = -30.0;
inline constexpr double kLog10DCeiling = 30.0;

// The reason of the first value outside its bounds, in table order; nullopt
// when every value is admitted. values.size() == bounds.size().
[[nodiscard]] std::optional<std::string_view> range_error(
    std::span<const CoefficientBounds> bounds, std::span<const double> values);

}  // namespace models

#endif  // KOLA_MODELS_COEFFICIENT_BOUNDS_H_
