// The estimation of one analysis: the Marquardt fit of the free coefficients
// and its statistics. `fit` is pure and records the iteration log as data;
// ESTIMATE runs it and writes the log and the final results to a report.
#ifndef KOLA_ESTIMATION_ESTIMATE_H_
#define KOLA_ESTIMATION_ESTIMATE_H_

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "estimation/fit_model.h"
#include "estimation/parallel.h"
#include "estimation/statistics.h"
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
  kFitted,          // log, statistics recorded; F holds the final model values
  kNotFitted,       // MAXIT 0: F holds the model at the given coefficients
  kNoObservations,  // NOBS 0: nothing done
  kAbandoned,       // see AbandonReason
  kCancelled,       // the cancel flag was set or the deadline passed
};

// Why a run was abandoned.
enum class AbandonReason {
  kNone,
  kModel,            // a model evaluation failed: see `model`
  kZeroCoefficient,  // a free coefficient is exactly 0 at the start
  kSumTooLarge,      // the sums of squares are not finite
};

// One entry of the iteration log, in the order the report prints them.
struct LogEntry {
  enum class Kind {
    kHeader,  // NIT SSQ and the names of the free coefficients (`block`)
    kLine,    // NIT, SSQ and the NFREE free values
    kHiddenLine,  // an iteration the report does not print (KITER)
    kWcrRule,   // WCR IS LESS THEN 0.001: CHANGED TO FIT WITH WCR=0.0
    kExpoRule,  // EXPO FIXED AT `value`
  };
  Kind kind = Kind::kLine;
  int block = 0;  // the start (0, then one more for each restart)
  int NIT = 0;
  double SSQ = 0.0;
  int NFREE = 0;
  std::array<double, kMaxFree> b{};
  double value = 0.0;  // kExpoRule
};

// The free coefficients of one start of the iteration.
struct LogBlock {
  int NFREE = 0;
  std::array<int, kMaxFree> coefficient{};  // 1..7 of each free slot
  std::array<std::string, kMaxFree> names;  // as the header prints them
};

struct FitResult {
  FitOutcome outcome = FitOutcome::kNoObservations;
  AbandonReason reason = AbandonReason::kNone;
  models::EvalStatus model = models::EvalStatus::kOk;
  std::string_view domain;   // kModel of a model that is not classic
  int zero_coefficient = 0;  // coefficient k (1-based) for kZeroCoefficient
  int NFREE = 0;             // free coefficients of the last start
  int NIT = 0;               // iterations of the final log block (kFitted)
  bool converged = false;    // kFitted: the convergence test ended it, not MAXIT
  int NOBS = 0;              // observations taken into the fit (NRET for MFIT 1)
  double SSQ = 0.0;  // sum of squares at the final coefficients (kFitted)
  // The current vector at the end: slots 8..14 hold the final coefficients
  // (or the initial ones when nothing was fitted).
  models::ParameterVector b{};  // classic types only
  FitVector vector{};           // any model: coefficient_slot(k)
  std::vector<LogEntry> log;  // every iteration, shown or not
  std::vector<LogBlock> blocks;
  FitStatistics statistics;  // kFitted
  int evaluations = 0;       // model evaluations made (EVALOBS calls)
};

// The observations of a fit: NOBS values each, retention first (NRET).
// F and R are overwritten: F with the model values of the last evaluation,
// R with the weighted residuals w (y - f).
struct FitData {
  int NOBS = 0;
  int NRET = 0;
  std::span<const double> X, Y, W;
  std::span<double> F, R;
};

// Scratch space of a fit; reuse it across fits to allocate nothing.
struct FitWorkspace {
  std::vector<double> P;  // the derivative table, kMaxFree columns of NOBS
};

struct FitOptions {
  // Evaluates the observations (and the derivative columns) in parts on its
  // threads; null: serial. The values and the sums are the same either way.
  Executor* executor = nullptr;
  // Checked between model evaluations; ends the fit as kCancelled.
  const std::atomic<bool>* cancel = nullptr;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Fewer observations than this are evaluated in one part.
  int min_part = 256;
};

// Runs the estimation (start, iteration with the WCR and EXPO rules, fit
// statistics). Changes `params` as the run does (free list in entries 1..7,
// the WCR and EXPO rule changes). No I/O; allocates only the workspace and
// the result's log. Safe to call from many threads on distinct arguments.
[[nodiscard]] FitResult fit(models::ParameterSet& params, const FitData& data,
                            const FitControls& controls,
                            FitWorkspace& workspace,
                            const FitOptions& options = {});

// The same iteration for any model: no WCR and EXPO rules, no free list
// written back; the final coefficients in result.vector. params.count and
// the flags say which coefficients are free (at most kMaxFree).
[[nodiscard]] FitResult fit(CoefficientSet& params, FitModel& model,
                            const FitData& data, const FitControls& controls,
                            FitWorkspace& workspace,
                            const FitOptions& options = {});

// The iteration log as the report prints it (KITER decides which lines the
// fit recorded).
void write_fit_log(textio::Report& report, std::span<const LogEntry> log,
                   std::span<const LogBlock> blocks);

// Runs `fit` on `obs` and writes the log and, when fitted, the final
// results to `report`; changes `obs` (NOBS := NRET for MFIT 1; F, R).
// Writes no abandon line itself.
[[nodiscard]] FitResult ESTIMATE(models::ParameterSet& params,
                                 models::ObservationSet& obs,
                                 const FitControls& controls,
                                 textio::Report& report);

// The line that closes an abandoned run (e.g. "PARAMETER N IS TOO SMALL,
// THIS CASE IS NOT EXECUTED"), without carriage control; empty for any other
// outcome.
[[nodiscard]] std::string abandon_line(const FitResult& result);

// That line to IOUT alone, after its blank record; nothing for any other
// outcome.
void write_abandon_line(textio::Report& report, const FitResult& result);

}  // namespace estimation

#endif  // KOLA_ESTIMATION_ESTIMATE_H_
