// The observations of a run. Retention observations come first (1..NRET),
// conductivity/diffusivity observations follow (NRET+1..NOBS).
#ifndef KOLA_MODELS_OBSERVATIONS_H_
#define KOLA_MODELS_OBSERVATIONS_H_

#include <vector>

namespace models {

struct ObservationSet {
  // As many observations as the data file may give (10000 records).
  static constexpr int kCapacity = 10000;

  int NOBS = 0;
  int NRET = 0;
  // 0-based storage: observation i (1-based) is element i-1.
  std::vector<double> X = std::vector<double>(kCapacity, 0.0);
  std::vector<double> Y = std::vector<double>(kCapacity, 0.0);
  std::vector<double> W = std::vector<double>(kCapacity, 0.0);
  std::vector<double> F = std::vector<double>(kCapacity, 0.0);
  std::vector<double> R = std::vector<double>(kCapacity, 0.0);
};

}  // namespace models

#endif  // KOLA_MODELS_OBSERVATIONS_H_
