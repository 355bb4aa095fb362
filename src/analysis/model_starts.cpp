// Automatic starts of the named models, from the van Genuchten-Mualem fit of
// the same data: every unimodal curve is a bimodal one, and the lognormal,
// Fredlund-Xing and PDI curves are near it where the data are.
#include <algorithm>
#include <cmath>

#include "analysis/named_models.h"
#include "analysis/start_values.h"

namespace analysis {
namespace {

// The classic coefficients a start is made from.
struct VgFit {
  double theta_r, theta_s, alpha, n, l, Ks;
};

constexpr std::array<const char*, 7> kClassicNames{"WCR  ", "WCS  ", "ALPHA",
                                                   "N    ", "M    ", "L    ",
                                                   "CONDS"};
// A free theta_r starts off 0: a free coefficient at 0 cannot be fitted.
constexpr double kThetaRFloor = 0.0005;
// l is kept where the new models' tables admit it with room to move.
constexpr double kLLimit = 10.0;
// The Fredlund-Xing correction head at the start: the paper's usual
// residual suction, 1500 kPa, is about 15000 cm; 3000 cm leaves C(h) room
// to bend within the measured range.
constexpr double kFxHr = 3000.0;
constexpr double kOmegaStart = 0.01;
constexpr double kFxNMax = 20.0;

bool has_kd(const Problem& p) { return !p.kd.empty() && p.MFIT != 1; }

// The van Genuchten-Mualem fit (MTYPE 3) of the problem's data from its
// automatic start; the start alone when the fit fails, and a rule of thumb
// from the water contents when there is no start either.
VgFit vg_fit(const Problem& problem) {
  Problem vg = problem;
  vg.model.clear();
  vg.model_coefficients.clear();
  vg.MTYPE = 3;
  vg.property_table = false;
  const bool kd = has_kd(problem);
  const double defaults[7] = {0.05, 0.4, 0.02, 1.5, 0.0, 0.5, 10.0};
  for (int k = 1; k <= 7; ++k) {
    Coefficient& c = vg.coefficients[size_t(k - 1)];
    c.name = kClassicNames[size_t(k - 1)];
    c.value = defaults[k - 1];
    c.free = k <= 4 || (kd && k >= 6);
  }
  double lo = 1.0, hi = 0.0;
  for (const Observation& o : problem.retention) {
    lo = std::min(lo, o.y);
    hi = std::max(hi, o.y);
  }
  VgFit out{std::max(0.0, 0.5 * lo), hi > 0.0 ? hi : 0.4, 0.02, 1.5, 0.5,
            10.0};
  const StartValues sv = automatic_start(vg);
  if (!sv.ok()) return out;
  std::array<double, 7> v = sv.values;
  if (vg.MAXIT > 0) {
    const Analysis a = analyse(with_values(vg, sv.values));
    if (a.outcome == Outcome::kFitted) v = a.values;
  }
  return {v[0], v[1], v[2], v[3], v[5], v[6]};
}

NamedStart make(std::vector<double> values, std::vector<bool> free) {
  return {std::move(values), std::move(free)};
}

}  // namespace

std::vector<NamedStart> named_starts(NamedModel m, const Problem& problem) {
  if (problem.retention.empty()) return {};
  const VgFit vg = vg_fit(problem);
  const bool kd = has_kd(problem);
  const double tr = std::max(vg.theta_r, kThetaRFloor);
  const double ts = vg.theta_s;
  const double alpha = vg.alpha;
  const double n = std::max(vg.n, 1.05);
  const double mm = 1.0 - 1.0 / n;
  const double l = std::clamp(vg.l, -kLLimit, kLLimit);
  const double ks = vg.Ks > 0.0 && std::isfinite(vg.Ks) ? vg.Ks : 10.0;

  std::vector<NamedStart> out;
  switch (m) {
    case NamedModel::kKosugiMualem: {
      // The lognormal curve through the same median head with the same
      // slope there: dSe/d ln h = -phi(0)/sigma.
      const double y = std::pow(2.0, 1.0 / mm) - 1.0;
      const double h_m = std::pow(y, 1.0 / n) / alpha;
      const double slope = 0.5 * mm * n * y / (1.0 + y);
      const double sigma = std::clamp(0.3989422804014327 / slope, 0.1, 20.0);
      const std::vector<bool> free{true, true, true, true, kd, kd};
      for (double f : {1.0, 0.6, 1.6})
        out.push_back(make({tr, ts, h_m, sigma * f, l, ks}, free));
      break;
    }
    case NamedModel::kDurnerMualem: {
      const std::vector<bool> free{true, true, true, true, true,
                                   true, true, kd,   kd};
      // The unimodal optimum itself: a second mode equal to the first.
      out.push_back(make({tr, ts, alpha, n, 0.5, alpha, n, l, ks}, free));
      out.push_back(
          make({tr, ts, alpha, n, 0.3, alpha / 30.0, n + 1.0, l, ks}, free));
      out.push_back(
          make({tr, ts, alpha, n, 0.3, alpha * 30.0, n + 1.0, l, ks}, free));
      break;
    }
    case NamedModel::kFxMualem: {
      // theta_r fixed at 0: C(h) takes the curve to 0 at h_max, as in the
      // paper, and a free theta_r would duplicate it.
      const std::vector<bool> free{false, true, true, true, true,
                                   true,  false, kd,  kd};
      const double h = models::FredlundXingModel::kHMax;
      // Within the table's n <= 100 with room for the steps.
      const double n_fx = std::clamp(vg.n, 1.05, kFxNMax);
      out.push_back(make({0.0, ts, alpha, n_fx, 1.0, kFxHr, h, l, ks}, free));
      out.push_back(
          make({0.0, ts, alpha, 1.5 * n_fx, 0.7, kFxHr, h, l, ks}, free));
      out.push_back(
          make({0.0, ts, 0.5 * alpha, n_fx, 2.0, kFxHr, h, l, ks}, free));
      break;
    }
    case NamedModel::kPdi: {
      const std::vector<bool> free{true, true, true, true, kd, kd, kd};
      const double omega = kd ? kOmegaStart : 0.0;
      out.push_back(make({tr, ts, alpha, n, l, ks, omega}, free));
      out.push_back(make({0.5 * tr, ts, alpha, n, l, ks, omega}, free));
      break;
    }
  }
  // A free coefficient keeps its sign through the iteration, and the EXPO
  // rule that lets the classic l cross 0 is the classic types' own: a free l
  // starts on either side.
  if (kd && !out.empty() && l != 0.0) {
    const auto table = coefficient_table(m);
    NamedStart other = out.front();
    for (size_t k = 0; k < table.size(); ++k)
      if (table[k].name == "l") other.values[k] = -l;
    out.push_back(std::move(other));
  }
  std::erase_if(out, [m](const NamedStart& s) {
    return domain_error(m, s.values).has_value();
  });
  return out;
}

}  // namespace analysis
