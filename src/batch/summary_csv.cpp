/*
 * Turns one sample's fit into a row of typed cells and then into a line of CSV text. The column
 * names, the column kinds and the cells are built by three separate functions that walk the same
 * groups in the same order, so a column added to one must be added to the others at the same
 * place. Missing results become empty cells instead of being left out, which keeps every row as
 * wide as the header. Only the last step, from cell to text, deals with number format and quoting.
 */
#include "batch/summary_csv.h"

#include <cmath>

#include "batch/csv.h"
#include "batch/numbers.h"

namespace batch {

// Seven leading names, 7 x 4 coefficient names, ten trailing, nine trust, two choice and 8 x 4
// model names make 88 columns.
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
  columns.insert(columns.end(), kTrustColumns.begin(), kTrustColumns.end());
  columns.insert(columns.end(), kChoiceColumns.begin(), kChoiceColumns.end());
  for (const ModelColumn& c : kModelCoefficientColumns) {
    for (std::string_view suffix : kEstimateSuffixes) {
      columns.push_back(std::string(c.column) + std::string(suffix));
    }
  }
  return columns;
}

std::string summary_header() {
  std::string line;
  for (const std::string& column : summary_columns()) {
    // An empty line marks the first column here, which works because the first name is not empty.
    // A row needs a flag instead, since its first cell may be written as nothing.
    if (!line.empty()) line += ',';
    line += column;
  }
  return line + "\n";
}

std::string notes_of(const SampleFit& fit) {
  std::string notes = fit.reason;
  for (const Warning& warning : fit.warnings) {
    if (!notes.empty()) notes += "; ";
    notes += warning.text;
  }
  return notes;
}

std::vector<SummaryCell::Kind> summary_column_kinds() {
  using Kind = SummaryCell::Kind;
  std::vector<Kind> kinds{Kind::kText,    Kind::kText,    Kind::kText,
                          Kind::kBoolean, Kind::kInteger, Kind::kInteger,
                          Kind::kInteger};
  // With the present arrays this is 7 x 4 + 10 - 1 = 37 number columns. The one taken off is the
  // warnings column, which ends the trailing group but holds text.
  const std::size_t numbers =
      kCoefficientColumns.size() * kEstimateSuffixes.size() +
      kTrailingColumns.size() - 1;
  kinds.insert(kinds.end(), numbers, Kind::kNumber);
  kinds.push_back(Kind::kText);  // warnings
  // These nine kinds follow the order of kTrustColumns: two texts, four log10 limits, two counts
  // and a boolean.
  kinds.insert(kinds.end(), {Kind::kText, Kind::kText, Kind::kNumber,
                             Kind::kNumber, Kind::kNumber, Kind::kNumber,
                             Kind::kInteger, Kind::kInteger, Kind::kBoolean});
  kinds.insert(kinds.end(), {Kind::kNumber, Kind::kInteger});
  kinds.insert(kinds.end(),
               kModelCoefficientColumns.size() * kEstimateSuffixes.size(),
               Kind::kNumber);
  return kinds;
}

namespace {

SummaryCell text_cell(std::string text) {
  SummaryCell c;
  c.kind = SummaryCell::Kind::kText;
  c.text = std::move(text);
  return c;
}

SummaryCell integer_cell(long value) {
  SummaryCell c;
  c.kind = SummaryCell::Kind::kInteger;
  c.integer = value;
  return c;
}

// Empty unless the value is there and finite.
SummaryCell number_cell(const std::optional<double>& value) {
  SummaryCell c;
  if (value && std::isfinite(*value)) {
    c.kind = SummaryCell::Kind::kNumber;
    c.number = *value;
  }
  return c;
}

std::string written(const SummaryCell& c) {
  switch (c.kind) {
    case SummaryCell::Kind::kEmpty:
      return {};
    case SummaryCell::Kind::kNumber:
      return shortest(c.number);
    case SummaryCell::Kind::kInteger:
      return std::to_string(c.integer);
    case SummaryCell::Kind::kBoolean:
      return c.boolean ? "true" : "false";
    case SummaryCell::Kind::kText:
      return csv_field(c.text);
  }
  return {};
}

}  // namespace

// The value, se and 95 % limits of a coefficient, empty where undefined:
// the value where the coefficient takes part in the fit, the rest where the
// report would print them.
using Four = std::array<std::optional<double>, 4>;

// The value and its uncertainty are filled independently: a coefficient that takes part but has no
// defined estimate keeps its value and leaves the other three empty. k counts from 1, so its value
// sits at index k - 1.
Four classic_four(const analysis::Analysis& a, int k) {
  Four four;
  if (coefficient_used(k, a.MFIT, a.METHOD)) four[0] = a.values[size_t(k - 1)];
  for (const analysis::Estimate& e : a.estimates) {
    if (e.coefficient != k || !e.defined) continue;
    four[1] = e.se;
    four[2] = e.lower;
    four[3] = e.upper;
  }
  return four;
}

// A named model's coefficient by its key; l, Ks and omega take no part in
// a retention fit (they shape K alone).
Four named_four(const analysis::Analysis& a, std::string_view key) {
  // A key the model does not have matches nothing and returns four empty values, so callers may
  // ask for any key without checking first.
  Four four;
  for (std::size_t j = 0; j < a.model_coefficients.size(); ++j) {
    if (a.model_coefficients[j].name != key) continue;
    const bool k_only = key == "l" || key == "Ks" || key == "omega";
    if (!(k_only && a.MFIT == 1)) four[0] = a.model_coefficients[j].value;
    for (const analysis::Estimate& e : a.estimates) {
      // Estimates number the coefficients from 1 by their place in model_coefficients, so the
      // entry at j = 0 belongs to coefficient 1.
      if (e.coefficient != int(j) + 1 || !e.defined) continue;
      four[1] = e.se;
      four[2] = e.lower;
      four[3] = e.upper;
    }
  }
  return four;
}

std::vector<SummaryCell> summary_cells(const SampleFit& fit,
                                       const FitSettings& settings) {
  std::vector<SummaryCell> cells;
  cells.reserve(summary_columns().size());
  // Both conditions are needed, because the code below dereferences the analysis wherever this is
  // true.
  const bool fitted = fit.outcome == SampleOutcome::kFitted && fit.analysis;
  cells.push_back(text_cell(fit.id));
  cells.push_back(text_cell(std::string(model_name(settings))));
  cells.push_back(text_cell(std::string(outcome_name(fit.outcome))));
  // A default cell is empty, so a sample that was not fitted shows neither true nor false.
  SummaryCell converged;
  if (fitted) {
    converged.kind = SummaryCell::Kind::kBoolean;
    converged.boolean = fit.analysis->converged;
  }
  cells.push_back(converged);
  cells.push_back(fitted ? integer_cell(fit.analysis->NIT) : SummaryCell{});
  cells.push_back(integer_cell(fit.n_theta));
  cells.push_back(integer_cell(fit.n_kd));
  // A non-empty model name means the coefficients are looked up by key; otherwise they are read by
  // position from the classic values.
  const bool named = fitted && !fit.analysis->model.empty();
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    Four four;
    if (named) {
      four = named_four(*fit.analysis,
                        analysis::kCoefficientKeys[size_t(k - 1)]);
    } else if (fitted) {
      four = classic_four(*fit.analysis, k);
    }
    for (const std::optional<double>& v : four) cells.push_back(number_cell(v));
  }
  const FitStatistics& s = fit.statistics;
  // The order must match the first nine names of kTrailingColumns, as nothing but position ties a
  // statistic to its column.
  for (const std::optional<double>& v :
       {s.r2, s.ssq_theta, s.ssq_kd, s.ssq_weighted, s.rmse_theta, s.rmse_kd,
        s.aic, s.aicc, s.bic}) {
    cells.push_back(fitted ? number_cell(v) : SummaryCell{});
  }
  cells.push_back(text_cell(notes_of(fit)));

  std::string codes, texts;
  for (const analysis::Diagnostic& d : fit.diagnostics) {
    // One test serves both strings, so codes and messages stay paired by position. Two diagnostics
    // give "a;b" in one cell and "first; second" in the other.
    if (!codes.empty()) {
      codes += ';';
      texts += "; ";
    }
    codes += d.code;
    texts += d.message;
  }
  cells.push_back(text_cell(std::move(codes)));
  cells.push_back(text_cell(std::move(texts)));
  for (const std::optional<analysis::LogLimits>* limits :
       {&s.Ks_log10, &s.alpha_log10}) {
    // The limits are dereferenced only when this holds; otherwise both cells of the pair are still
    // pushed, as empty ones.
    const bool shown = fitted && limits->has_value();
    cells.push_back(
        number_cell(shown ? std::optional((*limits)->lower) : std::nullopt));
    cells.push_back(
        number_cell(shown ? std::optional((*limits)->upper) : std::nullopt));
  }
  // This depends on the starts record and not on fitted, so a sample without a usable fit can
  // still report its starts.
  if (fit.starts) {
    cells.push_back(integer_cell(fit.starts->run));
    cells.push_back(integer_cell(fit.starts->near_best));
    SummaryCell best;
    best.kind = SummaryCell::Kind::kBoolean;
    best.boolean = fit.starts->automatic_best;
    cells.push_back(best);
  } else {
    cells.insert(cells.end(), 3, SummaryCell{});
  }
  // A score without an AICc leaves both cells empty, so no rank appears beside a missing
  // difference.
  if (fit.score && fit.score->aicc) {
    cells.push_back(number_cell(fit.score->delta_aicc));
    cells.push_back(integer_cell(fit.score->rank));
  } else {
    cells.insert(cells.end(), 2, SummaryCell{});
  }
  // A classic or unfitted sample passes through here too and adds 8 x 4 empty cells, keeping the
  // row at full width.
  for (const ModelColumn& c : kModelCoefficientColumns) {
    Four four;
    if (named) four = named_four(*fit.analysis, c.key);
    for (const std::optional<double>& v : four) cells.push_back(number_cell(v));
  }
  return cells;
}

std::string summary_row(const SampleFit& fit, const FitSettings& settings) {
  std::string line;
  bool first = true;
  for (const SummaryCell& cell : summary_cells(fit, settings)) {
    if (!first) line += ',';
    first = false;
    line += written(cell);
  }
  return line + "\n";
}

}  // namespace batch
