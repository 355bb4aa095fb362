// One analysis as a value: a Problem (the observations and the settings of
// one run) goes in, an Analysis (everything the run found) comes out. The
// console report, kolafit's CSV and JSON, the figures, Python and the web
// page are all rendered from it, so they show the same numbers.
//
// analyse() does no I/O and keeps no global state: it is deterministic and
// may be called from many threads at once on distinct arguments.
#ifndef KOLA_ANALYSIS_ANALYSIS_H_
#define KOLA_ANALYSIS_ANALYSIS_H_

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "estimation/estimate.h"
#include "estimation/parallel.h"
#include "models/evalobs.h"
#include "models/parameter_set.h"
#include "models/proptable.h"

namespace analysis {

// The seven coefficients, k = 1..7 (index k - 1): WCR, WCS, Alpha, n, m, l,
// Ks. Their keys in kolafit, JSON and Python; units cm and cm/d there.
inline constexpr int kCoefficients = models::kCoefficients;
inline constexpr std::array<std::string_view, 7> kCoefficientKeys{
    "theta_r", "theta_s", "alpha", "n", "m", "l", "Ks"};

struct Observation {
  double x = 0.0;  // retention: pressure head; K/D: water content or head
  double y = 0.0;  // water content; K or D (not yet a logarithm)
  double w = 0.0;  // weight; below 0.001 stands for "not given" (1)
};

struct Coefficient {
  std::string name;  // as the report prints it (5 characters in KOLA.CTL)
  double value = 0.0;
  bool free = false;
};

// What one run needs. The settings carry the control file's meanings:
// MTYPE 1..6 (another value becomes 3), METHOD 1..6 (the kind of K/D data:
// 1 K(theta), 2 log K(theta), 3 K(h), 4 log K(h), 5 D(theta), 6 log D(theta)),
// MFIT 0 both, 1 retention only, 2 K/D only, 3 forward problem.
struct Problem {
  std::vector<Observation> retention;
  std::vector<Observation> kd;
  int MTYPE = 3;
  int METHOD = 1;
  int MFIT = 0;
  std::array<Coefficient, kCoefficients> coefficients;
  double W1 = 1.0;
  int MAXIT = 0;
  int KITER = 0;
  int NPTS = 0;
  bool property_table = false;  // PALL 1
  // Empty: the classic type MTYPE with `coefficients`. Otherwise a model
  // after the classic six ("kosugi-mualem", "durner-mualem", "fx-mualem",
  // "pdi"; see named_models.h) with `model_coefficients` in its table's
  // order (their names are not read: the table's are used), or, when those
  // are empty, automatic start values (the best of several starts). MTYPE
  // and `coefficients` are then not used.
  std::string model;
  std::vector<Coefficient> model_coefficients;
};

// Scratch space of analyse(); a caller that runs many analyses one after
// another may keep one and pass it, to allocate less.
struct Workspace {
  std::vector<double> X, Y, W, F, R;
  estimation::FitWorkspace fit;
};

struct Options {
  // Evaluates one large problem in parts on the executor's threads; null:
  // serial. The result is the same bit for bit either way.
  estimation::Executor* executor = nullptr;
  // Checked between model evaluations: the analysis ends as kCancelled.
  const std::atomic<bool>* cancel = nullptr;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  Workspace* workspace = nullptr;
  // Fewer observations than this are evaluated in one part.
  int min_part = 256;
};

enum class Outcome {
  kFitted,          // the iteration ran: converged or stopped at MAXIT
  kNotFitted,       // MAXIT 0 (and the forward problem): values calculated
  kNoObservations,  // nothing to fit or calculate
  kAbandoned,       // see AbandonReason; the report ends at abandon_line
  kCancelled,       // the cancel flag or the deadline stopped it
};

enum class AbandonReason {
  kNone,
  kNoLogarithm,      // a K/D value <= 0 under a log fit
  kNothingToWeight,  // the K/D data give nothing to balance the weights by
  kModel,            // a coefficient set outside the model's domain
  kZeroCoefficient,  // a free coefficient is exactly 0 at the start
  kSumTooLarge,      // the sums of squares are not finite
};

// A setting the run changed, in the order the run changes them.
struct SettingChange {
  std::string item;      // "MAXIT", "PALL", "MFIT", "MTYPE", "INDEX", "VALUE", "W1"
  int coefficient = 0;   // 1..7 for INDEX and VALUE, else 0
  double before = 0.0;
  double after = 0.0;
  std::string why;  // e.g. "forward problem", "n restricted to 1.05 or more"
};

// A row of the observed-data tables, as the report prints it.
struct PreparedRow {
  int number = 0;  // 1-based, as printed
  double x = 0.0, y = 0.0, w = 0.0;
};

// A row of the observed-and-fitted tables. y and f on the scale fitted
// (log10 K or D under a log fit); r = y - f; w the weight the fit used.
struct FittedRow {
  int number = 0;
  double x = 0.0, y = 0.0, f = 0.0, r = 0.0, w = 0.0;
};

// Unweighted and weighted (w r)^2 sums, per group, as the report's.
struct SumsOfSquares {
  double retention = 0.0, retention_weighted = 0.0;
  double kd = 0.0, kd_weighted = 0.0;
  double all() const { return retention + kd; }
  double all_weighted() const { return retention_weighted + kd_weighted; }
};

// A free coefficient's final results. `defined` false where the report
// prints dashes; se, t, lower, upper are then not to be used.
struct Estimate {
  int coefficient = 0;  // 1..7
  std::string name;
  double value = 0.0;
  bool defined = false;
  double se = 0.0;
  double t = 0.0;
  double lower = 0.0, upper = 0.0;  // 95% confidence limits
};

struct Analysis {
  Outcome outcome = Outcome::kNoObservations;
  AbandonReason abandon_reason = AbandonReason::kNone;
  models::EvalStatus model_status = models::EvalStatus::kOk;  // kModel
  int abandon_observation = 0;  // kNoLogarithm: the observation (1-based)
  double abandon_value = 0.0;   // kNoLogarithm: its K/D value
  int zero_coefficient = 0;     // kZeroCoefficient: 1..7
  std::string abandon_line;     // the report's own line, without a blank

  // The settings as adjusted to the kind of analysis, before the fit (the
  // header box and the initial-values table show these).
  int MTYPE = 3;
  int METHOD = 1;
  int MFIT = 0;
  int MAXIT = 0;
  bool property_table = false;
  bool log_transformed = false;  // K/D fitted on log10
  models::ParameterSet initial;  // coefficients and flags as adjusted
  // The settings as the run leaves them: the WCR and EXPO rules' changes,
  // the free list in entries 1..free_list_written, W1 as used.
  models::ParameterSet parameters;
  int free_list_written = 0;
  double W1 = 1.0;
  std::vector<SettingChange> changes;

  // The prepared observations: retention 0..NRET-1, K/D NRET..NOBS-1 (the
  // log transform applied, weights times W12 for K/D), as the fit took them.
  int NOBS = 0;
  int NRET = 0;
  std::vector<double> X, Y, W;
  std::vector<PreparedRow> prepared_retention, prepared_kd;  // as printed
  bool weights_computed = false;  // W2, W12 below are the ones used
  double W2 = 1.0, W12 = 1.0;

  // The iteration (kFitted): the log in order, every iteration included.
  std::vector<estimation::LogEntry> log;
  std::vector<estimation::LogBlock> blocks;
  int NIT = 0;             // iterations of the final block
  bool converged = false;  // by the convergence test, not by reaching MAXIT
  int NFREE = 0;
  int evaluations = 0;     // model evaluations made
  double SSQ = 0.0;        // the weighted sum of squares of the fit

  // The final coefficients (kFitted, kNotFitted: the values evaluated),
  // coefficient k at index k - 1; for each free one its statistics.
  std::array<double, kCoefficients> values{};
  std::vector<Estimate> estimates;
  // correlation[i][j], j <= i < NFREE, in free-coefficient order; may be
  // non-finite where the normal matrix is singular.
  estimation::Matrix correlation{};
  std::optional<double> RSQUARED;

  // Observed and fitted (kFitted, kNotFitted).
  bool has_fitted = false;
  std::vector<FittedRow> fitted_retention, fitted_kd;
  SumsOfSquares sums;

  // The property table (when asked and the outcome is kFitted, kNotFitted
  // or kNoObservations).
  std::optional<models::PropertyTable> table;

  // A model after the classic six (Problem::model): its name and its
  // coefficients in table order, as fitted (kFitted) or as given. MTYPE is 0
  // then, `values`, `initial` and `parameters` are not used, and an
  // Estimate's `coefficient` counts in this table (1-based). Empty for the
  // classic types.
  std::string model;
  std::vector<Coefficient> model_coefficients;
  std::vector<Coefficient> model_initial;  // the start the fit began from
  std::string_view domain;  // kModel: the coefficient table's message
};

// Runs one analysis.
[[nodiscard]] Analysis analyse(const Problem& problem,
                               const Options& options = {});

// The first half of analyse(): the settings adjusted and the observations
// prepared, nothing fitted (outcome kNotFitted, or kAbandoned by the
// preparation). The observed-data tables come from it alone.
[[nodiscard]] Analysis prepare(const Problem& problem);

// The iteration's record moved from `fit` into `a`: the log and its blocks,
// NIT, converged, NFREE, evaluations and SSQ.
void take_fit_record(Analysis& a, estimation::FitResult& fit);

// The observed-and-fitted rows and the sums of squares of `a` (by a.MFIT)
// from the prepared observations and the model values F; NOBS values each.
void observed_and_fitted(Analysis& a, std::span<const double> X,
                         std::span<const double> Y, std::span<const double> F,
                         std::span<const double> W, int NRET, int NOBS);

// Human words for an outcome ("converged", "stopped at MAXIT", ...).
[[nodiscard]] std::string_view outcome_name(const Analysis& a);

}  // namespace analysis

#endif  // KOLA_ANALYSIS_ANALYSIS_H_
