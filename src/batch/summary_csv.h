// The summary CSV (--csv): one row per sample, in input order. Its columns,
// in this order (later versions only add columns at the end):
//   id, model, outcome, converged, nit, n_theta, n_kd,
//   for each of theta_r, theta_s, alpha_per_cm, n, m, l, Ks_cm_per_d:
//     the value, then <name>_se, <name>_lo95, <name>_hi95,
//   r2, ssq_theta, ssq_kd, ssq_weighted, rmse_theta, rmse_kd, aic, aicc,
//   bic, warnings,
//   diagnostics, diagnostic_texts, Ks_log10_lower, Ks_log10_upper,
//   alpha_log10_lower, alpha_log10_upper, starts, starts_near_best,
//   automatic_start_best, delta_aicc, rank,
//   for each of h_m_cm, sigma, w2, alpha2_per_cm, n2, h_r_cm, h_max_cm,
//     omega: the value, then <name>_se, <name>_lo95, <name>_hi95.
// A model after the classic six (--model kosugi-mualem, ...) fills the
// classic columns of the coefficients it shares by name (theta_r, theta_s,
// alpha, n, m, l, Ks) and the columns of its own; every other coefficient
// column is empty. delta_aicc and rank compare the models fitted to one
// sample (analysis::rank_models: rank 1 the lowest AICc); they are empty
// when one model is fitted, and for a fit without an AICc.
// outcome is fitted, skipped or abandoned; converged is true or false for a
// fitted sample (false: stopped at MAXIT); nit the iterations of the final
// block. A coefficient's value is its final value (fixed ones as given),
// empty when it takes no part in the fit; _se and the 95 % limits are empty
// for a fixed coefficient and where the report prints dashes. Numbers are
// in their shortest round-trip form, an undefined value an empty cell. The
// reason of a skipped or abandoned sample leads the warnings cell, then
// the warnings, separated by "; ". diagnostics holds the codes of a fitted
// sample, separated by ";", diagnostic_texts their sentences, separated by
// "; " (both empty when there are none); the log10 limits are empty where
// the coefficient is not free or they are undefined. starts is the number
// of starts run, starts_near_best those that ended within 0.1 % of the best
// sum of squares, automatic_start_best whether start 0 (the automatic
// start, --start's values where given) was among them: filled for fitted
// and abandoned samples. Lines end with LF.
#ifndef KOLA_BATCH_SUMMARY_CSV_H_
#define KOLA_BATCH_SUMMARY_CSV_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batch/fit.h"
#include "batch/fit_settings.h"

namespace batch {

inline constexpr std::array<std::string_view, 7> kLeadingColumns{
    "id", "model", "outcome", "converged", "nit", "n_theta", "n_kd"};
// Coefficient k's columns start with kCoefficientColumns[k - 1].
inline constexpr std::array<std::string_view, 7> kCoefficientColumns{
    "theta_r", "theta_s", "alpha_per_cm", "n", "m", "l", "Ks_cm_per_d"};
inline constexpr std::array<std::string_view, 4> kEstimateSuffixes{
    "", "_se", "_lo95", "_hi95"};
inline constexpr std::array<std::string_view, 10> kTrailingColumns{
    "r2",         "ssq_theta",  "ssq_kd", "ssq_weighted", "rmse_theta",
    "rmse_kd",    "aic",        "aicc",   "bic",          "warnings"};
// Added after the warnings, in this order.
inline constexpr std::array<std::string_view, 9> kTrustColumns{
    "diagnostics",    "diagnostic_texts",  "Ks_log10_lower",
    "Ks_log10_upper", "alpha_log10_lower", "alpha_log10_upper",
    "starts",         "starts_near_best",  "automatic_start_best"};

// Added after automatic_start_best, in this order.
inline constexpr std::array<std::string_view, 2> kChoiceColumns{"delta_aicc",
                                                                "rank"};
// The coefficients of the models after the classic six that no classic
// coefficient shares: their key in the model's table, and the name of
// their first column.
struct ModelColumn {
  std::string_view key;
  std::string_view column;
};
inline constexpr std::array<ModelColumn, 8> kModelCoefficientColumns{{
    {"h_m", "h_m_cm"},
    {"sigma", "sigma"},
    {"w2", "w2"},
    {"alpha2", "alpha2_per_cm"},
    {"n2", "n2"},
    {"h_r", "h_r_cm"},
    {"h_max", "h_max_cm"},
    {"omega", "omega"},
}};

// Every column name, in order.
[[nodiscard]] std::vector<std::string> summary_columns();

// One cell of a summary row before it is written, so that the CSV and the
// Python package's frames hold the same values: empty (an undefined
// value), a finite number, a whole number, true or false, or a text.
struct SummaryCell {
  enum class Kind { kEmpty, kNumber, kInteger, kBoolean, kText };
  Kind kind = Kind::kEmpty;
  double number = 0.0;
  long integer = 0;
  bool boolean = false;
  std::string text;
};

// What each column holds where it is not empty, in column order: id,
// model, outcome, warnings, diagnostics and diagnostic_texts a text;
// converged and automatic_start_best true or false; nit, n_theta, n_kd,
// starts and starts_near_best a whole number; every other column a number.
[[nodiscard]] std::vector<SummaryCell::Kind> summary_column_kinds();

// The cells of one sample's row, one per column (summary_columns()).
[[nodiscard]] std::vector<SummaryCell> summary_cells(
    const SampleFit& fit, const FitSettings& settings);

// The header line, and the line of one sample (each ending with LF): the
// cells above, numbers in their shortest round-trip form, texts quoted
// where they must be.
[[nodiscard]] std::string summary_header();
[[nodiscard]] std::string summary_row(const SampleFit& fit,
                                      const FitSettings& settings);

// The reason (when any) and the warnings, joined by "; ".
[[nodiscard]] std::string notes_of(const SampleFit& fit);

}  // namespace batch

#endif  // KOLA_BATCH_SUMMARY_CSV_H_
