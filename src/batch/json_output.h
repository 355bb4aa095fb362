// The JSON output (--json FILE): everything of each sample's analysis.
//
//   {"format": "kolafit-fit", "format_version": 1, "kolafit": VERSION,
//    "settings": {...}, "samples": [SAMPLE, ...], "interrupted": false}
//
// with one SAMPLE object a line, in input order:
//   id, model, MTYPE, METHOD, MFIT, outcome, reason (skipped, abandoned),
//   converged, nit, n_theta, n_kd, kd_kind, log_kd, warnings[],
//   diagnostics[{code, text}], starts{run, near_best, automatic_best}
//   (fitted, abandoned),
//   coefficients{theta_r: {name, value, free, used, start, se, t, lo95,
//     hi95}, ...}, statistics{N, k, r2, ssq_theta, ssq_kd, ssq_weighted,
//     rmse_theta, rmse_kd, aic, aicc, bic},
//   log10_limits{Ks: {lower, upper}, alpha: {lower, upper}} (fitted; null
//     where undefined), sums_of_squares{retention,
//     retention_weighted, kd, kd_weighted, all, all_weighted},
//   weights{W1, W2, W12}, correlation{coefficients[], matrix[][]},
//   changes[{item, coefficient, before, after, why}],
//   log{blocks[{coefficients[]}], entries[{kind, block, nit, ssq, values[],
//     value}]}, evaluations, observed{retention[{h_cm, theta, fit,
//     residual, weight}], kd_x, kd_y, kd[{x, y, fit, residual, weight}]},
//   property_table{status, columns[], rows[[...]]}, abandon_line,
//   delta_aicc, rank (two or more models: among the sample's fits).
// One SAMPLE per sample and model (sample order, then the models' order).
// A model after the classic six has MTYPE 0 and its coefficients by the
// keys of its own table (h_m, sigma, w2, ...).
// A coefficient's start is that of the run kept: the best of the
// multi-start. The keys are named once, in batch/json_keys.h.
// Units: cm, cm/d, cm2/d, 1/cm; K/D rows on the scale fitted (log10 on a
// log fit). A number that is undefined is null, and the key
// "<key>_null" beside it says why (for the correlation matrix,
// "matrix_null" once); no NaN or Inf is ever written.
#ifndef KOLA_BATCH_JSON_OUTPUT_H_
#define KOLA_BATCH_JSON_OUTPUT_H_

#include <span>
#include <string>

#include "batch/csv_table.h"
#include "batch/fit.h"
#include "batch/fit_settings.h"

namespace batch {

// The text up to and including the opening bracket of "samples".
[[nodiscard]] std::string json_head(const FitSettings& settings,
                                    const ReadOptions& read,
                                    std::span<const std::string> files);
// With several models (--model a,b or a named one): settings.models lists
// them, model and MTYPE are the first's; `best`: settings.best "aicc".
[[nodiscard]] std::string json_head(const FitSettings& settings,
                                    std::span<const FitSettings> models,
                                    bool best, const ReadOptions& read,
                                    std::span<const std::string> files);

// One sample, as one line (with its line end). `first`: no comma before.
[[nodiscard]] std::string sample_json(const SampleFit& fit,
                                      const FitSettings& settings, bool first);

// The closing text; `interrupted` when samples not done are left out.
[[nodiscard]] std::string json_tail(bool interrupted);

}  // namespace batch

#endif  // KOLA_BATCH_JSON_OUTPUT_H_
