#include "batch/summary_csv.h"

#include "batch/csv.h"
#include "batch/numbers.h"

namespace batch {

std::vector<std::string> summary_columns() {
  std::vector<std::string> columns(kLeadingColumns.begin(),
                                   kLeadingColumns.end());
  for (std::string_view coefficient : kCoefficientColumns) {
    for (std::string_view suffix : kEstimateSuffixes) {
      columns.push_back(std::string(coefficient) + std::string(suffix));
    }
  }
  columns.insert(columns.end(), kTrailingColumns.begin(),
                 kTrailingColumns.end());
  return columns;
}

std::string summary_header() {
  std::string line;
  for (const std::string& column : summary_columns()) {
    if (!line.empty()) line += ',';
    line += column;
  }
  return line + "\n";
}

std::string notes_of(const SampleFit& fit) {
  std::string notes = fit.reason;
  for (const std::string& warning : fit.warnings) {
    if (!notes.empty()) notes += "; ";
    notes += warning;
  }
  return notes;
}

std::string summary_row(const SampleFit& fit, const FitSettings& settings) {
  std::vector<std::string> cells;
  cells.reserve(summary_columns().size());
  const bool fitted = fit.outcome == SampleOutcome::kFitted && fit.analysis;
  cells.push_back(csv_field(fit.id));
  cells.emplace_back(model_name(settings.MTYPE));
  cells.emplace_back(outcome_name(fit.outcome));
  cells.emplace_back(fitted ? (fit.analysis->converged ? "true" : "false")
                            : "");
  cells.push_back(fitted ? std::to_string(fit.analysis->NIT) : "");
  cells.push_back(std::to_string(fit.n_theta));
  cells.push_back(std::to_string(fit.n_kd));
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    std::array<std::string, 4> four;
    if (fitted) {
      const analysis::Analysis& a = *fit.analysis;
      if (coefficient_used(k, a.MFIT, a.METHOD)) {
        four[0] = shortest(a.values[size_t(k - 1)]);
      }
      for (const analysis::Estimate& e : a.estimates) {
        if (e.coefficient != k || !e.defined) continue;
        four[1] = shortest(e.se);
        four[2] = shortest(e.lower);
        four[3] = shortest(e.upper);
      }
    }
    for (std::string& cell : four) cells.push_back(std::move(cell));
  }
  const FitStatistics& s = fit.statistics;
  for (const std::optional<double>& v :
       {s.r2, s.ssq_theta, s.ssq_kd, s.ssq_weighted, s.rmse_theta, s.rmse_kd,
        s.aic, s.aicc, s.bic}) {
    cells.push_back(fitted ? shortest(v) : "");
  }
  cells.push_back(csv_field(notes_of(fit)));
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += cells[i];
  }
  return line + "\n";
}

}  // namespace batch
