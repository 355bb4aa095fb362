// ESTIMATE: the Marquardt fit of the free coefficients, with its iteration
// log, the WCR and EXPO rules, and the hand-over to the fit statistics.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <span>
#include <string_view>
#include <type_traits>

#include "estimation/estimate.h"
#include "estimation/fit_model.h"
#include "estimation/solver.h"
#include "estimation/statistics.h"
#include "textio/layout.h"

namespace estimation {
namespace {

using models::EvalStatus;
using models::ObservationSet;
using models::ParameterVector;

// Single precision widened on purpose: the logged figures depend on it.
constexpr double kLambdaStart = static_cast<double>(0.05f);
constexpr double kLambdaFactor = static_cast<double>(0.05f);
constexpr double kLambdaIncrease = 20.0;
constexpr double kDelta = 0.002;
constexpr double kDegreesPerRadian = static_cast<double>(57.29578f);
constexpr double kAngleLimit = 30.0;
constexpr double kStepFactor = 0.5;
constexpr double kAcceptLimit = 1e-5;
constexpr double kConvergenceLimit = static_cast<double>(1e-4f);
constexpr double kMagnitudeGuard = 1e-20;
constexpr double kWcrLimit = static_cast<double>(0.001f);
constexpr int kWcrEarliest = 4;  // the rule applies from NIT 5 on
constexpr double kExpoBand = 0.001;
constexpr double kExpoRestart = static_cast<double>(-0.2f);
constexpr double kExpoFixed = static_cast<double>(1e-4f);

constexpr int kWcr = 1;  // coefficient numbers
constexpr int kExpo = 6;

constexpr textio::Layout kLogHeader{"(/,/,5X,'NIT',5X,'SSQ',2X,7(2X,A6))"};
constexpr textio::Layout kLogLine{"(4X,I3,F11.5,7F8.4)"};
constexpr textio::Layout kWcrMessage{
    "(/,/,5X,'WCR IS LESS THEN 0.001: CHANGED TO FIT WITH WCR=0.0')"};
constexpr textio::Layout kExpoMessage{"(40X,'EXPO FIXED AT ',F8.6)"};

constexpr textio::Layout kNTooSmall{
    "(/,5X,'PARAMETER N IS TOO SMALL, THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kWcsNotAboveWcr{
    "(/,5X,'WCS IS NOT GREATER THAN WCR, THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kAlphaNotPositive{
    "(/,5X,'PARAMETER ALPHA IS NOT POSITIVE, THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kNNotPositive{
    "(/,5X,'PARAMETER N IS NOT POSITIVE, THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kMNotPositive{
    "(/,5X,'PARAMETER M IS NOT POSITIVE, THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kKsNotPositive{
    "(/,5X,'PARAMETER KS IS NOT POSITIVE, THIS CASE IS NOT EXECUTED')"};
constexpr textio::Layout kGammaArgNotPositive{
    "(/,5X,'GAMMA FUNCTION ARGUMENT NOT POSITIVE, THIS CASE IS NOT "
    "EXECUTED')"};
constexpr textio::Layout kZeroCoefficient{
    "(/,5X,'PARAMETER ',A,' IS ZERO AND CANNOT BE FITTED, THIS CASE IS NOT "
    "EXECUTED')"};
constexpr textio::Layout kSumTooLarge{
    "(/,5X,'SUM OF SQUARES TOO LARGE, THIS CASE IS NOT EXECUTED')"};

constexpr std::array<std::string_view, 7> kSymbols{"WCR", "WCS", "ALPHA", "N",
                                                   "M",   "L",   "KS"};

using Items = std::array<textio::Item, 2 + kMaxFree>;

void write_header(textio::Report& report, const LogBlock& block) {
  Items items;
  for (int j = 0; j < block.NFREE; ++j) items[j] = std::string_view(block.names[j]);
  report.put(textio::render(kLogHeader, std::span<const textio::Item>(
                                            items.data(), size_t(block.NFREE))));
}

void write_line(textio::Report& report, const LogEntry& e) {
  Items items;
  items[0] = e.NIT;
  items[1] = e.SSQ;
  for (int j = 0; j < e.NFREE; ++j) items[2 + j] = e.b[j];
  report.put(textio::render(kLogLine, std::span<const textio::Item>(
                                          items.data(), size_t(2 + e.NFREE))));
}

bool stop_requested(const FitOptions& options) {
  if (options.cancel != nullptr &&
      options.cancel->load(std::memory_order_relaxed)) {
    return true;
  }
  return options.deadline &&
         std::chrono::steady_clock::now() >= *options.deadline;
}

// The model evaluations of one fit: EVALOBS over the observations, in parts
// on the executor when there are many. Every value is the one a single
// EVALOBS call gives; every sum is taken serially in observation order.
class Evaluator {
 public:
  Evaluator(const FitData& data, FitModel& model, std::span<const int> flags,
            const FitOptions& options, std::span<double> P)
      : data_(data), model_(model), flags_(flags), options_(options), P_(P) {}

  void set_observations(int NOBS) {
    NOBS_ = NOBS;
    parts_ = 1;
    if (options_.executor != nullptr && options_.executor->threads() > 1) {
      const int part = std::max(1, options_.min_part);
      parts_ = std::clamp(NOBS / part, 1, 8 * options_.executor->threads());
    }
  }
  int evaluations() const { return evaluations_; }

  // EVALOBS(v, F), then R and the sum of squares of the first NOBS.
  ModelCheck model(FitVector& v, double& SSQ, bool residuals) {
    ++evaluations_;
    const ModelCheck st = model_.plan(v, flags_, data_.NRET, NOBS_, 0);
    if (!st.ok()) return st;
    auto part = [&](int p) {
      const auto [first, last] = bounds(p);
      model_.evaluate(0, data_.F, data_.X, first, last);
      if (residuals) {
        for (int i = first; i < last; ++i)
          data_.R[i] = data_.W[i] * (data_.Y[i] - data_.F[i]);
      }
    };
    for_each(parts_, part);
    if (residuals) {
      SSQ = 0.0;
      for (int i = 0; i < NOBS_; ++i) SSQ += data_.R[i] * data_.R[i];
    }
    return {};
  }

  // The derivative columns of the NFREE free coefficients, each EVALOBS at
  // b with b_j perturbed, weighted: P_j = (f_j - F) W. Leaves b as the
  // serial sequence of column evaluations leaves it (b_j restored each time).
  // On a failed evaluation stops at the first failing column, in order.
  ModelCheck columns(FitVector& b, int NFREE,
                     std::array<double, kMaxFree>& perturbed) {
    for (int j = 0; j < NFREE; ++j) {
      ++evaluations_;
      const double bj = b[j];
      vectors_[j] = b;
      perturbed[j] = (kDelta + 1.0) * b[j];
      vectors_[j][j] = perturbed[j];
      ModelCheck st = model_.plan(vectors_[j], flags_, data_.NRET, NOBS_, j);
      backward_[j] = false;
      if (!st.ok() && model_.strict()) {
        // At the edge of the domain: the difference is taken backwards.
        vectors_[j] = b;
        vectors_[j][j] = (1.0 - kDelta) * b[j];
        st = model_.plan(vectors_[j], flags_, data_.NRET, NOBS_, j);
        backward_[j] = st.ok();
      }
      if (!st.ok()) {
        b = vectors_[j];
        b[j] = bj;
        return st;
      }
    }
    if (NFREE > 0) {
      const double last = b[NFREE - 1];
      b = vectors_[NFREE - 1];
      b[NFREE - 1] = last;
    }
    auto part = [&](int task) {
      const int j = task / parts_;
      const auto [first, last] = bounds(task % parts_);
      const std::span<double> column = P_.subspan(size_t(j) * NOBS_, NOBS_);
      model_.evaluate(j, column, data_.X, first, last);
      if (backward_[j]) {
        for (int i = first; i < last; ++i)
          column[i] = (data_.F[i] - column[i]) * data_.W[i];
      } else {
        for (int i = first; i < last; ++i)
          column[i] = (column[i] - data_.F[i]) * data_.W[i];
      }
    };
    for_each(NFREE * parts_, part);
    return {};
  }

  std::span<const double> column(int j) const {
    return P_.subspan(size_t(j) * NOBS_, NOBS_);
  }

  // Runs f(task) for every task, on the executor when the observations are
  // in parts: the parts of an evaluation, entries of the normal matrix and
  // the like, each a serial sum of its own.
  template <class F>
  void for_each(int count, F& f) {
    if (parts_ > 1) {
      options_.executor->for_each(count, f);
    } else {
      for (int i = 0; i < count; ++i) f(i);
    }
  }

 private:
  std::pair<int, int> bounds(int p) const {
    const long long n = NOBS_;
    return {int(n * p / parts_), int(n * (p + 1) / parts_)};
  }

  const FitData& data_;
  FitModel& model_;
  std::span<const int> flags_;
  const FitOptions& options_;
  std::span<double> P_;
  int NOBS_ = 0;
  int parts_ = 1;
  int evaluations_ = 0;
  std::array<FitVector, kMaxFree> vectors_{};
  std::array<bool, kMaxFree> backward_{};
};

// The iteration over any coefficient table. The classic table (ParameterSet)
// keeps the free list in its NAME and VALUE entries 1..NFREE and is the only
// one the WCR and EXPO rules apply to.
template <class Params>
FitResult run_fit(Params& params, int count, FitModel& model,
                  std::span<const int> flags, const FitData& data,
                  const FitControls& controls, FitWorkspace& workspace,
                  const FitOptions& options) {
  constexpr bool kClassic = std::is_same_v<Params, models::ParameterSet>;
  assert(data.NOBS >= 0 && data.NRET >= 0 && data.NRET <= data.NOBS);
  assert(data.X.size() >= size_t(data.NOBS) &&
         data.Y.size() >= size_t(data.NOBS) &&
         data.W.size() >= size_t(data.NOBS) &&
         data.F.size() >= size_t(data.NOBS) &&
         data.R.size() >= size_t(data.NOBS));
  assert(count >= 0 && count <= kMaxCoefficients);
  FitResult result;
  FitVector& b = result.vector;                // the current vector
  FitVector bt{};                              // the trial vector
  std::array<std::string, kMaxFree> free_names;
  std::array<int, kMaxFree> coefficient_of{};  // free slot -> coefficient k
  Matrix A{};
  Matrix C{};
  Vector q{}, d{}, g{}, s{};
  std::array<double, kMaxFree> perturbed{};

  if (workspace.P.size() < size_t(kMaxFree) * size_t(data.NOBS)) {
    workspace.P.assign(size_t(kMaxFree) * size_t(data.NOBS), 0.0);
  }
  Evaluator eval(data, model, flags, options, workspace.P);
  const std::span<const double> F(data.F.data(), data.F.size());
  const std::span<const double> R(data.R.data(), data.R.size());
  const std::span<const double> W(data.W);

  auto finish = [&](FitResult& r) -> FitResult {
    r.evaluations = eval.evaluations();
    if constexpr (kClassic) r.b = classic_vector(r.vector);
    return r;
  };
  auto abandon = [&](AbandonReason reason) {
    result.outcome = FitOutcome::kAbandoned;
    result.reason = reason;
    return finish(result);
  };
  auto model_failed = [&](const ModelCheck& check) {
    result.model = check.status;
    result.domain = check.reason;
    return abandon(AbandonReason::kModel);
  };
  auto cancelled = [&]() {
    result.outcome = FitOutcome::kCancelled;
    return finish(result);
  };
  auto line = [&](int NIT, double SSQ, const FitVector& v, int NFREE,
                  bool shown) {
    LogEntry e;
    e.kind = shown ? LogEntry::Kind::kLine : LogEntry::Kind::kHiddenLine;
    e.block = int(result.blocks.size()) - 1;
    e.NIT = NIT;
    e.SSQ = SSQ;
    e.NFREE = NFREE;
    for (int j = 0; j < NFREE; ++j) e.b[j] = v[j];
    result.log.push_back(e);
  };

  for (;;) {  // start, and every restart by the WCR and EXPO rules
    int NFREE = 0;
    std::array<double, kMaxFree> start_values{};
    for (int k = 1; k <= count; ++k) {
      b[coefficient_slot(k)] = bt[coefficient_slot(k)] = params.value(k);
      if (params.flag(k) != 0) {
        assert(NFREE < kMaxFree);
        if constexpr (kClassic) {
          params.NAME[NFREE] = params.name(k);
          params.VALUE[NFREE] = params.value(k);
        }
        free_names[NFREE] = params.name(k);
        start_values[NFREE] = params.value(k);
        b[NFREE] = bt[NFREE] = params.value(k);
        coefficient_of[NFREE] = k;
        ++NFREE;
      }
    }
    result.NFREE = NFREE;
    if (data.NOBS == 0) {
      result.outcome = FitOutcome::kNoObservations;
      return finish(result);
    }
    double LAMBDA = kLambdaStart;
    int LPOS = 0;  // 0-based slot of l among the free coefficients
    if constexpr (kClassic) {
      for (int k = 1; k < kExpo; ++k) LPOS += params.flag(k) != 0 ? 1 : 0;
    }
    const int NOBS = controls.MFIT == 1 ? data.NRET : data.NOBS;
    result.NOBS = NOBS;
    eval.set_observations(NOBS);

    if (stop_requested(options)) return cancelled();
    double SSQ = 0.0;
    if (const ModelCheck st = eval.model(b, SSQ, controls.MAXIT != 0);
        !st.ok())
      return model_failed(st);
    if (controls.MAXIT == 0) {
      result.outcome = FitOutcome::kNotFitted;
      return finish(result);
    }
    // A coefficient at 0 can neither be perturbed nor moved by a step.
    for (int j = 0; j < NFREE; ++j) {
      if (b[j] == 0.0) {
        result.zero_coefficient = coefficient_of[j];
        return abandon(AbandonReason::kZeroCoefficient);
      }
    }
    if (!std::isfinite(SSQ)) return abandon(AbandonReason::kSumTooLarge);
    double SSQT = SSQ;  // SSQ* of the last trial evaluated

    int NIT = 0;
    {
      LogBlock block;
      block.NFREE = NFREE;
      for (int j = 0; j < NFREE; ++j) {
        block.coefficient[j] = coefficient_of[j];
        block.names[j] = free_names[j];
      }
      result.blocks.push_back(std::move(block));
      LogEntry header;
      header.kind = LogEntry::Kind::kHeader;
      header.block = int(result.blocks.size()) - 1;
      header.NFREE = NFREE;
      result.log.push_back(header);
    }
    // The free list's start values, not n as the evaluation bounded it.
    {
      FitVector start{};
      for (int j = 0; j < NFREE; ++j) start[j] = start_values[j];
      line(NIT, SSQ, start, NFREE, true);
    }

    bool restart = false;
    bool converged = false;
    for (;;) {  // one iteration
      ++NIT;
      LAMBDA = kLambdaFactor * LAMBDA;

      if (stop_requested(options)) return cancelled();
      if (const ModelCheck st = eval.columns(b, NFREE, perturbed); !st.ok())
        return model_failed(st);

      auto q_entry = [&](int j) {
        const std::span<const double> column = eval.column(j);
        double qj = 0.0;
        for (int i = 0; i < NOBS; ++i) qj += column[i] * R[i];
        // Divided by delta times the perturbed value, not delta times b_j:
        // deliberate, the fitted figures depend on it.
        q[j] = qj / (perturbed[j] * kDelta);
      };
      eval.for_each(NFREE, q_entry);
      auto a_entry = [&](int task) {
        // task -> (j, k) with k <= j, row by row.
        int j = 0;
        while ((j + 1) * (j + 2) / 2 <= task) ++j;
        const int k = task - j * (j + 1) / 2;
        const std::span<const double> Pj = eval.column(j);
        const std::span<const double> Pk = eval.column(k);
        double S = 0.0;
        for (int i = 0; i < NOBS; ++i) S += Pj[i] * Pk[i];
        A[j][k] = A[k][j] = S / (((b[k] * b[j]) * kDelta) * kDelta);
      };
      eval.for_each(NFREE * (NFREE + 1) / 2, a_entry);

      bool finite = true;
      for (int j = 0; j < NFREE; ++j) {
        for (int k = 0; k <= j; ++k) finite = finite && std::isfinite(A[j][k]);
        finite = finite && std::isfinite(q[j]);
      }
      if (!finite) return abandon(AbandonReason::kSumTooLarge);
      for (int j = 0; j < NFREE; ++j) {
        // A coefficient that changes no model value keeps its place.
        d[j] = A[j][j] == 0.0 ? 1.0 : std::sqrt(A[j][j]);
      }

      double t = 1.0;
      for (;;) {  // one solve of the scaled system
        for (int j = 0; j < NFREE; ++j)
          for (int k = 0; k < NFREE; ++k) C[j][k] = A[j][k] / (d[k] * d[j]);
        for (int j = 0; j < NFREE; ++j) {
          g[j] = q[j] / d[j];
          s[j] = g[j];
          C[j][j] = C[j][j] + LAMBDA;
        }
        solve_and_invert(C, NFREE, g);
        for (int j = 0; j < NFREE; ++j) {
          if (!std::isfinite(g[j]) || !std::isfinite(g[j] / d[j] + b[j]))
            return abandon(AbandonReason::kSumTooLarge);
        }

        // The angle depends on g and s alone: the same for every halving.
        double gs = 0.0, gg = 0.0, ss = 0.0;
        for (int j = 0; j < NFREE; ++j) {
          gs += g[j] * s[j];
          gg += g[j] * g[j];
          ss += s[j] * s[j];
        }
        const double norms = gg * ss;
        const double cs = norms == 0.0 ? 1.0 : gs / std::sqrt(norms);
        double sn = 0.0;
        if (NFREE > 1) {
          const double sn2 = 1.0 - cs * cs;
          sn = sn2 < 0.0 ? 0.0 : std::sqrt(sn2);
        }
        const double theta = kDegreesPerRadian * std::atan2(sn, cs);

        t = 1.0;
        bool accepted = false;
        for (;;) {  // one trial
          bool signs = true;
          bool vanished = true;
          for (int j = 0; j < NFREE; ++j) {
            bt[j] = g[j] * t / d[j] + b[j];
            signs = signs && b[j] * bt[j] > 0.0;
            vanished = vanished && bt[j] == b[j];
          }
          if (signs || vanished) {
            if (stop_requested(options)) return cancelled();
            if (const ModelCheck st = eval.model(bt, SSQT, true); !st.ok()) {
              if (!model.strict() || vanished) return model_failed(st);
              signs = false;  // outside the domain: a shorter step
            }
          }
          // A step that halving has made vanish is taken, so the iteration
          // always ends. A trial is accepted although SSQ grew by less than
          // 1e-5 of itself: deliberate, the fitted figures depend on it.
          if (vanished) {
            accepted = true;
          } else if (signs && model.strict()) {
            accepted = SSQT <= SSQ;
          } else if (signs) {
            accepted =
                SSQ == 0.0 ? SSQT == 0.0 : (SSQT - SSQ) / SSQ < kAcceptLimit;
          }
          if (accepted || theta > kAngleLimit) break;
          t = kStepFactor * t;
        }
        if (accepted) break;
        LAMBDA = kLambdaIncrease * LAMBDA;
      }

      b = bt;
      line(NIT, SSQT, b, NFREE, NIT < controls.KITER);

      if (!kClassic) {
        // No rules: the iteration goes on.
      } else if (params.flag(kWcr) != 0 && NIT > kWcrEarliest &&
                 b[0] <= kWcrLimit) {
        params.flag(kWcr) = 0;
        params.value(kWcr) = 0.0;
        result.log.back().kind = LogEntry::Kind::kLine;
        LogEntry rule;
        rule.kind = LogEntry::Kind::kWcrRule;
        rule.block = int(result.blocks.size()) - 1;
        result.log.push_back(rule);
        restart = true;
      } else if (params.flag(kExpo) != 0) {
        const double e = b[LPOS];
        if (-kExpoBand <= e && e <= kExpoBand) {
          if (e >= 0.0) {
            params.value(kExpo) = kExpoRestart;
          } else {
            params.value(kExpo) = kExpoFixed;
            params.flag(kExpo) = 0;
            LogEntry rule;
            rule.kind = LogEntry::Kind::kExpoRule;
            rule.block = int(result.blocks.size()) - 1;
            rule.value = params.value(kExpo);
            result.log.push_back(rule);
          }
          restart = true;
        }
      }
      if (restart) break;

      converged = true;
      for (int j = 0; j < NFREE; ++j) {
        const double change = std::fabs(g[j] * t / d[j]);
        converged = converged && change / (std::fabs(b[j]) + kMagnitudeGuard) <=
                                     kConvergenceLimit;
      }
      if (converged) break;
      SSQ = SSQT;
      // NIT <= MAXIT begins another iteration, so MAXIT + 1 are made:
      // deliberate, the log shows them.
      if (NIT > controls.MAXIT) break;
    }
    if (restart) continue;

    result.log.back().kind = LogEntry::Kind::kLine;  // the final line
    result.outcome = FitOutcome::kFitted;
    result.NIT = NIT;
    result.converged = converged;
    result.SSQ = SSQT;
    const FitSummary summary{
        NFREE,
        std::span<const std::string>(free_names.data(), size_t(NFREE)),
        std::span<const double>(b.data(), size_t(NFREE)),
        SSQT,
        NOBS,
        data.Y,
        F,
        W};
    result.statistics = compute_fit_statistics(summary, A);
    return finish(result);
  }
}

}  // namespace

FitResult fit(models::ParameterSet& params, const FitData& data,
              const FitControls& controls, FitWorkspace& workspace,
              const FitOptions& options) {
  ClassicFitModel model(controls.MTYPE, controls.METHOD);
  return run_fit(params, models::kCoefficients, model, params.INDEX, data,
                 controls, workspace, options);
}

FitResult fit(CoefficientSet& params, FitModel& model, const FitData& data,
              const FitControls& controls, FitWorkspace& workspace,
              const FitOptions& options) {
  return run_fit(params, params.count, model, params.flags, data, controls,
                 workspace, options);
}

void write_fit_log(textio::Report& report, std::span<const LogEntry> log,
                   std::span<const LogBlock> blocks) {
  for (const LogEntry& e : log) {
    switch (e.kind) {
      case LogEntry::Kind::kHeader:
        write_header(report, blocks[size_t(e.block)]);
        break;
      case LogEntry::Kind::kLine:
        write_line(report, e);
        break;
      case LogEntry::Kind::kHiddenLine:
        break;
      case LogEntry::Kind::kWcrRule:
        report.write(kWcrMessage);
        break;
      case LogEntry::Kind::kExpoRule:
        report.write(kExpoMessage, e.value);
        break;
    }
  }
}

FitResult ESTIMATE(models::ParameterSet& params, models::ObservationSet& obs,
                   const FitControls& controls, textio::Report& report) {
  assert(obs.NOBS >= 0 && obs.NOBS <= int(obs.X.size()));
  const FitData data{obs.NOBS, obs.NRET, obs.X, obs.Y, obs.W, obs.F, obs.R};
  FitWorkspace workspace;
  FitResult result = fit(params, data, controls, workspace);
  if (controls.MFIT == 1 && result.outcome != FitOutcome::kNoObservations &&
      result.outcome != FitOutcome::kCancelled) {
    obs.NOBS = obs.NRET;
  }
  write_fit_log(report, result.log, result.blocks);
  if (result.outcome == FitOutcome::kFitted) {
    write_fit_statistics(report, result.statistics);
  }
  return result;
}

namespace {

// The layout of the abandon line and its item, or null when there is none.
const textio::Layout* abandon_layout(const FitResult& result,
                                     std::string_view& symbol) {
  if (result.outcome != FitOutcome::kAbandoned) return nullptr;
  switch (result.reason) {
    case AbandonReason::kNone:
      return nullptr;
    case AbandonReason::kZeroCoefficient: {
      const int k = result.zero_coefficient;
      assert(k >= 1 && k <= 7);
      symbol = kSymbols[size_t(k - 1)];
      return &kZeroCoefficient;
    }
    case AbandonReason::kSumTooLarge:
      return &kSumTooLarge;
    case AbandonReason::kModel:
      break;
  }
  switch (result.model) {
    case EvalStatus::kOk:
      return nullptr;
    case EvalStatus::kNTooSmall:
      return &kNTooSmall;
    case EvalStatus::kWcsNotAboveWcr:
      return &kWcsNotAboveWcr;
    case EvalStatus::kAlphaNotPositive:
      return &kAlphaNotPositive;
    case EvalStatus::kNNotPositive:
      return &kNNotPositive;
    case EvalStatus::kMNotPositive:
      return &kMNotPositive;
    case EvalStatus::kKsNotPositive:
      return &kKsNotPositive;
    case EvalStatus::kGammaArgNotPositive:
      return &kGammaArgNotPositive;
  }
  return nullptr;
}

textio::Rendered render_abandon(const textio::Layout& layout,
                                std::string_view symbol) {
  if (&layout == &kZeroCoefficient) return textio::render(layout, symbol);
  return textio::render(layout);
}

}  // namespace

std::string abandon_line(const FitResult& result) {
  std::string_view symbol;
  const textio::Layout* layout = abandon_layout(result, symbol);
  if (layout == nullptr) return {};
  const textio::Rendered r = render_abandon(*layout, symbol);
  // The line after the blank record, without its carriage-control column.
  const std::string& last = r.records.back();
  return last.size() > 1 ? last.substr(1) : std::string();
}

void write_abandon_line(textio::Report& report, const FitResult& result) {
  std::string_view symbol;
  const textio::Layout* layout = abandon_layout(result, symbol);
  if (layout == nullptr) return;
  report.put_primary(render_abandon(*layout, symbol));
}

}  // namespace estimation
