// The classic run report rendered from an Analysis: the header box, the
// initial values, the observed-data tables and weights, the iteration log
// and final results, the observed-and-fitted tables, the sums of squares,
// the property table (with its two plot files) and END OF PROBLEM.
#ifndef KOLA_CLASSIC_REPORT_H_
#define KOLA_CLASSIC_REPORT_H_

#include "analysis/analysis.h"
#include "classic/run_settings.h"
#include "models/parameter_set.h"
#include "models/proptable.h"
#include "textio/report.h"

namespace classic {

// What the report shows of the data file beyond the Analysis.
struct ReportInput {
  int NOBS = 0;                 // observations read
  bool records_beyond = false;  // the file holds more records than are read
};

// The whole report of one run. `settings` are the run's settings as they
// were before it (TITLE, POBS and the plot file names come from them; the
// adjusted items from `a`). The plot files are opened through `plots`.
void write_report(textio::Report& report, const RunSettings& settings,
                  const analysis::Analysis& a, const ReportInput& input,
                  models::PlotFiles& plots);

// The settings as the header box and the initial-values table show them:
// MTYPE, MFIT, MAXIT, PALL and the coefficients as the run adjusted them.
[[nodiscard]] RunSettings settings_as_adjusted(const RunSettings& settings,
                                               const analysis::Analysis& a);

// The blocks, for callers that assemble a report of their own.

// The header box: title, model line, analysis lines (MAXIT not 0), MTYPE
// and METHOD.
void write_header_box(textio::Report& report, const RunSettings& settings,
                      int log_flag);

// Said right after the header box when the data file holds more records
// than are read.
void write_records_limit(textio::Report& report);

// The table of initial values: the coefficients as adjusted for the run, and
// their fit flags (all 0 when there are no observations).
void write_initial_values(textio::Report& report,
                          const models::ParameterSet& params, int NOBS);

// The observed-data tables (by POBS), then the preparation's abandon line or
// the weights block.
void write_observed_data(textio::Report& report, const analysis::Analysis& a,
                         int POBS);

// The line that closes an abandoned run, to IOUT alone.
void write_abandon_line(textio::Report& report, const analysis::Analysis& a);

// The observed-and-fitted (or calculated) tables.
void write_observed_and_fitted(textio::Report& report,
                               const analysis::Analysis& a);

// Sums of squares of the deviations, unweighted and weighted, per group.
void write_sums_of_squares(textio::Report& report,
                           const analysis::SumsOfSquares& sums);

// END OF PROBLEM and the form-feed record that closes every report.
void write_end_of_problem(textio::Report& report);

}  // namespace classic

#endif  // KOLA_CLASSIC_REPORT_H_
