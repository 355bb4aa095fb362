/*
 * Runs one analysis from the problem to its results: settings are adjusted, observations prepared,
 * coefficients fitted and the outcome gathered in an Analysis. prepare ends after the preparation;
 * analyse goes on to the fit, or passes a problem that names a model to analyse_named. The working
 * state is a Stage whose Arrays refer to the vectors of a Workspace, so the preparation rewrites
 * the same memory the fit then reads. settle copies the final settings and data out and has to run
 * on the abandoned paths too.
 */
#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "analysis/named_models.h"
#include "textio/layout.h"

namespace analysis {
namespace {

constexpr textio::Layout kNoLogarithm{
    "(/,5X,'OBSERVATION',I5,' HAS A K/D VALUE OF',E12.4,' WITHOUT "
    "LOGARITHM,',' THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kNothingToWeight{
    "(/,5X,'NO NONZERO CONDUCTIVITY/DIFFUSIVITY DATA TO WEIGHT, THIS CASE IS "
    "NOT',' EXECUTED')"};

// Weights below this stand for a weight not given.
constexpr double kWeightGiven = 0.001;
// Pressure heads are kept off zero, so that their logarithms exist.
constexpr double kSmallestHead = 1e-5;

// The line of a rendered abandon layout, without the blank record before it
// and without its carriage-control column.
std::string line_of(const textio::Rendered& r) {
  const std::string& last = r.records.back();
  return last.size() > 1 ? last.substr(1) : std::string();
}

// The settings of one run as the console keeps them.
struct Settings {
  // PALL is 1 when the property table is wanted and 0 otherwise.
  int MTYPE, METHOD, MFIT, MAXIT, PALL;
  double W1;
  models::ParameterSet params;
};

// Assigns settings and keeps a record of those that really change. The adjustments go through set,
// so that the report of changes stays complete.
class Changes {
 public:
  explicit Changes(std::vector<SettingChange>& out) : out_(out) {}
  void set(int& item, int value, std::string_view name, std::string_view why,
           int coefficient = 0) {
    // Recorded before the assignment, while item still holds the old value.
    if (item != value) add(name, coefficient, item, value, why);
    item = value;
  }
  void set(double& item, double value, std::string_view name,
           std::string_view why, int coefficient = 0) {
    // Bit-level comparison: a restriction that leaves n as it was is no
    // change, one that turns -0 into 0 is.
    if (!(item == value && std::signbit(item) == std::signbit(value))) {
      add(name, coefficient, item, value, why);
    }
    item = value;
  }

 private:
  void add(std::string_view name, int coefficient, double before,
           double after, std::string_view why) {
    out_.push_back({std::string(name), coefficient, before, after,
                    std::string(why)});
  }
  // Refers to the caller's list, which must outlive this object.
  std::vector<SettingChange>& out_;
};

// The adjustments of the settings to the kind of analysis, in their order.
// Returns the log-transform flag.
int adjust_settings(Settings& s, int NOBS, int NRET, Changes& changes) {
  models::ParameterSet& p = s.params;
  // Nothing is to be fitted in these cases: the iterations are set to 0 and the property table is
  // switched on even if it was not asked for.
  if (s.MFIT == 3 || NOBS == 0) {
    const char* why = s.MFIT == 3 ? "forward problem" : "no observations";
    changes.set(s.MAXIT, 0, "MAXIT", why);
    changes.set(s.PALL, 1, "PALL", why);
  }
  // Comes before the rules that read MFIT, so a problem without retention data is treated below as
  // MFIT 2 even if it was given as 1.
  if (NRET == 0 && s.MFIT != 3) {
    changes.set(s.MFIT, 2, "MFIT", "no retention data");
  }
  // An MTYPE such as 0 or 7 becomes 3 ahead of the switch and so gets the n and m rules of type 3
  // as well.
  if (s.MTYPE < 1 || s.MTYPE > 6) {
    changes.set(s.MTYPE, 3, "MTYPE", "not a model type");
  }
  if (s.MFIT == 1) {
    changes.set(p.flag(6), 0, "INDEX", "retention data only", 6);
    changes.set(p.flag(7), 0, "INDEX", "retention data only", 7);
  }
  // This covers METHOD 1, 2, 5 and 6. With 3 and 4 the K/D data are given against pressure head,
  // and alpha, coefficient 3, may stay free.
  if (s.MFIT == 2 && (s.METHOD <= 2 || s.METHOD >= 5)) {
    changes.set(p.flag(3), 0, "INDEX",
                "K/D data against water content only", 3);
  }
  // 1.05 and 2.05 here against EVALOBS's 1.005 and 2.005: the two bounds
  // differ on purpose.
  switch (s.MTYPE) {
    // n is restricted first because m is computed from it: n = 1.02 becomes 1.05, and m = 1 -
    // 1/1.05, about 0.048.
    case 3:
      changes.set(p.value(4), std::max(1.05, p.value(4)), "VALUE",
                  "n restricted to 1.05 or more", 4);
      changes.set(p.value(5), 1.0 - 1.0 / p.value(4), "VALUE",
                  "m = 1 - 1/n", 5);
      break;
    // The same order as for type 3: n = 2 would make m zero; raised to 2.05 it gives about 0.024.
    case 4:
      changes.set(p.value(4), std::max(2.05, p.value(4)), "VALUE",
                  "n restricted to 2.05 or more", 4);
      changes.set(p.value(5), 1.0 - 2.0 / p.value(4), "VALUE",
                  "m = 1 - 2/n", 5);
      break;
    case 5:
    case 6:
      // The bound is the float 0.005 widened to double, which is not exactly the double 0.005;
      // writing it as a plain double would shift the limit slightly.
      changes.set(p.value(4),
                  std::max(static_cast<double>(0.005f), p.value(4)), "VALUE",
                  "n restricted to 0.005 or more", 4);
      changes.set(p.value(5), 1.0, "VALUE", "m = 1 for Brooks and Corey", 5);
      break;
    default:
      break;
  }
  if (s.MTYPE >= 3) {
    changes.set(p.flag(5), 0, "INDEX", "m follows from n", 5);
  }
  // METHOD 2, 4 and 6 work with log10 of K or D. A fit of retention data alone has nothing to
  // transform, so the flag is cleared for MFIT 1.
  int log_flag = s.METHOD % 2 == 0 && s.METHOD >= 2 && s.METHOD <= 6 ? 1 : 0;
  if (s.MFIT == 1) log_flag = 0;
  // K/D data against head, without retention data: both water contents are held at their given
  // values.
  if (s.MFIT == 2 && (s.METHOD == 3 || s.METHOD == 4)) {
    changes.set(p.flag(1), 0, "INDEX", "K/D data only", 1);
    changes.set(p.flag(2), 0, "INDEX", "K/D data only", 2);
  }
  return log_flag;
}

// Retention rows come first, at 0 to NRET - 1, and K/D rows follow up to NOBS - 1. The vectors
// belong to the Workspace; the preparation may lower both counts.
struct Arrays {
  std::vector<double>& X;
  std::vector<double>& Y;
  std::vector<double>& W;
  int NOBS;
  int NRET;
};

// The preparation of the observations in place (NOBS > 0): clamps, default
// weights, logarithms, compaction of K/D-only data, the balancing weights.
// Records the rows of the observed-data tables as they are printed. Returns
// false when the run is abandoned (the reason set in `a`).
bool prepare_observations(Arrays& obs, Settings& s, int log_flag,
                          Analysis& a, Changes& changes) {
  const int MFIT = s.MFIT;
  const int METHOD = s.METHOD;
  std::vector<double>& X = obs.X;
  std::vector<double>& Y = obs.Y;
  std::vector<double>& W = obs.W;

  double SR = 0.0;
  if (MFIT != 2) {
    a.prepared_retention.reserve(size_t(obs.NRET));
    for (int i = 0; i < obs.NRET; ++i) {
      X[i] = std::max(X[i], kSmallestHead);
      if (W[i] < kWeightGiven) W[i] = 1.0;
      // Summed with the default weight already in place; after the division below, SR is the mean
      // of |W * Y| over the retention rows.
      SR += std::abs(W[i] * Y[i]);
      a.prepared_retention.push_back({i + 1, X[i], Y[i], W[i]});
    }
    if (obs.NRET > 0) SR /= obs.NRET;
    if (MFIT == 1) return true;
  }

  double SK = 0.0;
  // With MFIT 2 and no separate K/D rows, the rows given as retention data are taken as the K/D
  // data.
  if (MFIT == 2 && obs.NRET == obs.NOBS) obs.NRET = 0;
  // For MFIT 2 the K/D rows move to the front: with NRET = 10, row 10 goes to row 0. As j is never
  // above i, the ascending loop overwrites only rows it has already read.
  const int shift = MFIT == 2 ? obs.NRET : 0;
  a.prepared_kd.reserve(size_t(obs.NOBS - obs.NRET));
  for (int i = obs.NRET; i < obs.NOBS; ++i) {
    const int j = i - shift;
    X[j] = X[i];
    if (METHOD == 3 || METHOD == 4) X[j] = std::max(X[j], kSmallestHead);
    const double value = Y[i];
    if (log_flag == 1) {
      // Written as a negation so that NaN is refused along with zero and negative values.
      if (!(value > 0.0)) {
        a.abandon_reason = AbandonReason::kNoLogarithm;
        // Counted from 1 and after the move, so it matches the numbering of prepared_kd.
        a.abandon_observation = j + 1;
        a.abandon_value = value;
        a.abandon_line = line_of(textio::render(kNoLogarithm, j + 1, value));
        return false;
      }
      Y[j] = std::log10(value);
    } else {
      Y[j] = value;
    }
    W[j] = W[i];
    if (W[j] < kWeightGiven) W[j] = 1.0;
    SK += std::abs(W[j] * Y[j]);
    a.prepared_kd.push_back({j + 1, X[j], Y[j], W[j]});
  }
  // The counts follow the move only now, because the loop above still needed the old ones.
  if (MFIT == 2) {
    obs.NOBS -= obs.NRET;
    obs.NRET = 0;
  }

  // Without iterations no balancing takes place, and the weights stay as given or set to 1.
  if (s.MAXIT == 0) return true;
  if (s.W1 < kWeightGiven) changes.set(s.W1, 1.0, "W1", "W1 not given");
  const int kd_count = obs.NOBS - obs.NRET;
  double W2 = 1.0;
  // With MFIT 2 there is no retention data to balance against, so W2 stays 1 and only W1 scales
  // the weights.
  if (MFIT != 2 && kd_count > 0) {
    SK /= kd_count;
    // Nothing to balance against: the fit would divide by zero.
    if (!(SK > 0.0)) {
      a.abandon_reason = AbandonReason::kNothingToWeight;
      a.abandon_line = line_of(textio::render(kNothingToWeight));
      return false;
    }
    // Brings the mean weighted size of the K/D data to that of the retention data: SR = 0.3 and SK
    // = 1.5 give W2 = 0.2, and with W1 = 1 the K/D weights are multiplied by 0.2.
    W2 = SR / SK;
  }
  const double W12 = s.W1 * W2;
  a.weights_computed = true;
  a.W2 = W2;
  a.W12 = W12;
  for (int i = obs.NRET; i < obs.NOBS; ++i) W[i] *= W12;
  return true;
}

AbandonReason abandon_reason_of(const estimation::FitResult& fit) {
  switch (fit.reason) {
    case estimation::AbandonReason::kModel:
      return AbandonReason::kModel;
    case estimation::AbandonReason::kZeroCoefficient:
      return AbandonReason::kZeroCoefficient;
    case estimation::AbandonReason::kSumTooLarge:
      return AbandonReason::kSumTooLarge;
    case estimation::AbandonReason::kNone:
      break;
  }
  return AbandonReason::kNone;
}

// The first half of a run: the settings adjusted, the observations in the
// workspace and prepared. Returns false when the preparation abandons.
struct Stage {
  Settings s;
  Arrays obs;
  int log_flag;
};

bool prepare_stage(const Problem& problem, Workspace& ws, Analysis& a,
                   Stage& st) {
  Settings& s = st.s;
  s = Settings{problem.MTYPE,      problem.METHOD, problem.MFIT,
               problem.MAXIT,      problem.property_table ? 1 : 0,
               problem.W1,         {}};
  for (int k = 1; k <= kCoefficients; ++k) {
    const Coefficient& c = problem.coefficients[size_t(k - 1)];
    s.params.name(k) = c.name;
    s.params.value(k) = c.value;
    s.params.flag(k) = c.free ? 1 : 0;
  }

  const int NRET = int(problem.retention.size());
  const int NOBS = NRET + int(problem.kd.size());
  // Resizing keeps the capacity of a workspace that is used again. F and R are set to zero because
  // they may hold values of an earlier run.
  ws.X.resize(size_t(NOBS));
  ws.Y.resize(size_t(NOBS));
  ws.W.resize(size_t(NOBS));
  ws.F.assign(size_t(NOBS), 0.0);
  ws.R.assign(size_t(NOBS), 0.0);
  {
    size_t i = 0;
    // Retention before K/D: NRET serves as the boundary between the two groups and relies on this
    // order.
    for (const auto* group : {&problem.retention, &problem.kd}) {
      for (const Observation& o : *group) {
        ws.X[i] = o.x;
        ws.Y[i] = o.y;
        ws.W[i] = o.w;
        ++i;
      }
    }
  }

  Changes changes(a.changes);
  // Must precede prepare_observations, which works with the adjusted MFIT and METHOD.
  st.log_flag = adjust_settings(s, NOBS, NRET, changes);
  a.MTYPE = s.MTYPE;
  a.METHOD = s.METHOD;
  a.MFIT = s.MFIT;
  a.MAXIT = s.MAXIT;
  a.property_table = s.PALL == 1;
  a.log_transformed = st.log_flag == 1;
  // Kept apart from s.params, which the fit may still change.
  a.initial = s.params;

  st.obs.NOBS = NOBS;
  st.obs.NRET = NRET;
  bool abandoned = false;
  // The call returns true to go on, hence the negation. Without observations it is skipped, and
  // the run continues.
  if (NOBS > 0) abandoned = !prepare_observations(st.obs, s, st.log_flag, a, changes);
  if (abandoned) a.outcome = Outcome::kAbandoned;
  return !abandoned;
}

// The settings and the observations as the run leaves them.
void settle(const Stage& st, const Workspace& ws, Analysis& a) {
  a.parameters = st.s.params;
  a.W1 = st.s.W1;
  a.NOBS = st.obs.NOBS;
  a.NRET = st.obs.NRET;
  // Only the first NOBS entries are copied: after the rows have moved up, the vectors are longer
  // than the data.
  a.X.assign(ws.X.begin(), ws.X.begin() + st.obs.NOBS);
  a.Y.assign(ws.Y.begin(), ws.Y.begin() + st.obs.NOBS);
  a.W.assign(ws.W.begin(), ws.W.begin() + st.obs.NOBS);
}

}  // namespace

Analysis prepare(const Problem& problem) {
  Analysis a;
  Workspace ws;
  // The Stage holds references to the vectors of ws, so ws has to be declared first and live
  // longer.
  Stage st{{}, {ws.X, ws.Y, ws.W, 0, 0}, 0};
  // On failure prepare_stage has already set kAbandoned.
  if (prepare_stage(problem, ws, a, st)) a.outcome = Outcome::kNotFitted;
  settle(st, ws, a);
  return a;
}

Analysis analyse(const Problem& problem, const Options& options) {
  if (!problem.model.empty()) return analyse_named(problem, options);
  Analysis a;
  Workspace local;
  // A workspace from the caller saves allocations between runs; it must not be shared by runs that
  // overlap, since its vectors are rewritten here.
  Workspace& ws = options.workspace != nullptr ? *options.workspace : local;
  Stage st{{}, {ws.X, ws.Y, ws.W, 0, 0}, 0};
  const bool prepared = prepare_stage(problem, ws, a, st);
  Settings& s = st.s;
  Arrays& obs = st.obs;
  if (!prepared) {
    settle(st, ws, a);
    return a;
  }

  const estimation::FitControls controls{.MAXIT = s.MAXIT,
                                         .KITER = problem.KITER,
                                         .MFIT = s.MFIT,
                                         .MTYPE = s.MTYPE,
                                         .METHOD = s.METHOD};
  const estimation::FitData data{obs.NOBS, obs.NRET, ws.X, ws.Y, ws.W,
                                 ws.F,     ws.R};
  const estimation::FitOptions fit_options{.executor = options.executor,
                                           .cancel = options.cancel,
                                           .deadline = options.deadline,
                                           .min_part = options.min_part};
  // The fit may alter values and flags in s.params; this copy lets the loop below find and report
  // what it changed.
  const models::ParameterSet before_fit = s.params;
  estimation::FitResult fit =
      estimation::fit(s.params, data, controls, ws.fit, fit_options);
  for (int k = 1; k <= kCoefficients; ++k) {
    // Counted from the flags before the fit, so a coefficient that the fit itself fixes is still
    // included.
    a.free_list_written += a.initial.flag(k) != 0 ? 1 : 0;
    if (s.params.flag(k) != before_fit.flag(k)) {
      // The reason is inferred from the position: a change to coefficient 1 is put down to the WCR
      // rule, one to another coefficient to the EXPO rule.
      a.changes.push_back({"INDEX", k, double(before_fit.flag(k)),
                           double(s.params.flag(k)),
                           k == 1 ? "WCR rule" : "EXPO rule"});
    }
    if (s.params.value(k) != before_fit.value(k)) {
      a.changes.push_back({"VALUE", k, before_fit.value(k), s.params.value(k),
                           k == 1 ? "WCR rule" : "EXPO rule"});
    }
  }
  // For these two outcomes the count from the preparation is kept. It has to be settled before
  // settle, which copies that many rows.
  if (fit.outcome != estimation::FitOutcome::kNoObservations &&
      fit.outcome != estimation::FitOutcome::kCancelled) {
    obs.NOBS = fit.NOBS;  // NRET for MFIT 1
  }
  settle(st, ws, a);
  // Moves the log and the blocks out of fit, so from here on they have to be read from a.
  take_fit_record(a, fit);

  switch (fit.outcome) {
    case estimation::FitOutcome::kCancelled:
      a.outcome = Outcome::kCancelled;
      return a;
    case estimation::FitOutcome::kAbandoned:
      a.outcome = Outcome::kAbandoned;
      a.abandon_reason = abandon_reason_of(fit);
      a.model_status = fit.model;
      a.zero_coefficient = fit.zero_coefficient;
      a.abandon_line = estimation::abandon_line(fit);
      return a;
    case estimation::FitOutcome::kNoObservations:
      a.outcome = Outcome::kNoObservations;
      // Without a fit the coefficients come from the settings; the values and the property table
      // below both read fit.b.
      for (int k = 1; k <= kCoefficients; ++k) {
        fit.b[models::slot_of(k)] = s.params.value(k);
      }
      break;
    case estimation::FitOutcome::kNotFitted:
      a.outcome = Outcome::kNotFitted;
      break;
    case estimation::FitOutcome::kFitted:
      a.outcome = Outcome::kFitted;
      break;
  }
  for (int k = 1; k <= kCoefficients; ++k) {
    a.values[size_t(k - 1)] = fit.b[models::slot_of(k)];
  }

  if (fit.outcome == estimation::FitOutcome::kFitted) {
    const estimation::FitStatistics& st = fit.statistics;
    a.correlation = st.correlation;
    a.RSQUARED = st.RSQUARED;
    // Estimate j carries no coefficient number of its own; entry j of the last block supplies it.
    const estimation::LogBlock& block = a.blocks.back();
    for (int j = 0; j < st.NFREE; ++j) {
      const estimation::CoefficientEstimate& e = st.estimates[size_t(j)];
      a.estimates.push_back({block.coefficient[size_t(j)], e.name, e.value,
                             e.defined, e.SE, e.T, e.lower, e.upper});
    }
  }

  if (fit.outcome != estimation::FitOutcome::kNoObservations) {
    observed_and_fitted(a, ws.X, ws.Y, ws.F, ws.W, obs.NRET, obs.NOBS);
  }

  if (s.PALL == 1) {
    // Uses fit.b, so after a fit the table describes the fitted coefficients, not the initial
    // ones.
    a.table = models::property_table(s.MTYPE, fit.b, s.METHOD, problem.NPTS);
  }
  return a;
}

void take_fit_record(Analysis& a, estimation::FitResult& fit) {
  a.log = std::move(fit.log);
  a.blocks = std::move(fit.blocks);
  a.NIT = fit.NIT;
  a.converged = fit.converged;
  a.NFREE = fit.NFREE;
  a.evaluations = fit.evaluations;
  a.SSQ = fit.SSQ;
}

void observed_and_fitted(Analysis& a, std::span<const double> X,
                         std::span<const double> Y, std::span<const double> F,
                         std::span<const double> W, int NRET, int NOBS) {
  a.has_fitted = true;
  SumsOfSquares& sums = a.sums;
  if (a.MFIT != 2) {
    a.fitted_retention.reserve(size_t(NRET));
    for (int i = 0; i < NRET; ++i) {
      // Observed minus fitted. The plain and the weighted sums are kept apart: r = 0.02 with W = 2
      // adds 0.0004 to the first and 0.0016 to the second.
      const double r = Y[i] - F[i];
      sums.retention += r * r;
      const double weighted = r * W[i];
      sums.retention_weighted += weighted * weighted;
      a.fitted_retention.push_back({i + 1, X[i], Y[i], F[i], r, W[i]});
    }
    // MFIT 1 has no K/D part, so the K/D sums and rows are left untouched.
    if (a.MFIT == 1) return;
  }
  a.fitted_kd.reserve(size_t(NOBS - NRET));
  for (int i = NRET; i < NOBS; ++i) {
    // With log-transformed data Y is log10 of K or D, so this residual and its sums are in log
    // units.
    const double r = Y[i] - F[i];
    sums.kd += r * r;
    sums.kd_weighted += (r * W[i]) * (r * W[i]);
    // The numbering runs on from the retention rows: with NRET = 10 the first K/D row is 11.
    a.fitted_kd.push_back({i + 1, X[i], Y[i], F[i], r, W[i]});
  }
}

std::string_view outcome_name(const Analysis& a) {
  switch (a.outcome) {
    case Outcome::kFitted:
      // A fit that used up its iterations also counts as fitted; only converged tells the two
      // apart.
      return a.converged ? "converged" : "stopped at MAXIT";
    case Outcome::kNotFitted:
      return "forward problem";
    case Outcome::kNoObservations:
      return "no observations";
    case Outcome::kAbandoned:
      return "abandoned";
    case Outcome::kCancelled:
      return "cancelled";
  }
  // Reached only by a value outside the enum.
  return "";
}

}  // namespace analysis
