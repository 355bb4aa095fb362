// The classic settings and data as an analysis Problem, and the settings as
// an Analysis leaves them.
#ifndef KOLA_CLASSIC_PROBLEM_H_
#define KOLA_CLASSIC_PROBLEM_H_

#include "analysis/analysis.h"
#include "classic/run_settings.h"
#include "models/observations.h"

namespace classic {

// The run of `settings` on the observations read from the data file
// (retention 1..NRET, K/D NRET+1..NOBS).
[[nodiscard]] analysis::Problem problem_of(const RunSettings& settings,
                                           const models::ObservationSet& obs);

// Changes the settings as the run changed them: MTYPE, MFIT, MAXIT, PALL,
// W1, the coefficients and their flags, and the free list.
void apply_run(RunSettings& settings, const analysis::Analysis& a);

}  // namespace classic

#endif  // KOLA_CLASSIC_PROBLEM_H_
