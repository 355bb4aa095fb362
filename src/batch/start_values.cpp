/*
 * Derives the seven starting coefficients of a fit directly from a sample's points. The water
 * contents seen give theta_s and theta_r, and their midpoint picks the head behind the first
 * alpha. With retention points, each candidate n gets its tied m and an alpha placing half
 * saturation at that head, and the curve with the least misfit wins. Ks comes last because for D
 * data it depends on alpha and on both water contents.
 */
#include "batch/start_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace batch {
namespace {

// m as the model ties it to n; for the free models the Mualem or Burdine
// tie, as a start.
double tied_m(int MTYPE, double n) {
  if (MTYPE == 5 || MTYPE == 6) return 1.0;
  if (MTYPE == 2 || MTYPE == 4) return 1.0 - 2.0 / n;
  return 1.0 - 1.0 / n;
}

// The alpha at which the effective saturation is 1/2 at head h.
double alpha_for_middle(int MTYPE, double n, double m, double h) {
  // Solves (alpha h)^-n = 1/2 for alpha. With n = 0.5, alpha h is 2^2 = 4, so a head of 100 gives
  // 0.04.
  if (MTYPE == 5 || MTYPE == 6) return std::pow(2.0, 1.0 / n) / h;
  return std::pow(std::pow(2.0, 1.0 / m) - 1.0, 1.0 / n) / h;
}

double retention_ssq(const std::vector<analysis::Observation>& points,
                     int MTYPE, double theta_r, double theta_s, double alpha,
                     double n, double m) {
  double ssq = 0.0;
  for (const analysis::Observation& o : points) {
    const double ah = alpha * std::max(o.x, 0.0);
    double Se = 1.0;
    if (MTYPE == 5 || MTYPE == 6) {
      // Up to alpha h = 1 the curve stays saturated; the bare power would give an Se above 1
      // there.
      if (ah > 1.0) Se = std::pow(ah, -n);
    } else {
      Se = std::pow(1.0 + std::pow(ah, n), -m);
    }
    const double r = o.y - (theta_r + (theta_s - theta_r) * Se);
    const double w = o.w < 0.001 ? 1.0 : o.w;
    ssq += (w * r) * (w * r);
  }
  // An overflow or NaN becomes infinity, which cannot pass the caller's strict less-than test, so
  // such a candidate is not chosen.
  return std::isfinite(ssq) ? ssq : std::numeric_limits<double>::infinity();
}

}  // namespace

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
  bool h_middle_known = false;
  if (!sample.retention.empty()) {
    const double middle = (theta_r + theta_s) / 2.0;
    double best = std::numeric_limits<double>::infinity();
    for (const analysis::Observation& o : sample.retention) {
      // Heads of zero or below have no reciprocal and are passed over. Of equally near points the
      // first one wins.
      if (o.x > 0.0 && std::abs(o.y - middle) < best) {
        best = std::abs(o.y - middle);
        alpha = 1.0 / o.x;
        h_middle_known = true;
      }
    }
  } else if (sample.kd_kind == KdKind::kKofH) {
    // Averaging logarithms gives the geometric mean: heads 10 and 1000 average to 100, so alpha
    // becomes 0.01.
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

  // n from a short list: the one whose curve, with alpha putting its
  // middle at that head, comes nearest the retention points.
  double n = 1.5;
  std::array<double, 7> candidates{1.1, 1.25, 1.5, 2.0, 3.0, 5.0, 8.0};
  // The candidates here stay above 2, as the other tied list stays above 1, so that the tied m is
  // positive.
  if (MTYPE == 2 || MTYPE == 4) {
    n = 2.5;
    candidates = {2.1, 2.25, 2.5, 3.0, 4.0, 6.0, 9.0};
  } else if (MTYPE == 5 || MTYPE == 6) {
    n = 0.5;
    candidates = {0.1, 0.2, 0.35, 0.5, 1.0, 2.0, 4.0};
  }
  const double h_middle = 1.0 / alpha;
  if (!sample.retention.empty() && h_middle_known) {
    double best = std::numeric_limits<double>::infinity();
    for (double c : candidates) {
      const double cm = tied_m(MTYPE, c);
      const double a = alpha_for_middle(MTYPE, c, cm, h_middle);
      const double ssq =
          retention_ssq(sample.retention, MTYPE, theta_r, theta_s, a, c, cm);
      if (ssq < best) {
        best = ssq;
        n = c;
      }
    }
    alpha = std::clamp(alpha_for_middle(MTYPE, n, tied_m(MTYPE, n), h_middle),
                       1e-5, 100.0);
  }
  const double m = tied_m(MTYPE, n);

  double Ks = 1.0;
  double largest = 0.0;
  for (const analysis::Observation& o : sample.kd) {
    largest = std::max(largest, o.y);
  }
  if (largest > 0.0 && std::isfinite(largest)) {
    // K is D times the slope of water content over head, approximated by alpha times the water
    // content range. D = 1000, alpha = 0.02 and a range of 0.4 give 8.
    Ks = sample.kd_kind == KdKind::kDofTheta
             ? largest * alpha * (theta_s - theta_r)
             : largest;
  }
  // The negated comparison also catches NaN.
  if (!(Ks > 0.0) || !std::isfinite(Ks)) Ks = 1.0;
  return {theta_r, theta_s, alpha, n, m, 0.5, Ks};
}

}  // namespace batch
