#include "models/gamma_beta.h"

#include <cmath>

namespace models {

namespace {

// Single-precision coefficients widened on purpose: the printed figures of
// every MTYPE 1 and 2 fit depend on them.
constexpr double kG1 = static_cast<double>(0.5771017f);
constexpr double kG2 = static_cast<double>(0.9858540f);
constexpr double kG3 = static_cast<double>(0.8764218f);
constexpr double kG4 = static_cast<double>(0.8328212f);
constexpr double kG5 = static_cast<double>(0.5684729f);
constexpr double kG6 = static_cast<double>(0.2548205f);
constexpr double kG7 = static_cast<double>(0.0514993f);

constexpr int kPartialNumerators = 10;

}  // namespace

double GAMMAF(double x) {
  if (x >= 33.0) return 1e36;
  double z = x;
  double r = 1.0;
  if (z > 2.0) {
    while (z > 2.0) {
      z = z - 1.0;
      r = r * z;
    }
  } else {
    if (z < 1.0) {
      r = r / z;
      z = z + 1.0;
    }
    // The polynomial is skipped only here: GAMMAF(2) keeps its 0.9999999776.
    if (z == 1.0) return r;
  }
  const double t = z - 1.0;
  const double P =
      1.0 -
      t * (kG1 -
           t * (kG2 - t * (kG3 - t * (kG4 - t * (kG5 - t * (kG6 - t * kG7))))));
  return r * P;
}

double INCBETA(double x, double a, double b, double B) {
  // d[k] for k = 1..10; d[0] unused so the numbering stays the fraction's.
  double d[kPartialNumerators + 1] = {};
  d[1] = -(a + b) * x / (a + 1.0);
  for (int k = 2; k <= kPartialNumerators; ++k) {
    const int j = k / 2;
    const double den = (a + k - 1.0) * (a + k);
    if (k % 2 == 0) {
      d[k] = j * (b - j) * x / den;
    } else {
      d[k] = -(a + j) * (a + b + j) * x / den;
    }
  }
  double R = 1.0;
  for (int k = kPartialNumerators; k >= 1; --k) R = 1.0 + d[k] / R;
  return std::pow(1.0 - x, b) * std::pow(x, a) / (R * B * a);
}

}  // namespace models
