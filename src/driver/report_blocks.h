// The blocks that frame a run report and present its results: the header
// box, the observed-and-fitted tables, the sums of squares and the end of
// problem.
#ifndef KOLA_DRIVER_REPORT_BLOCKS_H_
#define KOLA_DRIVER_REPORT_BLOCKS_H_

#include <string_view>

#include "frontend/run_settings.h"
#include "models/observations.h"
#include "textio/report.h"

namespace driver {

// The header box: title, model line, analysis lines (MAXIT not 0), MTYPE
// and METHOD.
void write_header_box(textio::Report& report,
                      const frontend::RunSettings& settings, int log_flag);

// Said right after the header box when the data file holds more records
// than are read.
void write_records_limit(textio::Report& report);

// Sums of squares of the deviations, unweighted and weighted, per group.
struct SumsOfSquares {
  double retention = 0.0, retention_weighted = 0.0;
  double kd = 0.0, kd_weighted = 0.0;
};

// The observed-and-fitted (or calculated) tables. Writes R := Y - F for the
// rows shown and returns their sums of squares.
SumsOfSquares write_observed_and_fitted(textio::Report& report,
                                        models::ObservationSet& obs,
                                        const frontend::RunSettings& settings);

void write_sums_of_squares(textio::Report& report, const SumsOfSquares& sums);

// END OF PROBLEM and the form-feed record that closes every report.
void write_end_of_problem(textio::Report& report);

}  // namespace driver

#endif  // KOLA_DRIVER_REPORT_BLOCKS_H_
