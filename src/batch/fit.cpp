/*
 * Fits one sample with one or several models and reports the result, or the reason for having
 * none, as a SampleFit. fit_sample checks and reduces its own copy of the data, builds an
 * analysis::Problem from the settings, and runs it from one or more starts; a named model branches
 * off to fit_named after the data checks. Both paths hand an analysis that ran to take_analysis.
 * The order matters: signs, ranges, --only and the logarithm settle which points remain before
 * these are counted against the free coefficients. fit_sample_models repeats this for each model
 * and ranks the results, from which best_fit picks one.
 */
#include "batch/fit.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "analysis/multistart.h"
#include "analysis/named_models.h"
#include "analysis/start_values.h"

namespace batch {
namespace {

std::string number_text(double value) {
  char buffer[32];
  // to_chars writes the shortest text that reads back as the same double, whatever the locale;
  // that fits in 32 bytes, so the error code needs no check.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

std::string plural(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The fit passes through by value, so the id, counts and warnings gathered before the skip stay in
// the result.
SampleFit skipped(SampleFit fit, std::string reason) {
  fit.outcome = SampleOutcome::kSkipped;
  fit.reason = std::move(reason);
  return fit;
}

// Each kind has a pair of numbers, odd for a linear fit and the next even one for a fit on
// logarithms: K(h) gives 3 or 4.
int method_of(KdKind kind, bool log) {
  switch (kind) {
    case KdKind::kKofTheta:
      return log ? 2 : 1;
    case KdKind::kKofH:
      return log ? 4 : 3;
    case KdKind::kDofTheta:
      return log ? 6 : 5;
  }
  return 4;
}

// resize pads a short name with blanks and also cuts a longer one to five characters.
std::string padded_name(std::string_view name) {
  std::string out(name);
  out.resize(5, ' ');
  return out;
}

// Heads that are all 0 or below are pressure heads: taken as suctions.
// Returns the reason to skip when both signs occur.
std::optional<std::string> settle_head_signs(Sample& sample,
                                             std::vector<Warning>& warnings) {
  // A head of 0 counts as neither sign: 0, -10 and -100 are turned into suctions, while -10 beside
  // 10 is refused. Retention and K(h) heads are judged together, so one positive K(h) head among
  // negative retention heads refuses the sample. For the other kinds the X of a K/D point is a
  // water content and is left alone.
  bool negative = false, positive = false;
  auto see = [&](const analysis::Observation& o) {
    negative = negative || o.x < 0.0;
    positive = positive || o.x > 0.0;
  };
  for (const analysis::Observation& o : sample.retention) see(o);
  const bool kd_heads = sample.kd_kind == KdKind::kKofH;
  if (kd_heads) {
    for (const analysis::Observation& o : sample.kd) see(o);
  }
  if (!negative) return std::nullopt;
  if (positive) return "heads of both signs (give suctions, 0 or above)";
  for (analysis::Observation& o : sample.retention) o.x = -o.x;
  if (kd_heads) {
    for (analysis::Observation& o : sample.kd) o.x = -o.x;
  }
  warnings.push_back(
      {kWarningNegativeHeads, "negative heads taken as suctions"});
  return std::nullopt;
}

// The values of the coefficients no start is made for: those the analysis
// holds (theta_s of a K(h) fit, l, Ks of a retention fit), and the free
// ones until the automatic start replaces them. Inside every model's domain.
constexpr std::array<double, analysis::kCoefficients> kHeldValues{
    0.004, 0.4, 0.02, 2.5, 0.6, 0.5, 1.0};

// The analysis' sentence as kolafit words its reasons: lower case (but
// "K/D ..."), without the full stop.
std::string reason_text(std::string sentence) {
  // The second letter decides: "No data." becomes "no data", but "K/D" keeps its capital because
  // '/' is not a lower-case letter.
  if (sentence.size() > 1 &&
      std::isupper(static_cast<unsigned char>(sentence[0])) &&
      std::islower(static_cast<unsigned char>(sentence[1]))) {
    sentence[0] = char(std::tolower(static_cast<unsigned char>(sentence[0])));
  }
  if (sentence.ends_with('.')) sentence.pop_back();
  return sentence;
}

// Water contents are the Y of retention points and, unless the kind is K(h), the X of K/D points.
// The limits 0 and 1 themselves pass; the first value outside them gives the reason, so 35 read as
// a fraction is refused with the hint at percent.
std::optional<std::string> water_content_refusal(const Sample& sample) {
  auto check = [](double theta) -> std::optional<std::string> {
    if (theta < 0.0) {
      return "a water content below 0 (" + number_text(theta) + ")";
    }
    if (theta > 1.0) {
      return "a water content above 1 (" + number_text(theta) +
             "); percentages need --theta-unit percent";
    }
    return std::nullopt;
  };
  for (const analysis::Observation& o : sample.retention) {
    if (auto why = check(o.y)) return why;
  }
  if (sample.kd_kind && *sample.kd_kind != KdKind::kKofH) {
    for (const analysis::Observation& o : sample.kd) {
      if (auto why = check(o.x)) return why;
    }
  }
  return std::nullopt;
}

// The outcome of an analysis that ran, as fit_sample gives it.
void take_analysis(SampleFit& fit, analysis::Problem p, analysis::Analysis a) {
  switch (a.outcome) {
    case analysis::Outcome::kFitted:
      fit.outcome = SampleOutcome::kFitted;
      fit.statistics = statistics_of(a);
      fit.diagnostics = analysis::diagnose(a, p);
      break;
    case analysis::Outcome::kAbandoned:
      // For a line of blanks only, find_first_not_of gives npos, on which substr would throw; the
      // min turns that into an empty reason.
      fit.outcome = SampleOutcome::kAbandoned;
      // The report's line, without the blanks that indent it there.
      fit.reason = a.abandon_line.substr(
          std::min(a.abandon_line.find_first_not_of(' '), a.abandon_line.size()));
      break;
    case analysis::Outcome::kCancelled:
      fit.outcome = SampleOutcome::kCancelled;
      fit.reason = "interrupted";
      break;
    case analysis::Outcome::kNotFitted:
    case analysis::Outcome::kNoObservations:
      fit.outcome = SampleOutcome::kSkipped;
      fit.reason = std::string(analysis::outcome_name(a));
      break;
  }
  // take_analysis may be called with the summary of starts already set; it is kept only beside a
  // fitted or abandoned outcome.
  if (fit.outcome != SampleOutcome::kFitted &&
      fit.outcome != SampleOutcome::kAbandoned) {
    fit.starts.reset();
  }
  // Moved last, because the cases above still read both. They are stored for every outcome, so a
  // skipped or cancelled fit carries them too.
  fit.problem = std::move(p);
  fit.analysis = std::move(a);
}

// A model after the classic six: it makes its own starts from the
// retention data and frees its own coefficients.
SampleFit fit_named(SampleFit fit, Sample sample, const FitSettings& settings,
                    bool retention, bool kd, int METHOD,
                    const analysis::Options& options) {
  // Past this point there is a retention point, so front() below is valid and MFIT is 0 or 1, not
  // 2.
  if (!retention) {
    return skipped(std::move(fit), settings.model +
                                       " needs retention data for its start");
  }
  const double first = sample.retention.front().y;
  if (std::all_of(sample.retention.begin(), sample.retention.end(),
                  [&](const analysis::Observation& o) { return o.y == first; })) {
    return skipped(std::move(fit), "all water contents are equal");
  }
  analysis::Problem p;
  p.model = settings.model;
  p.MFIT = kd ? 0 : 1;
  p.METHOD = METHOD;
  p.W1 = settings.W1;
  p.MAXIT = settings.MAXIT;
  p.KITER = 1;
  p.NPTS = 50;
  p.property_table = settings.property_table;
  p.retention = std::move(sample.retention);
  p.kd = std::move(sample.kd);
  analysis::Analysis a = analysis::analyse(p, options);
  // The model chose its free coefficients: too few points show only now,
  // and such a fit is not kept.
  const int N = fit.n_theta + fit.n_kd;
  // A fit needs one point more than free coefficients: 5 points for 4. With NFREE 0 or a cancelled
  // run, the analysis' own outcome is reported instead. When refused here, the problem is kept but
  // the analysis is dropped.
  if (a.NFREE > 0 && N < a.NFREE + 1 &&
      a.outcome != analysis::Outcome::kCancelled) {
    fit.problem = std::move(p);
    return skipped(std::move(fit),
                   plural(N, "point", "points") + " for " +
                       plural(a.NFREE, "free coefficient",
                              "free coefficients") +
                       " (a fit needs " + std::to_string(a.NFREE + 1) +
                       " or more)");
  }
  // Its starts are the analysis' own: no StartsRun.
  take_analysis(fit, std::move(p), std::move(a));
  return fit;
}

}  // namespace

std::string_view outcome_name(SampleOutcome outcome) {
  switch (outcome) {
    case SampleOutcome::kFitted:
      return "fitted";
    case SampleOutcome::kSkipped:
      return "skipped";
    case SampleOutcome::kAbandoned:
      return "abandoned";
    case SampleOutcome::kCancelled:
      return "cancelled";
  }
  return "";
}

// k counts from 1. A retention fit (MFIT 1) leaves out 6 and 7. Among fits to K/D data alone (MFIT
// 2), K(h) leaves out 1 and 2, K(theta) leaves out 3, and D(theta) uses them all, as a joint fit
// does.
bool coefficient_used(int k, int MFIT, int METHOD) {
  if (MFIT == 1) return k != 6 && k != 7;
  if (MFIT == 2 && (METHOD == 3 || METHOD == 4)) return k != 1 && k != 2;
  if (MFIT == 2 && (METHOD == 1 || METHOD == 2)) return k != 3;
  return true;
}

FitStatistics statistics_of(const analysis::Analysis& a) {
  FitStatistics s;
  s.N = a.NOBS;
  s.k = a.NFREE;
  s.r2 = a.RSQUARED;
  const int n_theta = int(a.fitted_retention.size());
  const int n_kd = int(a.fitted_kd.size());
  // The part that was not fitted keeps its sums unset rather than 0, so it can't be mistaken for a
  // perfect fit.
  if (a.MFIT != 2) {
    s.ssq_theta = a.sums.retention;
    if (n_theta > 0) s.rmse_theta = std::sqrt(a.sums.retention / n_theta);
  }
  if (a.MFIT != 1) {
    s.ssq_kd = a.sums.kd;
    if (n_kd > 0) s.rmse_kd = std::sqrt(a.sums.kd / n_kd);
  }
  const double ssq = a.sums.all_weighted();
  s.ssq_weighted = ssq;
  const double N = s.N, k = s.k;
  // A sum of exactly 0 has no logarithm, so a perfect fit gets none of the three criteria.
  if (s.N > 0 && ssq > 0.0 && std::isfinite(ssq)) {
    // For N 10, k 4 and a weighted sum of 0.001, fit_term is 10 ln(0.0001) = -92.10, which gives
    // an AIC of -84.10 and a BIC of -82.89.
    const double fit_term = N * std::log(ssq / N);
    s.aic = fit_term + 2.0 * k;
    s.bic = fit_term + k * std::log(N);
    // In the same example the correction is 2*4*5/5 = 8, so AICc is -76.10. It needs N of at least
    // k + 2; a fit with N = k + 1, which fit_sample accepts, has an AIC but no AICc.
    if (s.N - s.k - 1 > 0) s.aicc = *s.aic + 2.0 * k * (k + 1.0) / (N - k - 1.0);
  }
  // A named model counts its coefficients in its own table.
  auto number_of = [&](std::string_view key, int classic) {
    // The classic numbers hold only for the classic models. For a named one the number is the
    // position in its table, counted from 1, or 0 when it has no coefficient of that name.
    if (a.model.empty()) return classic;
    for (std::size_t j = 0; j < a.model_coefficients.size(); ++j) {
      if (a.model_coefficients[j].name == key) return int(j) + 1;
    }
    return 0;
  };
  s.alpha_log10 = analysis::log10_limits(a, number_of("alpha", 3));
  s.Ks_log10 = analysis::log10_limits(a, number_of("Ks", 7));
  auto finite = [](std::optional<double>& v) {
    if (v && !std::isfinite(*v)) v.reset();
  };
  // Infinity and NaN become absent values, so a reader of the statistics has one case to handle.
  for (std::optional<double>* v :
       {&s.r2, &s.ssq_theta, &s.ssq_kd, &s.ssq_weighted, &s.rmse_theta,
        &s.rmse_kd, &s.aic, &s.aicc, &s.bic}) {
    finite(*v);
  }
  return s;
}

std::vector<SampleFit> fit_sample_models(const Sample& sample,
                                         std::span<const FitSettings> models,
                                         const analysis::Options& options) {
  std::vector<SampleFit> fits;
  fits.reserve(models.size());
  for (const FitSettings& settings : models) {
    // fit_sample takes the sample by value and flips signs and drops points in it, so each model
    // starts from the data as read.
    fits.push_back(fit_sample(sample, settings, options));
  }
  // A single model has no rival and gets no score; best_fit returns it all the same.
  if (fits.size() < 2) return fits;
  // Fits that failed leave a default Analysis in their place, which keeps scores[i] matched to
  // fits[i].
  std::vector<analysis::Analysis> scored(fits.size());
  for (std::size_t i = 0; i < fits.size(); ++i) {
    // Only what was fitted competes.
    if (fits[i].outcome == SampleOutcome::kFitted && fits[i].analysis) {
      scored[i] = *fits[i].analysis;
    }
  }
  const std::vector<analysis::ModelScore> scores =
      analysis::rank_models(scored);
  for (std::size_t i = 0; i < fits.size(); ++i) fits[i].score = scores[i];
  return fits;
}

// Needs at least one fit. The fit ranked 1 wins; a lone fit is returned as it is, without a
// warning. With several and no rank 1, the first in the order of the models is returned with a
// warning.
SampleFit best_fit(std::vector<SampleFit> fits) {
  assert(!fits.empty());
  for (SampleFit& fit : fits) {
    if (fit.score && fit.score->rank == 1) return std::move(fit);
  }
  if (fits.size() == 1) return std::move(fits.front());
  SampleFit first = std::move(fits.front());
  first.warnings.push_back(
      {kWarningNoBest, "no model fitted with an AICc to choose by"});
  return first;
}

// The result has only an id and a reason, with neither problem nor analysis, so it reads like any
// other skipped fit.
SampleFit failed_fit(std::string id, std::string_view what) {
  SampleFit fit;
  fit.id = std::move(id);
  return skipped(std::move(fit), "the fit failed: " + std::string(what));
}

std::vector<Warning> reading_warnings(const Sample& sample) {
  std::vector<Warning> out;
  if (sample.records_beyond) {
    out.push_back({kWarningRecordsBeyond,
                   "only the first 10000 records of the data file read"});
  }
  if (sample.unpaired_rows > 0) {
    out.push_back({kWarningUnpairedRows,
                   plural(sample.unpaired_rows, "row", "rows") +
                       " without a complete point not used (first: " +
                       sample.first_unpaired + ")"});
  }
  return out;
}

SampleFit fit_sample(Sample sample, const FitSettings& settings,
                     const analysis::Options& options) {
  SampleFit fit;
  fit.id = sample.id;
  fit.model_label = std::string(model_name(settings));
  // Moved before the first return, so that a skipped fit shows its reading warnings too. The
  // counts set below are of the points read; they are replaced once the points to be fitted are
  // settled.
  fit.warnings = std::move(sample.warnings);
  fit.kd_kind = sample.kd_kind;
  fit.n_theta = int(sample.retention.size());
  fit.n_kd = int(sample.kd.size());
  // Comes first because a sample with an error may hold only part of its points.
  if (sample.error) return skipped(std::move(fit), *sample.error);
  if (sample.id.empty()) return skipped(std::move(fit), "rows without a sample id");
  for (Warning& w : reading_warnings(sample)) {
    fit.warnings.push_back(std::move(w));
  }
  if (auto why = settle_head_signs(sample, fit.warnings)) {
    return skipped(std::move(fit), *why);
  }
  // Both checks look at all the data, before --only narrows it: a water content above 1 in the
  // retention data refuses the sample even under a K/D-only fit.
  if (auto why = water_content_refusal(sample)) {
    return skipped(std::move(fit), *why);
  }

  // The kind of fit: what the data hold, narrowed by --only.
  bool retention = !sample.retention.empty();
  bool kd = !sample.kd.empty();
  if (settings.only == Only::kRetention) {
    if (!retention) return skipped(std::move(fit), "no retention data");
    kd = false;
    sample.kd.clear();
  } else if (settings.only == Only::kConductivity) {
    if (!kd) return skipped(std::move(fit), "no K/D data");
    retention = false;
    sample.retention.clear();
  }
  if (!retention && !kd) return skipped(std::move(fit), "no data");
  // Without K/D data the kind falls back to K(h), only so that METHOD has a value.
  const KdKind kind = sample.kd_kind.value_or(KdKind::kKofH);
  const bool log = !settings.linear;
  if (kd && log) {
    const std::size_t before = sample.kd.size();
    // Written as not above 0 so that a NaN goes too. It must run before the counts are taken, or
    // dropped points would count towards the number a fit needs.
    std::erase_if(sample.kd,
                  [](const analysis::Observation& o) { return !(o.y > 0.0); });
    const std::size_t dropped = before - sample.kd.size();
    if (dropped > 0) {
      fit.warnings.push_back(
          {kWarningKdDropped, plural(long(dropped), "K/D value", "K/D values") +
                                  " of 0 or below dropped (no logarithm)"});
    }
    if (sample.kd.empty()) {
      if (!retention) {
        return skipped(std::move(fit),
                       "no K/D value above 0 for a fit on log K/D");
      }
      // A joint fit that lost its K/D points goes on as a retention fit, so MFIT becomes 1 instead
      // of 0.
      kd = false;
      fit.warnings.push_back(
          {kWarningRetentionAlone, "fitted to the retention data alone"});
    }
  }
  fit.n_theta = retention ? int(sample.retention.size()) : 0;
  fit.n_kd = kd ? int(sample.kd.size()) : 0;

  if (!kd) {
    sample.kd.clear();
    sample.kd_kind.reset();
  }
  // A named model takes neither the coefficient choices nor the number of starts from the
  // settings; fit_named works without them.
  if (!settings.model.empty()) {
    return fit_named(std::move(fit), std::move(sample), settings, retention,
                     kd, method_of(kind, log), options);
  }
  analysis::Problem p;
  p.MTYPE = settings.MTYPE;
  // 0 fits both kinds of data together, 1 the retention data alone, 2 the K/D data alone.
  p.MFIT = retention && kd ? 0 : (retention ? 1 : 2);
  p.METHOD = method_of(kind, log);
  p.W1 = settings.W1;
  p.MAXIT = settings.MAXIT;
  p.KITER = 1;
  p.NPTS = 50;
  p.property_table = settings.property_table;
  p.retention = std::move(sample.retention);
  p.kd = std::move(sample.kd);
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
    analysis::Coefficient& out = p.coefficients[size_t(k - 1)];
    out.name = padded_name(kReportNames[size_t(k - 1)]);
    // A value from --start goes in even if the coefficient ends up held; a fixed value replaces it
    // below.
    out.value = c.start.value_or(kHeldValues[size_t(k - 1)]);
    switch (c.state) {
      case CoefficientChoice::State::kDefault:
        out.free = free_by_default(k, settings.MTYPE, kd);
        break;
      case CoefficientChoice::State::kFixed:
        out.free = false;
        out.value = c.fixed;
        break;
      case CoefficientChoice::State::kFree:
        out.free = true;
        break;
    }
  }

  // The free coefficients as the run will have them.
  const analysis::Analysis prepared = analysis::prepare(p);
  int NFREE = 0;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    NFREE += prepared.initial.flag(k) != 0 ? 1 : 0;
  }
  const int N = fit.n_theta + fit.n_kd;
  if (NFREE == 0) {
    // From here on a skipped fit also keeps its problem, so the coefficients and points it would
    // have used can still be read.
    fit.problem = std::move(p);
    return skipped(std::move(fit), "no free coefficient to fit");
  }
  if (N < NFREE + 1) {
    fit.problem = std::move(p);
    return skipped(std::move(fit),
                   plural(N, "point", "points") + " for " +
                       plural(NFREE, "free coefficient", "free coefficients") +
                       " (a fit needs " + std::to_string(NFREE + 1) +
                       " or more)");
  }

  // Equal water contents show no curve to fit. The comparison is exact, so a single differing
  // value lets the sample through, and it applies to a joint fit as well.
  if (retention) {
    const double first = p.retention.front().y;
    if (std::all_of(p.retention.begin(), p.retention.end(),
                    [&](const analysis::Observation& o) { return o.y == first; })) {
      fit.problem = std::move(p);
      return skipped(std::move(fit), "all water contents are equal");
    }
  }

  // Start 0: --start's values, the automatic start for the other free
  // coefficients. The multi-start computes the automatic start itself (and
  // keeps its other minima) when nothing is given; MAXIT 0 evaluates the
  // start, so it is made for a fit.
  bool given = false, missing = false;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    // Held coefficients are passed over, so a start given for one of them does not set either
    // flag. Both flags are set when only some of the free coefficients have a start.
    if (prepared.initial.flag(k) == 0) continue;
    (settings.coefficients[size_t(k - 1)].start ? given : missing) = true;
  }
  analysis::MultiStartOptions starts{.starts = settings.starts,
                                     .automatic = missing,
                                     .executor = options.executor,
                                     .cancel = options.cancel,
                                     .deadline = options.deadline};
  std::optional<analysis::StartValues> failed;
  analysis::MultiStart ms;
  // The automatic start is made here in two cases: some starts are given and the rest must be
  // filled in around them, or MAXIT is 0. If all starts are given nothing is made, and if none is
  // given the multi-start does it.
  if (missing && (given || p.MAXIT == 0)) {
    analysis::Problem q = p;
    // Only the copy q gets at least one iteration; p keeps MAXIT 0 and so still just evaluates the
    // start.
    q.MAXIT = std::max(1, q.MAXIT);
    analysis::StartValues start = analysis::automatic_start(q);
    if (start.ok()) {
      for (int k = 1; k <= analysis::kCoefficients; ++k) {
        const CoefficientChoice& c = settings.coefficients[size_t(k - 1)];
        // Given and fixed values stay. With a start for coefficient 3 only, the others that are
        // not fixed take the automatic values, including those held by default.
        if (c.start || c.state == CoefficientChoice::State::kFixed) continue;
        p.coefficients[size_t(k - 1)].value = start.values[size_t(k - 1)];
      }
      // p now holds a complete start, so the multi-start must not make its own over it.
      starts.automatic = false;
    } else {
      failed = std::move(start);
    }
  }
  if (!failed) {
    ms = analysis::analyse_multistart(p, starts);
    // A start that failed inside the multi-start joins one that failed above, so both are handled
    // in one place below.
    if (!ms.start.ok()) failed = std::move(ms.start);
  }
  analysis::Analysis a;
  // Failures other than in the preparation mean that no usable start exists; the sample is skipped
  // with the analysis' own sentence.
  if (failed && failed->code != analysis::kStartPreparation) {
    fit.problem = std::move(p);
    return skipped(std::move(fit), reason_text(failed->reason));
  }
  if (failed) {
    // The preparation abandons the run whatever the start: its own line.
    a = analysis::analyse(p, options);
  } else if (!ms.best) {
    fit.problem = std::move(p);
    return skipped(std::move(fit), "no start was run");
  } else {
    a = std::move(*ms.best);
    // The stored problem gets the start of the winning run, so that it belongs to the analysis
    // beside it and to the diagnostics made from the two. Only ms.best was moved from, so ms.runs
    // can still be read.
    p = analysis::with_values(std::move(p),
                              ms.runs[size_t(ms.best_start)].start);
    fit.starts =
        StartsRun{int(ms.runs.size()), ms.near_best, ms.first_was_best};
  }
  take_analysis(fit, std::move(p), std::move(a));
  return fit;
}

}  // namespace batch
