// The estimation of one analysis: the Marquardt fit of the free coefficients
// and its statistics, writing the iteration log and the final results.
#ifndef KOLA_ESTIMATION_ESTIMATE_H_
#define KOLA_ESTIMATION_ESTIMATE_H_

#include <string_view>

#include "models/evalobs.h"
#include "models/observations.h"
#include "models/parameter_set.h"
#include "textio/report.h"

namespace estimation {

struct FitControls {
  int MAXIT = 0;
  int KITER = 0;
  int MFIT = 0;
  int MTYPE = 3;
  int METHOD = 1;
};

enum class FitOutcome {
  kFitted,          // log, statistics written; F holds the final model values
  kNotFitted,       // MAXIT 0: F holds the model at the given coefficients
  kNoObservations,  // NOBS 0: nothing done
  kAbandoned,       // see Abandon
};

// Why a run was abandoned.
enum class AbandonReason {
  kNone,
  kModel,            // a model evaluation failed: see `model`
  kZeroCoefficient,  // a free coefficient is exactly 0 at the start
  kSumTooLarge,      // the sums of squares are not finite
};

struct FitResult {
  FitOutcome outcome = FitOutcome::kNoObservations;
  AbandonReason reason = AbandonReason::kNone;
  models::EvalStatus model = models::EvalStatus::kOk;
  int zero_coefficient = 0;  // 1..7 for kZeroCoefficient
  int NFREE = 0;             // free coefficients of the last start
  int NIT = 0;               // iterations of the final log block (kFitted)
  double SSQ = 0.0;  // sum of squares at the final coefficients (kFitted)
  // The current vector at the end: slots 8..14 hold the final coefficients
  // (or the initial ones when nothing was fitted).
  models::ParameterVector b{};
};

// Runs the estimation (start, iteration with the WCR and EXPO rules, fit
// statistics). Changes `params` as the run does (free list in entries 1..7,
// the WCR and EXPO rule changes) and `obs` (NOBS := NRET for MFIT 1; F, R).
// Writes its lines to `report`; writes no abandon line itself.
[[nodiscard]] FitResult ESTIMATE(models::ParameterSet& params,
                                 models::ObservationSet& obs,
                                 const FitControls& controls,
                                 textio::Report& report);

// The line that closes an abandoned run, to IOUT alone (e.g. "PARAMETER N IS
// TOO SMALL, THIS CASE IS NOT EXECUTED"); nothing for any other outcome.
void write_abandon_line(textio::Report& report, const FitResult& result);

}  // namespace estimation

#endif  // KOLA_ESTIMATION_ESTIMATE_H_
