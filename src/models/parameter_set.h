// The coefficient table and the parameter vector handed between the
// iteration, the model evaluation and the property table.
#ifndef KOLA_MODELS_PARAMETER_SET_H_
#define KOLA_MODELS_PARAMETER_SET_H_

#include <array>
#include <string>

namespace models {

// Coefficient k (1..7): WCR, WCS, Alpha, n, m, l, Ks.
inline constexpr int kCoefficients = 7;

// The index of coefficient k in NAME, VALUE and a parameter vector: the one
// place where the 1-based k becomes index 6+k.
inline constexpr int slot_of(int k) { return 6 + k; }

// Storage is 0-based; the system counts entries and coefficients from 1.
// Entry 7+k of NAME and VALUE (index 6+k) is coefficient k; entries 1 to 7
// (indices 0..6) are the run's packed list of free coefficients.
// INDEX entry k (index k-1) is the fit flag of coefficient k.
struct ParameterSet {
  std::array<std::string, 14> NAME;  // 5 characters each, blank padded
  std::array<double, 14> VALUE{};
  std::array<int, 7> INDEX{};

  // Coefficient k, 1-based.
  std::string& name(int k) { return NAME[slot_of(k)]; }
  double& value(int k) { return VALUE[slot_of(k)]; }
  int& flag(int k) { return INDEX[k - 1]; }
  const std::string& name(int k) const { return NAME[slot_of(k)]; }
  double value(int k) const { return VALUE[slot_of(k)]; }
  int flag(int k) const { return INDEX[k - 1]; }

  friend bool operator==(const ParameterSet&, const ParameterSet&) = default;
};

// Parameter vector: slots 1..NFREE (indices 0..NFREE-1) the free
// coefficients packed in coefficient order; slots 8..14 (indices 7..13) all
// seven coefficients, slot 7+k for coefficient k.
using ParameterVector = std::array<double, 14>;

}  // namespace models

#endif  // KOLA_MODELS_PARAMETER_SET_H_
