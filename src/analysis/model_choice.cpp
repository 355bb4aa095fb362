#include "analysis/model_choice.h"

#include <cmath>

namespace analysis {

std::optional<double> aicc(const Analysis& a) {
  if (a.outcome != Outcome::kFitted) return std::nullopt;
  const double N = a.NOBS;
  const double K = a.NFREE + 1.0;
  if (!(a.SSQ > 0.0) || !(N - K - 1.0 > 0.0)) return std::nullopt;
  const double v = N * std::log(a.SSQ / N) + 2.0 * K +
                   2.0 * K * (K + 1.0) / (N - K - 1.0);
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
    s.delta_aicc = *s.aicc - *best;
    s.rank = 1;
    for (const ModelScore& t : out)
      if (t.aicc && *t.aicc < *s.aicc) ++s.rank;
  }
  return out;
}

}  // namespace analysis
