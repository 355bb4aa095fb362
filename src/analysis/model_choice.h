// Choosing between models fitted to the same sample: the corrected Akaike
// information criterion of each fit, its difference to the best, and the
// rank.
#ifndef KOLA_ANALYSIS_MODEL_CHOICE_H_
#define KOLA_ANALYSIS_MODEL_CHOICE_H_

#include <optional>
#include <span>
#include <vector>

#include "analysis/analysis.h"

namespace analysis {

// AICc of a least-squares fit, as kolafit's aicc column has it:
//   N ln(SSQ/N) + 2k + 2k(k + 1)/(N - k - 1),  k = NFREE,
// N the observations fitted (a.NOBS), SSQ the weighted sum of squares
// (a.sums). Empty unless the outcome is kFitted, SSQ > 0 and N - k - 1 > 0;
// never NaN or infinite.
[[nodiscard]] std::optional<double> aicc(const Analysis& a);

// One fit among the fits of one sample.
struct ModelScore {
  std::optional<double> aicc;
  double delta_aicc = 0.0;  // aicc - the lowest aicc; 0 without an aicc
  int rank = 0;             // 1 the lowest aicc; 0 without an aicc
};

// The scores of `fits`, in their order. Equal AICc share a rank (the next
// one counting them: 1, 1, 3).
[[nodiscard]] std::vector<ModelScore> rank_models(
    std::span<const Analysis> fits);

}  // namespace analysis

#endif  // KOLA_ANALYSIS_MODEL_CHOICE_H_
