// Automatic starts of the named models, from the van Genuchten-Mualem fit of
// the same data: every unimodal curve is a bimodal one, and the lognormal,
// Fredlund-Xing and PDI curves are near it where the data are.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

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

// The classic evaluation sets Se = 0 where m n log10(alpha h) reaches this.
constexpr double kCutOff = 30.0;
// An ordinary van Genuchten theta_s: at most this times the wettest water
// content (or 1).
constexpr double kThetaSFactor = 2.0;

// True when the classic van Genuchten curve at `v` keeps every head up to
// `h_max` before the cut-off: there it is the formula itself, a curve the
// named models (which have no cut-off) can draw.
bool before_cut_off(const CoefficientValues& v, double h_max) {
  const double alpha = v[2], n = v[3];
  if (!(alpha > 0.0) || !(n > 1.0)) return false;
  // Overflow of alpha h_max gives infinity, which fails the test.
  return (n - 1.0) * std::log10(alpha * h_max) < kCutOff;
}

// The van Genuchten-Mualem fits (MTYPE 3) the starts are made from.
struct VgFits {
  // The best fit in the ordinary basin (before the cut-off, theta_s no more
  // than kThetaSFactor times the wettest point); failing that, the first or
  // best fit before the cut-off, the rules' start, or the rule of thumb from
  // the water contents.
  VgFit ordinary;
  // The first fit when it lies elsewhere: some samples' least sum of squares
  // uses the cut-off at a huge theta_s and alpha.
  std::optional<VgFit> classic;
};

VgFit vg_of(const CoefficientValues& v) {
  return {v[0], v[1], v[2], v[3], v[5], v[6]};
}

// The fits of the problem's data from the automatic start, and when that
// ends outside the ordinary basin, from the start's alternatives and the
// unrefined rules too.
VgFits vg_fits(const Problem& problem) {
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
  double lo = 1.0, hi = 0.0, h_max = 1e-5;
  for (const Observation& o : problem.retention) {
    lo = std::min(lo, o.y);
    hi = std::max(hi, o.y);
    h_max = std::max(h_max, o.x);
  }
  VgFits out{{std::max(0.0, 0.5 * lo), hi > 0.0 ? hi : 0.4, 0.02, 1.5, 0.5,
              10.0},
             std::nullopt};
  const double ts_max = std::max(1.0, kThetaSFactor * hi);
  auto ordinary = [&](const CoefficientValues& v) {
    return v[1] <= ts_max && before_cut_off(v, h_max);
  };
  const StartValues sv = automatic_start(vg);
  if (!sv.ok()) return out;
  if (vg.MAXIT <= 0) {
    out.ordinary = vg_of(sv.values);
    return out;
  }
  const Analysis first = analyse(with_values(vg, sv.values));
  const CoefficientValues v =
      first.outcome == Outcome::kFitted ? first.values : sv.values;
  if (ordinary(v)) {
    out.ordinary = vg_of(v);
    return out;
  }
  std::vector<CoefficientValues> others = sv.alternatives;
  const StartValues rules = automatic_start(vg, StartOptions{.refine = false});
  if (rules.ok()) others.push_back(rules.values);
  // The best ordinary end; failing that the best one before the cut-off.
  std::optional<Analysis> best, drawable;
  for (const CoefficientValues& s : others) {
    Analysis a = analyse(with_values(vg, s));
    if (a.outcome != Outcome::kFitted || !before_cut_off(a.values, h_max))
      continue;
    std::optional<Analysis>& slot = ordinary(a.values) ? best : drawable;
    if (!slot || a.SSQ < slot->SSQ) slot = std::move(a);
  }
  const bool v_drawable = before_cut_off(v, h_max);
  if (best) {
    out.ordinary = vg_of(best->values);
  } else if (v_drawable) {
    out.ordinary = vg_of(v);
  } else if (drawable) {
    out.ordinary = vg_of(drawable->values);
  } else if (rules.ok()) {
    out.ordinary = vg_of(rules.values);
  }
  if (!v_drawable || best) out.classic = vg_of(v);
  return out;
}

NamedStart make(std::vector<double> values, std::vector<bool> free) {
  return {std::move(values), std::move(free)};
}

// The model's starts from one van Genuchten fit.
std::vector<NamedStart> starts_from(NamedModel m, const VgFit& vg, bool kd) {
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
  return out;
}

}  // namespace

std::vector<NamedStart> named_starts(NamedModel m, const Problem& problem) {
  if (problem.retention.empty()) return {};
  const VgFits vg = vg_fits(problem);
  std::vector<NamedStart> out = starts_from(m, vg.ordinary, has_kd(problem));
  // No named curve draws the cut-off optimum's step, but near it a bimodal
  // curve can find a shape of its own below the ordinary optimum. The others
  // from there were abandoned or ran long to sums of 1e12 and more.
  if (vg.classic && m == NamedModel::kDurnerMualem) {
    std::vector<NamedStart> more = starts_from(m, *vg.classic, has_kd(problem));
    out.insert(out.end(), more.begin(), more.end());
  }
  std::erase_if(out, [m](const NamedStart& s) {
    return domain_error(m, s.values).has_value();
  });
  return out;
}

}  // namespace analysis
