// analyse() for the models after the classic six: the observations prepared
// as for the classic types, the fit through NamedFitModel, the results in
// the same Analysis.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/named_models.h"

namespace analysis {
namespace {

// Names longer than this are cut in messages.
constexpr size_t kNameShown = 40;

// Takes the analysis by value and hands it back, so whatever the caller has already filled in,
// such as the model name and coefficients, stays in the result.
Analysis abandoned(Analysis a, std::string line) {
  a.outcome = Outcome::kAbandoned;
  a.abandon_reason = AbandonReason::kModel;
  a.abandon_line = std::move(line);
  return a;
}

std::string unknown_model_line(std::string_view name) {
  std::string shown(name.substr(0, kNameShown));
  // Control characters become '?' so that a name with a line break cannot split the message. The
  // cast matters where char is signed: a byte such as 0xC3 would be negative there, pass the test
  // for being below 0x20 and spoil a UTF-8 name.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::string line = "model \"" + shown + "\" is not one of";
  for (NamedModel m : kNamedModels) {
    line += m == kNamedModels.front() ? " " : ", ";
    line += model_name(m);
  }
  return line;
}

// Pairs the table with the start by position, so `start` must hold at least as many values and
// flags as the table has entries.
std::vector<Coefficient> table_coefficients(NamedModel m,
                                            const NamedStart& start) {
  const auto table = coefficient_table(m);
  std::vector<Coefficient> out;
  for (size_t k = 0; k < table.size(); ++k)
    out.push_back({std::string(table[k].name), start.values[k],
                   bool(start.free[k])});
  return out;
}

// The coefficients a run on the data in hand cannot move: retention alone
// says nothing of the conductivity; K(h) alone nothing of the water content.
bool held(std::string_view name, int MFIT, int METHOD) {
  const bool conductivity = name == "l" || name == "Ks" || name == "omega";
  if (MFIT == 1 && conductivity) return true;
  // theta_r and theta_s are held only for METHOD 3 and 4. With MFIT 2 and another METHOD, or with
  // MFIT 0, nothing is held.
  if (MFIT == 2 && (METHOD == 3 || METHOD == 4))
    return name == "theta_r" || name == "theta_s";
  return false;
}

// One run from one start: prepare the observations, check the start against the model's domain,
// fit, then copy the outcome into the Analysis. Each early return hands back what has been filled
// in so far, so the order of the steps decides what an abandoned or cancelled result contains.
Analysis fit_from(const Problem& problem, NamedModel m,
                  const NamedStart& start, const Options& options) {
  // A copy without the model name goes to prepare(), so that the observations are prepared as for
  // a classic type; the caller's problem stays unchanged.
  Problem classic = problem;
  classic.model.clear();
  classic.model_coefficients.clear();
  classic.MTYPE = 3;  // the preparation does not depend on the model
  Analysis a = prepare(classic);
  // Only the run's settings are kept; the classic coefficients' changes do
  // not apply.
  std::erase_if(a.changes, [](const SettingChange& c) {
    return c.item == "INDEX" || c.item == "VALUE" || c.item == "MTYPE";
  });
  a.MTYPE = 0;
  a.model = std::string(model_name(m));
  a.model_initial = table_coefficients(m, start);
  // This overrides the caller's free flag and must come before the free coefficients are counted
  // and passed to the fit.
  for (Coefficient& c : a.model_initial)
    if (held(c.name, a.MFIT, a.METHOD)) c.free = false;
  // Filled with the start values first, so that a run which returns early still reports
  // coefficients.
  a.model_coefficients = a.model_initial;
  if (a.outcome == Outcome::kAbandoned) return a;
  if (auto e = domain_error(m, start.values)) {
    a.domain = *e;
    return abandoned(std::move(a), std::string(*e));
  }
  // Does nothing unless a property table was asked for, and leaves the table untouched when no
  // curve can be made from the values.
  auto table = [&](Analysis& r, std::span<const double> values) {
    if (!r.property_table) return;
    if (const auto c = Curve::make(m, values))
      r.table = named_property_table(*c, r.METHOD, problem.NPTS);
  };
  // Without observations there is nothing to fit, but the property table can still be computed
  // from the start values.
  if (a.NOBS == 0) {
    a.outcome = Outcome::kNoObservations;
    table(a, start.values);
    return a;
  }

  estimation::CoefficientSet cs;
  cs.count = int(a.model_initial.size());
  int free = 0;
  for (int k = 1; k <= cs.count; ++k) {
    const Coefficient& c = a.model_initial[size_t(k - 1)];
    cs.name(k) = c.name;
    cs.value(k) = c.value;
    cs.flag(k) = c.free ? 1 : 0;
    free += cs.flag(k);
  }
  if (free > estimation::kMaxFree)
    return abandoned(std::move(a), "too many free coefficients");
  Workspace local;
  // Uses the caller's buffers when given, else local ones. Either way they must last to the end of
  // the function, because ws.F is read again after the fit.
  Workspace& ws = options.workspace != nullptr ? *options.workspace : local;
  // F and R get their full size before `data` is built from them.
  ws.F.assign(size_t(a.NOBS), 0.0);
  ws.R.assign(size_t(a.NOBS), 0.0);
  const estimation::FitData data{a.NOBS, a.NRET, a.X, a.Y, a.W, ws.F, ws.R};
  const estimation::FitControls controls{.MAXIT = a.MAXIT,
                                         .KITER = problem.KITER,
                                         .MFIT = a.MFIT,
                                         .MTYPE = 0,
                                         .METHOD = a.METHOD};
  const estimation::FitOptions fit_options{.executor = options.executor,
                                           .cancel = options.cancel,
                                           .deadline = options.deadline,
                                           .min_part = options.min_part};
  NamedFitModel model(m, a.METHOD);
  estimation::FitResult fit =
      estimation::fit(cs, model, data, controls, ws.fit, fit_options);

  // X, Y and W are cut to the number of observations the fit used, so that they stay parallel: 30
  // observations of which 20 are retention leave the first 20 for MFIT 1. After a cancelled fit
  // they keep their length.
  if (fit.outcome != estimation::FitOutcome::kCancelled) {
    a.NOBS = fit.NOBS;  // NRET for MFIT 1
    a.X.resize(size_t(a.NOBS));
    a.Y.resize(size_t(a.NOBS));
    a.W.resize(size_t(a.NOBS));
  }
  // Comes before the switch, so the record is also there for runs that return from it as cancelled
  // or abandoned.
  take_fit_record(a, fit);
  // Only kNotFitted and kFitted go on to the final values and the table below; the other outcomes
  // return here with model_coefficients still at the start values.
  switch (fit.outcome) {
    case estimation::FitOutcome::kCancelled:
      a.outcome = Outcome::kCancelled;
      return a;
    case estimation::FitOutcome::kAbandoned:
      a.outcome = Outcome::kAbandoned;
      switch (fit.reason) {
        case estimation::AbandonReason::kZeroCoefficient:
          a.abandon_reason = AbandonReason::kZeroCoefficient;
          a.zero_coefficient = fit.zero_coefficient;
          a.abandon_line =
              "coefficient " + cs.name(fit.zero_coefficient) +
              " is zero and cannot be fitted";
          break;
        case estimation::AbandonReason::kSumTooLarge:
          a.abandon_reason = AbandonReason::kSumTooLarge;
          a.abandon_line = "sum of squares too large";
          break;
        default:
          a.abandon_reason = AbandonReason::kModel;
          a.domain = fit.domain;
          a.abandon_line = std::string(fit.domain);
          break;
      }
      return a;
    case estimation::FitOutcome::kNoObservations:
      a.outcome = Outcome::kNoObservations;
      return a;
    case estimation::FitOutcome::kNotFitted:
      a.outcome = Outcome::kNotFitted;
      break;
    case estimation::FitOutcome::kFitted:
      a.outcome = Outcome::kFitted;
      break;
  }
  std::vector<double> values(size_t(cs.count));
  for (int k = 1; k <= cs.count; ++k) {
    // The fit's vector has its own layout, so it must be read through coefficient_slot(k) and not
    // by k - 1.
    values[size_t(k - 1)] = fit.vector[size_t(estimation::coefficient_slot(k))];
    a.model_coefficients[size_t(k - 1)].value = values[size_t(k - 1)];
  }
  if (fit.outcome == estimation::FitOutcome::kFitted) {
    const estimation::FitStatistics& st = fit.statistics;
    a.correlation = st.correlation;
    a.RSQUARED = st.RSQUARED;
    // Needs at least one block. Estimates cover the free coefficients only, so j is not a
    // coefficient number; the block's coefficient[j] supplies it.
    const estimation::LogBlock& block = a.blocks.back();
    for (int j = 0; j < st.NFREE; ++j) {
      const estimation::CoefficientEstimate& e = st.estimates[size_t(j)];
      a.estimates.push_back({block.coefficient[size_t(j)], e.name, e.value,
                             e.defined, e.SE, e.T, e.lower, e.upper});
    }
  }
  observed_and_fitted(a, a.X, a.Y, ws.F, a.W, a.NRET, a.NOBS);
  table(a, values);
  return a;
}

// Fitted beats everything else; among fitted runs the lower SSQ, the
// earlier start among equals.
bool better(const Analysis& x, const Analysis& y) {
  const bool fx = x.outcome == Outcome::kFitted;
  const bool fy = y.outcome == Outcome::kFitted;
  if (fx != fy) return fx;
  return fx && x.SSQ < y.SSQ;
}

}  // namespace

Analysis analyse_named(const Problem& problem, const Options& options) {
  const std::optional<NamedModel> m = named_model(problem.model);
  if (!m) {
    Analysis a;
    a.MTYPE = 0;
    a.model = problem.model.substr(0, kNameShown);
    return abandoned(std::move(a), unknown_model_line(problem.model));
  }
  std::vector<NamedStart> starts;
  // Given coefficients are the only start; automatic ones are not tried beside them.
  if (!problem.model_coefficients.empty()) {
    const size_t count = coefficient_table(*m).size();
    // The count is checked first because the values are matched to the table by position alone.
    if (problem.model_coefficients.size() != count) {
      Analysis a;
      a.MTYPE = 0;
      a.model = std::string(model_name(*m));
      return abandoned(std::move(a),
                       std::string(model_name(*m)) + " has " +
                           std::to_string(count) + " coefficients, " +
                           std::to_string(problem.model_coefficients.size()) +
                           " given");
    }
    NamedStart s;
    for (const Coefficient& c : problem.model_coefficients) {
      s.values.push_back(c.value);
      s.free.push_back(c.free);
    }
    starts.push_back(std::move(s));
  } else {
    starts = named_starts(*m, problem);
    if (starts.empty()) {
      Analysis a;
      a.MTYPE = 0;
      a.model = std::string(model_name(*m));
      return abandoned(std::move(a),
                       problem.retention.empty()
                           ? "no automatic start values without retention data"
                           : "no automatic start values inside the model's "
                             "domain");
    }
  }
  // `starts` has at least one entry here, since an empty list has returned above.
  Analysis best = fit_from(problem, *m, starts.front(), options);
  for (size_t i = 1; i < starts.size(); ++i) {
    // `best` is cancelled only if the first run was, because better() lets nothing but a fitted
    // run replace it. The remaining starts are then not tried.
    if (best.outcome == Outcome::kCancelled) break;
    Analysis next = fit_from(problem, *m, starts[i], options);
    if (better(next, best)) best = std::move(next);
  }
  return best;
}

}  // namespace analysis
