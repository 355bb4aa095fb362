/*
 * Builds a deterministic list of start vectors, runs analyse() from each one and keeps the lowest
 * finite SSQ. analyse_multistart() first sends a named model off to a single run; otherwise it
 * fixes start 0 and start_set() adds the alternatives and Halton points, which Profile completes
 * and checks. The runs then go through one task, serially or on the executor. Each task fills its
 * own slot of `runs`, while the candidates for `best` are shared under a mutex. Near-best runs are
 * counted only after the last run has ended, because the limit depends on the final best.
 */
#include "analysis/multistart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <utility>

#include "analysis/start_profile.h"

namespace analysis {
namespace {

using start_detail::kAlpha;
using start_detail::kL;
using start_detail::kM;
using start_detail::kN;
using start_detail::kWcr;
using start_detail::kWcs;
using start_detail::Profile;
using start_detail::Solve;

// One base per spread coefficient, taken by position in `dims`, so `dims` may hold at most eight
// entries. Base 2 would clash with the local/global alternation: an even i has a base-2 inverse
// below 0.5, so the global starts would cover only half of that range.
constexpr std::array<int, 8> kBases{3, 5, 7, 11, 13, 17, 19, 23};
// Attempts per start wanted before the set is left shorter: a spread
// start outside the domain is skipped.
constexpr int kAttempts = 4;

// The radical inverse of i in base b: the Halton coordinate.
double halton(int i, int b) {
  double f = 1.0, r = 0.0;
  // Mirrors the digits of i about the radix point: i = 5 in base 3 is "12", giving 2/3 + 1/9 =
  // 7/9. i = 0 gives 0, the edge of each range, so callers count from 1.
  for (; i > 0; i /= b) {
    f /= b;
    r += f * (i % b);
  }
  return r;
}

// Coefficient numbers k run from 1, the storage from 0.
double& at(CoefficientValues& v, int k) { return v[size_t(k - 1)]; }

// Start `i` of the spread: around `first` (local) or over the whole range
// the data suggest (global), the Halton point giving one coordinate per
// spread coefficient.
CoefficientValues spread(const Profile& P, const CoefficientValues& first,
                         const std::vector<int>& dims, int i, bool global) {
  CoefficientValues v = first;
  // Must be non-empty and positive, smallest head first: heads from 1 to 1000 give log10 alpha
  // from -5 to 2.
  const std::vector<double> heads = P.curve_heads();
  const double a_lo = -std::log10(heads.back()) - 2.0;
  const double a_hi = -std::log10(heads.front()) + 2.0;
  auto within = [](double lo, double hi, double u) { return lo + (hi - lo) * u; };
  for (size_t d = 0; d < dims.size(); ++d) {
    const double u = halton(i, kBases[d]);  // in (0, 1)
    const double c = 2.0 * u - 1.0;
    const int k = dims[d];
    const double x0 = first[size_t(k - 1)];
    switch (k) {
      case kAlpha:
        at(v, k) = global ? std::pow(10.0, within(a_lo, a_hi, u))
                          : x0 * std::pow(10.0, 1.5 * c);
        break;
      case kN:
        if (P.MTYPE >= 5) {
          P.set_n(v, global ? std::exp(within(std::log(0.02), std::log(10.0), u))
                            : x0 * std::exp(1.5 * c));
        } else if (global) {
          P.set_n(v, P.n_floor +
                         std::exp(within(std::log(0.01), std::log(30.0), u)));
        } else {
          // The 1e-4 keeps the logarithm finite when start 0 sits on the floor itself. Then t0 is
          // about -9.2, and without the log(2) bound below, the local range would end far too
          // close to the floor to leave it.
          const double t0 = std::log(std::max(x0 - P.n_floor, 1e-4));
          const double lo = t0 - 2.0;
          const double hi = std::max(t0 + 2.0, std::log(2.0));
          P.set_n(v, P.n_floor + std::exp(within(lo, hi, u)));
        }
        break;
      case kM:
        at(v, k) = global ? std::exp(within(std::log(0.05), std::log(3.0), u))
                          : x0 * std::exp(c);
        break;
      case kL: {
        const double l = 5.0 * c;
        // Keeps the sign while moving small values away from zero: l = -0.05 becomes -0.1.
        at(v, k) = std::fabs(l) < 0.1 ? std::copysign(0.1, l) : l;
        break;
      }
      case kWcr: {
        // Up to the driest water content the K/D data hold.
        double driest = first[size_t(kWcs - 1)];
        // The minimum begins at start 0's theta_s, so it is defined even when NFIT is 0.
        for (int j = 0; j < P.NFIT; ++j) {
          driest = std::min(driest, P.X()[size_t(j)]);
        }
        // The factor 0.95 leaves a gap below the driest point: driest 0.2 and u = 0.5 give 0.095.
        at(v, k) = std::max(kThetaRStart, 0.95 * driest * u);
        break;
      }
      case kWcs:
        // The shift is at most a tenth of the width theta_s - theta_r: 0.45 and 0.05 allow 0.04
        // either way. The width comes from `first`, not `v`, so the order of `dims` does not
        // matter.
        at(v, k) = x0 + 0.1 * c * std::max(x0 - first[size_t(kWcr - 1)], 0.01);
        break;
      default:
        break;
    }
  }
  return v;
}

}  // namespace

// The result is never empty: start.values goes in first, unchecked, and the early returns hand
// back just that.
std::vector<CoefficientValues> start_set(const Problem& problem,
                                         const StartValues& start,
                                         int starts) {
  const CoefficientValues& first = start.values;
  std::vector<CoefficientValues> set{first};
  if (starts <= 1 || problem.MFIT == 3 || problem.MAXIT == 0) return set;
  Profile P;
  if (!P.init(problem, true)) return set;
  std::vector<int> dims = P.nonlinear;
  const bool spread_l = P.free[size_t(kL - 1)] && P.MFIT != 1;
  if (spread_l) dims.push_back(kL);
  if (dims.empty()) return set;
  // l is either spread or solved linearly, never both; solving it would overwrite its spread
  // value.
  const Solve solve{.retention = true, .kd = true, .l = !spread_l};
  for (const CoefficientValues& a : start.alternatives) {
    if (int(set.size()) >= starts) break;
    set.push_back(a);
  }
  // i counts attempts, not accepted starts, so a rejected point moves on to the next one. With 16
  // starts at most 63 points are tried, and the set may end up shorter than asked.
  for (int i = 1; int(set.size()) < starts && i < kAttempts * starts; ++i) {
    // Local and global in turn.
    CoefficientValues v = spread(P, first, dims, i, i % 2 == 0);
    // settle() runs again after complete(), so that ssq() judges exactly the vector that is
    // stored.
    P.settle(v);
    if (!std::isfinite(P.complete(v, solve))) continue;
    P.settle(v);
    if (!std::isfinite(P.ssq(v))) continue;
    set.push_back(v);
  }
  return set;
}

namespace {

// A named model makes its own starts in analyse() (named_models.h): one run,
// whose start values are not classic ones.
MultiStart named_multistart(const Problem& problem,
                            const MultiStartOptions& options) {
  MultiStart out;
  // Only the cancel flag and the deadline are passed on; `starts`, `automatic` and the executor
  // have no effect for a named model.
  Analysis a = analyse(problem, {.cancel = options.cancel,
                                 .deadline = options.deadline});
  StartRun run;
  run.outcome = a.outcome;
  run.converged = a.converged;
  run.NIT = a.NIT;
  run.SSQ = a.outcome == Outcome::kFitted ? a.SSQ : 0.0;
  out.runs.push_back(run);
  out.near_best = a.outcome == Outcome::kFitted ? 1 : 0;
  out.first_was_best = true;
  out.best_start = 0;
  out.best = std::move(a);
  return out;
}

}  // namespace

MultiStart analyse_multistart(const Problem& problem,
                              const MultiStartOptions& options) {
  MultiStart out;
  if (!problem.model.empty()) return named_multistart(problem, options);
  if (options.automatic) {
    out.start = automatic_start(problem);
    if (!out.start.ok()) return out;
  } else {
    for (int k = 1; k <= kCoefficients; ++k) {
      const Coefficient& c = problem.coefficients[size_t(k - 1)];
      out.start.values[size_t(k - 1)] = c.value;
      out.start.free[size_t(k - 1)] = c.free;
    }
  }
  const std::vector<CoefficientValues> set =
      start_set(problem, out.start, std::max(1, options.starts));
  const int count = int(set.size());
  // Sized before any task runs: tasks write to different elements without a lock, so the vector
  // must not grow meanwhile.
  out.runs.resize(size_t(count));

  // The best fitted run so far by (SSQ, index); run 0 kept aside for when
  // none is fitted.
  std::mutex mutex;
  std::optional<Analysis> best;
  int best_index = -1;
  std::optional<Analysis> first_run;
  int cancelled_index = -1;
  std::optional<Analysis> cancelled;

  // The executor is null because runs on one executor do not nest, and the workspace is null
  // because parallel runs must not share buffers.
  const Options run_options{.executor = nullptr,
                            .cancel = options.cancel,
                            .deadline = options.deadline,
                            .workspace = nullptr};
  auto task = [&](int i) {
    Analysis a = analyse(with_values(problem, set[size_t(i)]), run_options);
    StartRun& run = out.runs[size_t(i)];
    run.start = set[size_t(i)];
    run.outcome = a.outcome;
    run.converged = a.converged;
    run.NIT = a.NIT;
    run.SSQ = a.outcome == Outcome::kFitted ? a.SSQ : 0.0;
    std::lock_guard<std::mutex> lock(mutex);
    if (a.outcome == Outcome::kFitted && std::isfinite(a.SSQ)) {
      // The index breaks ties, so finishing order is irrelevant: if runs 2 and 5 have equal SSQ
      // and 5 ends first, 2 still replaces it.
      if (best_index < 0 || a.SSQ < best->SSQ ||
          (a.SSQ == best->SSQ && i < best_index)) {
        best = std::move(a);
        best_index = i;
      }
      return;
    }
    if (a.outcome == Outcome::kCancelled) {
      if (cancelled_index < 0 || i < cancelled_index) {
        cancelled = std::move(a);
        cancelled_index = i;
      }
      return;
    }
    if (i == 0) first_run = std::move(a);
  };
  if (options.executor != nullptr && count > 1) {
    options.executor->for_each(count, task);
  } else {
    for (int i = 0; i < count; ++i) task(i);
  }

  if (best_index >= 0) {
    out.best = std::move(best);
    out.best_start = best_index;
    // The absolute floor matters when the best SSQ is 0 or nearly so, where a relative margin
    // alone would vanish.
    const double limit = out.best->SSQ * kNearBest + kNearBestFloor;
    for (int i = 0; i < count; ++i) {
      const StartRun& run = out.runs[size_t(i)];
      if (run.outcome == Outcome::kFitted && run.SSQ <= limit) {
        ++out.near_best;
        if (i == 0) out.first_was_best = true;
      }
    }
  } else if (cancelled_index >= 0) {
    out.best = std::move(cancelled);
    out.best_start = cancelled_index;
  } else {
    // Run 0 was neither cancelled nor fitted with a finite SSQ if control gets here, so its task
    // has stored first_run.
    out.best = std::move(first_run);
    out.best_start = 0;
  }
  return out;
}

}  // namespace analysis
