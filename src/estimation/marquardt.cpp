// ESTIMATE: the Marquardt fit of the free coefficients, with its iteration
// log, the WCR and EXPO rules, and the hand-over to the fit statistics.
#include <array>
#include <cassert>
#include <cmath>
#include <span>
#include <string_view>

#include "estimation/estimate.h"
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

// The derivative table, one column per free coefficient and as many rows as
// the observation arrays: static, so the iteration allocates nothing.
double P[kMaxFree][ObservationSet::kCapacity];

using Items = std::array<textio::Item, 2 + kMaxFree>;

void write_header(textio::Report& report, const models::ParameterSet& params,
                  int NFREE) {
  Items items;
  for (int j = 0; j < NFREE; ++j) items[j] = std::string_view(params.NAME[j]);
  report.put(textio::render(
      kLogHeader, std::span<const textio::Item>(items.data(), size_t(NFREE))));
}

void write_line(textio::Report& report, int NIT, double SSQ,
                const ParameterVector& b, int NFREE) {
  Items items;
  items[0] = NIT;
  items[1] = SSQ;
  for (int j = 0; j < NFREE; ++j) items[2 + j] = b[j];
  report.put(textio::render(kLogLine, std::span<const textio::Item>(
                                          items.data(), size_t(2 + NFREE))));
}

// r_i = w_i (y_i - f_i) for the first NOBS observations; returns their sum
// of squares.
double residuals(ObservationSet& obs, int NOBS) {
  double SSQ = 0.0;
  for (int i = 0; i < NOBS; ++i) {
    obs.R[i] = obs.W[i] * (obs.Y[i] - obs.F[i]);
    SSQ += obs.R[i] * obs.R[i];
  }
  return SSQ;
}

}  // namespace

FitResult ESTIMATE(models::ParameterSet& params, models::ObservationSet& obs,
                   const FitControls& controls, textio::Report& report) {
  assert(obs.NOBS >= 0 && obs.NOBS <= ObservationSet::kCapacity);
  assert(obs.X.size() >= size_t(ObservationSet::kCapacity) &&
         obs.Y.size() >= size_t(ObservationSet::kCapacity) &&
         obs.W.size() >= size_t(ObservationSet::kCapacity) &&
         obs.F.size() >= size_t(ObservationSet::kCapacity) &&
         obs.R.size() >= size_t(ObservationSet::kCapacity));
  FitResult result;
  ParameterVector& b = result.b;               // the current vector
  ParameterVector bt{};                        // the trial vector
  std::array<int, kMaxFree> coefficient_of{};  // free slot -> coefficient k
  Matrix A{};
  Matrix C{};
  Vector q{}, d{}, g{}, s{};

  const std::span<double> F(obs.F);
  const std::span<const double> X(obs.X);
  auto evaluate = [&](ParameterVector& v, std::span<double> f) {
    return models::EVALOBS(v, f, X, obs.NRET, obs.NOBS, controls.MTYPE,
                           controls.METHOD, params.INDEX);
  };
  auto abandon = [&](AbandonReason reason) {
    result.outcome = FitOutcome::kAbandoned;
    result.reason = reason;
    return result;
  };
  auto model_failed = [&](EvalStatus status) {
    result.model = status;
    return abandon(AbandonReason::kModel);
  };

  for (;;) {  // start, and every restart by the WCR and EXPO rules
    int NFREE = 0;
    for (int k = 1; k <= models::kCoefficients; ++k) {
      b[models::slot_of(k)] = bt[models::slot_of(k)] = params.value(k);
      if (params.flag(k) != 0) {
        params.NAME[NFREE] = params.name(k);
        params.VALUE[NFREE] = params.value(k);
        b[NFREE] = bt[NFREE] = params.value(k);
        coefficient_of[NFREE] = k;
        ++NFREE;
      }
    }
    result.NFREE = NFREE;
    if (obs.NOBS == 0) {
      result.outcome = FitOutcome::kNoObservations;
      return result;
    }
    double LAMBDA = kLambdaStart;
    int LPOS = 0;  // 0-based slot of l among the free coefficients
    for (int k = 1; k < kExpo; ++k) LPOS += params.flag(k) != 0 ? 1 : 0;
    if (controls.MFIT == 1) obs.NOBS = obs.NRET;
    const int NOBS = obs.NOBS;

    if (EvalStatus st = evaluate(b, F); st != EvalStatus::kOk)
      return model_failed(st);
    if (controls.MAXIT == 0) {
      result.outcome = FitOutcome::kNotFitted;
      return result;
    }
    // A coefficient at 0 can neither be perturbed nor moved by a step.
    for (int j = 0; j < NFREE; ++j) {
      if (b[j] == 0.0) {
        result.zero_coefficient = coefficient_of[j];
        return abandon(AbandonReason::kZeroCoefficient);
      }
    }
    double SSQ = residuals(obs, NOBS);
    if (!std::isfinite(SSQ)) return abandon(AbandonReason::kSumTooLarge);
    double SSQT = SSQ;  // SSQ* of the last trial evaluated

    int NIT = 0;
    write_header(report, params, NFREE);
    // The free list's start values, not n as the evaluation bounded it.
    write_line(report, NIT, SSQ, params.VALUE, NFREE);

    bool restart = false;
    for (;;) {  // one iteration
      ++NIT;
      LAMBDA = kLambdaFactor * LAMBDA;

      for (int j = 0; j < NFREE; ++j) {
        const double bj = b[j];
        const double perturbed = (kDelta + 1.0) * bj;
        b[j] = perturbed;
        const std::span<double> column(P[j], ObservationSet::kCapacity);
        const EvalStatus st = evaluate(b, column);
        b[j] = bj;
        if (st != EvalStatus::kOk) return model_failed(st);
        double qj = 0.0;
        for (int i = 0; i < NOBS; ++i) {
          column[i] = (column[i] - F[i]) * obs.W[i];
          qj += column[i] * obs.R[i];
        }
        // Divided by delta times the perturbed value, not delta times b_j:
        // deliberate, the fitted figures depend on it.
        q[j] = qj / (perturbed * kDelta);
      }

      bool finite = true;
      for (int j = 0; j < NFREE; ++j) {
        for (int k = 0; k <= j; ++k) {
          double S = 0.0;
          for (int i = 0; i < NOBS; ++i) S += P[j][i] * P[k][i];
          A[j][k] = A[k][j] = S / (((b[k] * b[j]) * kDelta) * kDelta);
          finite = finite && std::isfinite(A[j][k]);
        }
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
            if (EvalStatus st = evaluate(bt, F); st != EvalStatus::kOk)
              return model_failed(st);
            SSQT = residuals(obs, NOBS);
          }
          // A step that halving has made vanish is taken, so the iteration
          // always ends. A trial is accepted although SSQ grew by less than
          // 1e-5 of itself: deliberate, the fitted figures depend on it.
          if (vanished) {
            accepted = true;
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
      if (NIT < controls.KITER) write_line(report, NIT, SSQT, b, NFREE);

      if (params.flag(kWcr) != 0 && NIT > kWcrEarliest && b[0] <= kWcrLimit) {
        params.flag(kWcr) = 0;
        params.value(kWcr) = 0.0;
        if (NIT >= controls.KITER) write_line(report, NIT, SSQT, b, NFREE);
        report.write(kWcrMessage);
        restart = true;
      } else if (params.flag(kExpo) != 0) {
        const double e = b[LPOS];
        if (-kExpoBand <= e && e <= kExpoBand) {
          if (e >= 0.0) {
            params.value(kExpo) = kExpoRestart;
          } else {
            params.value(kExpo) = kExpoFixed;
            params.flag(kExpo) = 0;
            report.write(kExpoMessage, params.value(kExpo));
          }
          restart = true;
        }
      }
      if (restart) break;

      bool converged = true;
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

    if (NIT >= controls.KITER) write_line(report, NIT, SSQT, b, NFREE);
    result.outcome = FitOutcome::kFitted;
    result.NIT = NIT;
    result.SSQ = SSQT;
    const FitSummary summary{
        NFREE,
        std::span<const std::string>(params.NAME.data(), size_t(NFREE)),
        std::span<const double>(b.data(), size_t(NFREE)),
        SSQT,
        NOBS,
        std::span<const double>(obs.Y),
        std::span<const double>(obs.F),
        std::span<const double>(obs.W)};
    write_fit_statistics(report, summary, A);
    return result;
  }
}

void write_abandon_line(textio::Report& report, const FitResult& result) {
  if (result.outcome != FitOutcome::kAbandoned) return;
  switch (result.reason) {
    case AbandonReason::kNone:
      return;
    case AbandonReason::kZeroCoefficient: {
      const int k = result.zero_coefficient;
      assert(k >= 1 && k <= 7);
      report.write_primary(kZeroCoefficient, kSymbols[size_t(k - 1)]);
      return;
    }
    case AbandonReason::kSumTooLarge:
      report.write_primary(kSumTooLarge);
      return;
    case AbandonReason::kModel:
      break;
  }
  switch (result.model) {
    case EvalStatus::kOk:
      return;
    case EvalStatus::kNTooSmall:
      report.write_primary(kNTooSmall);
      return;
    case EvalStatus::kWcsNotAboveWcr:
      report.write_primary(kWcsNotAboveWcr);
      return;
    case EvalStatus::kAlphaNotPositive:
      report.write_primary(kAlphaNotPositive);
      return;
    case EvalStatus::kNNotPositive:
      report.write_primary(kNNotPositive);
      return;
    case EvalStatus::kMNotPositive:
      report.write_primary(kMNotPositive);
      return;
    case EvalStatus::kKsNotPositive:
      report.write_primary(kKsNotPositive);
      return;
    case EvalStatus::kGammaArgNotPositive:
      report.write_primary(kGammaArgNotPositive);
      return;
  }
}

}  // namespace estimation
