// Numbers as kolafit's text outputs write them.
#ifndef KOLA_BATCH_NUMBERS_H_
#define KOLA_BATCH_NUMBERS_H_

#include <optional>
#include <string>

namespace batch {

// The shortest text that reads back as the same double (std::to_chars);
// empty for NaN and Inf, which no output holds.
[[nodiscard]] std::string shortest(double value);
[[nodiscard]] std::string shortest(const std::optional<double>& value);

// For a terminal: `digits` significant digits (std::to_chars, general
// format); "-" for nullopt or a value that is not finite.
[[nodiscard]] std::string rounded(const std::optional<double>& value,
                                  int digits);

}  // namespace batch

#endif  // KOLA_BATCH_NUMBERS_H_
