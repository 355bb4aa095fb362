// One sample fitted: the checks that decide whether it can be fitted, the
// Problem built from it, the analysis, and the statistics every output
// shows. Pure: no I/O; safe to call from many threads at once.
#ifndef KOLA_BATCH_FIT_H_
#define KOLA_BATCH_FIT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/diagnostics.h"
#include "analysis/model_choice.h"
#include "batch/fit_settings.h"
#include "batch/sample.h"

namespace batch {

enum class SampleOutcome {
  kFitted,     // converged or stopped at MAXIT
  kSkipped,    // not fitted: see reason
  kAbandoned,  // the analysis abandoned the run: reason is its line
  kCancelled,  // interrupted; in no output
};

// "fitted", "skipped", "abandoned", "cancelled".
[[nodiscard]] std::string_view outcome_name(SampleOutcome outcome);

// The figures of a fit beyond the Analysis; nullopt where undefined. With N
// the observations used and k = NFREE:
//   rmse_g = sqrt(ssq_g / n_g) on the scale fitted,
//   aic = N ln(ssq_weighted / N) + 2k, aicc = aic + 2k(k+1) / (N - k - 1),
//   bic = N ln(ssq_weighted / N) + k ln N.
struct FitStatistics {
  int N = 0;
  int k = 0;
  std::optional<double> r2;
  std::optional<double> ssq_theta, ssq_kd, ssq_weighted;  // as the report's
  std::optional<double> rmse_theta, rmse_kd;
  std::optional<double> aic, aicc, bic;
  // The 95 % limits of alpha and Ks taken on log10; empty where the
  // coefficient is not free or analysis::log10_limits has none.
  std::optional<analysis::LogLimits> alpha_log10, Ks_log10;
};

// How the starts went, for a sample whose analysis ran (kFitted,
// kAbandoned).
struct StartsRun {
  int run = 0;        // starts run (--starts, or fewer where the set is)
  int near_best = 0;  // fitted within 0.1 % of the best SSQ
  // Start 0 (the automatic start, --start's values where given) among them.
  bool automatic_best = false;
};

struct SampleFit {
  std::string id;
  SampleOutcome outcome = SampleOutcome::kSkipped;
  std::string reason;  // kSkipped, kAbandoned
  std::vector<Warning> warnings;
  int n_theta = 0;  // retention points fitted (read, when skipped)
  int n_kd = 0;     // K/D points fitted (read, when skipped)
  std::optional<KdKind> kd_kind;
  // Built when the sample got as far as an analysis (kFitted, kAbandoned,
  // kCancelled).
  std::optional<analysis::Problem> problem;
  std::optional<analysis::Analysis> analysis;
  FitStatistics statistics;                       // kFitted
  std::vector<analysis::Diagnostic> diagnostics;  // kFitted
  std::optional<StartsRun> starts;
  // Among the models fitted to the sample (two or more): its AICc's
  // difference to the best and its rank (analysis::rank_models).
  std::optional<analysis::ModelScore> score;
  std::string model_label;  // model_name(settings) of the fit
};

// Fits one sample. Samples that cannot be fitted come back kSkipped with
// the reason: an unreadable input, no data for the fit asked, fewer points
// than free coefficients + 1, all water contents equal, a water content
// outside 0..1, heads of both signs, no free coefficient, no automatic
// start (analysis::automatic_start's reason). A K or D of 0 or
// below on a log fit drops that point with a warning (without K/D points
// left a joint fit becomes a retention fit). Heads that are all 0 or below
// are taken as suctions (their sign changed), with a warning.
//
// The start: --start's value for a coefficient it names, the automatic
// start for every other free one; then the multi-start of settings.starts
// from there (analysis::analyse_multistart), the best run kept. `problem`
// holds that run's start. options.executor, when set, runs the starts on
// its threads: it must not be the executor of a run in progress (a pool
// that runs fit_sample itself). The result is the same with or without.
[[nodiscard]] SampleFit fit_sample(Sample sample, const FitSettings& settings,
                                   const analysis::Options& options = {});

// Fits one sample with each of `models` (settings that differ in their
// model), in that order, and scores the fits when there are two or more.
[[nodiscard]] std::vector<SampleFit> fit_sample_models(
    const Sample& sample, std::span<const FitSettings> models,
    const analysis::Options& options = {});

// --best aicc: the first fit of rank 1. Where no fit has an AICc, the first
// fit, with a warning that says so.
[[nodiscard]] SampleFit best_fit(std::vector<SampleFit> fits);

// A sample whose fit threw (out of memory, say): skipped, its reason "the
// fit failed: " and `what`, so that it keeps its row in every output.
[[nodiscard]] SampleFit failed_fit(std::string id, std::string_view what);

// The warnings of reading a sample, as fit_sample gives them: records of a
// classic file beyond those read, rows without a complete point.
[[nodiscard]] std::vector<Warning> reading_warnings(const Sample& sample);

// Whether coefficient k takes part in a fit of this kind: l and Ks do not
// in a retention fit, theta_r and theta_s not in a K(h) fit, alpha not in a
// K(theta) fit. Outputs leave the value of one that does not empty.
[[nodiscard]] bool coefficient_used(int k, int MFIT, int METHOD);

// The statistics of an analysis (kFitted).
[[nodiscard]] FitStatistics statistics_of(const analysis::Analysis& a);

}  // namespace batch

#endif  // KOLA_BATCH_FIT_H_
