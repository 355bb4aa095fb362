/*
 * Scores the fits of one sample by corrected Akaike criterion in two passes: rank_models() first
 * collects each aicc() and the lowest of them, then fills in differences and ranks, which need the
 * complete set.
 */
#include "analysis/model_choice.h"

#include <cmath>

namespace analysis {

std::optional<double> aicc(const Analysis& a) {
  if (a.outcome != Outcome::kFitted) return std::nullopt;
  // kolafit's aicc column, term for term, so that delta_aicc is its
  // difference.
  const double N = a.NOBS;
  const double k = a.NFREE;
  const double ssq = a.sums.all_weighted();
  if (!(a.NOBS > 0) || !(ssq > 0.0) || !std::isfinite(ssq) ||
      !(a.NOBS - a.NFREE - 1 > 0)) {
    return std::nullopt;
  }
  const double aic = N * std::log(ssq / N) + 2.0 * k;
  const double v = aic + 2.0 * k * (k + 1.0) / (N - k - 1.0);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<ModelScore> rank_models(std::span<const Analysis> fits) {
  std::vector<ModelScore> out(fits.size());
  std::optional<double> best;
  for (size_t i = 0; i < fits.size(); ++i) {
    out[i].aicc = aicc(fits[i]);
    if (out[i].aicc && (!best || *out[i].aicc < *best)) best = out[i].aicc;
  }
  for (ModelScore& s : out) {
    if (!s.aicc) continue;
    // best is set here, since this score has an aicc itself.
    s.delta_aicc = *s.aicc - *best;
    // The rank is 1 plus the number of strictly lower values, so ties share it.
    s.rank = 1;
    for (const ModelScore& t : out)
      if (t.aicc && *t.aicc < *s.aicc) ++s.rank;
  }
  return out;
}

}  // namespace analysis
