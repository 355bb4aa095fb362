#include "batch/start_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace batch {

std::array<double, analysis::kCoefficients> simple_start(const Sample& sample,
                                                         int MTYPE) {
  const bool kd_against_theta =
      sample.kd_kind && *sample.kd_kind != KdKind::kKofH;
  double lowest = std::numeric_limits<double>::infinity();
  double highest = 0.0;
  auto see = [&](double theta) {
    lowest = std::min(lowest, theta);
    highest = std::max(highest, theta);
  };
  for (const analysis::Observation& o : sample.retention) see(o.y);
  if (kd_against_theta) {
    for (const analysis::Observation& o : sample.kd) see(o.x);
  }
  const double theta_s = highest > 0.0 ? highest : 0.4;
  double theta_r = theta_s / 100.0;
  if (std::isfinite(lowest)) theta_r = std::max(lowest / 2.0, theta_r);

  double alpha = 0.02;
  if (!sample.retention.empty()) {
    const double middle = (theta_r + theta_s) / 2.0;
    double best = std::numeric_limits<double>::infinity();
    for (const analysis::Observation& o : sample.retention) {
      if (o.x > 0.0 && std::abs(o.y - middle) < best) {
        best = std::abs(o.y - middle);
        alpha = 1.0 / o.x;
      }
    }
  } else if (sample.kd_kind == KdKind::kKofH) {
    double sum = 0.0;
    int count = 0;
    for (const analysis::Observation& o : sample.kd) {
      if (o.x > 0.0) {
        sum += std::log(o.x);
        ++count;
      }
    }
    if (count > 0) alpha = 1.0 / std::exp(sum / count);
  }
  alpha = std::clamp(alpha, 1e-5, 100.0);

  double n = 1.5, m = 1.0 - 1.0 / 1.5;
  if (MTYPE == 2 || MTYPE == 4) {
    n = 2.5;
    m = 1.0 - 2.0 / n;
  } else if (MTYPE == 5 || MTYPE == 6) {
    n = 0.5;
    m = 1.0;
  }

  double Ks = 1.0;
  double largest = 0.0;
  for (const analysis::Observation& o : sample.kd) {
    largest = std::max(largest, o.y);
  }
  if (largest > 0.0 && std::isfinite(largest)) {
    Ks = sample.kd_kind == KdKind::kDofTheta
             ? largest * alpha * (theta_s - theta_r)
             : largest;
  }
  if (!(Ks > 0.0) || !std::isfinite(Ks)) Ks = 1.0;
  return {theta_r, theta_s, alpha, n, m, 0.5, Ks};
}

}  // namespace batch
