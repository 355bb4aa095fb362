// Multi-start: the same analysis (the same Marquardt iteration, unchanged)
// run from several deterministic starts, the lowest weighted sum of squares
// kept.
//
// Start 0 is the automatic start (or the problem's own values). Then come
// the other local minima the automatic start's profile found (each in a
// basin of its own), and then, up to N, a Halton set (bases 3, 5, 7, ...)
// alternately around start 0 and over the whole range the data suggest,
// over the coefficients the iteration can get stuck on:
//   alpha    log10 alpha within 1.5 decades of start 0's, or anywhere from
//            2 decades below 1/h_max to 2 above 1/h_min;
//   n        van Genuchten: log(n - n0) within 2 of start 0's, reaching at
//            least n0 + 2 (n0 the run's restriction 1.05 or 2.05), or n - n0
//            from 0.01 to 30; Brooks and Corey: log n within 1.5 of start
//            0's, or n from 0.02 to 10;
//   m        (free, MTYPE 1, 2) log m within 1, or m from 0.05 to 3;
//   l        (free) anywhere in [-5, 5] but 0.1 around 0: the iteration
//            never changes a coefficient's sign, so both signs are started;
//   theta_r, theta_s  (K/D against water content only, where they shape
//            the curve) theta_r between 0 and the driest water content,
//            theta_s within 10 % of start 0's.
// The conditionally linear coefficients of each start (theta_r and theta_s
// of retention, Ks, and l where it is not spread) are then solved as the
// automatic start solves them, so every start is the best of its kind.
//
// The starts may run in parallel; each run is serial and the choice is
// made by (SSQ, start index), so the result never depends on the number
// of threads.
#ifndef KOLA_ANALYSIS_MULTISTART_H_
#define KOLA_ANALYSIS_MULTISTART_H_

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/start_values.h"
#include "estimation/parallel.h"

namespace analysis {

// kolafit's --starts default.
inline constexpr int kDefaultStarts = 16;

// A run reached the best when its SSQ <= best * kNearBest + kNearBestFloor.
inline constexpr double kNearBest = 1.001;
inline constexpr double kNearBestFloor = 1e-12;

struct MultiStartOptions {
  int starts = kDefaultStarts;  // N; below 1 counts as 1
  // Start 0 from automatic_start(); false: the problem's own values.
  bool automatic = true;
  // Runs the starts on its threads (the caller's included); null: one
  // after another. Not the executor of a run in progress: runs on one
  // executor do not nest.
  estimation::Executor* executor = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::optional<std::chrono::steady_clock::time_point> deadline{};
};

// One start and where it ended.
struct StartRun {
  CoefficientValues start{};
  Outcome outcome = Outcome::kNoObservations;
  bool converged = false;
  int NIT = 0;
  double SSQ = 0.0;  // kFitted only
};

struct MultiStart {
  // Start 0. When !start.ok() (no automatic start), nothing ran: `best` is
  // empty and start.reason says why.
  StartValues start;
  // The run with the lowest SSQ among the fitted ones (the lowest start
  // index among equals); when none was fitted, the first cancelled run, or
  // else run 0 (abandoned, say).
  std::optional<Analysis> best;
  int best_start = -1;  // index into runs
  std::vector<StartRun> runs;
  // Fitted runs with SSQ <= best SSQ * kNearBest + kNearBestFloor, and
  // whether run 0 is among them (the automatic start alone was enough).
  int near_best = 0;
  bool first_was_best = false;
};

// The N starts of a problem (deterministic): start.values, then
// start.alternatives, then the Halton spread around start.values. A
// problem with nothing to spread (only linear coefficients free, a forward
// problem, a preparation that abandons) has start.values alone.
[[nodiscard]] std::vector<CoefficientValues> start_set(
    const Problem& problem, const StartValues& start, int starts);

// Runs analyse() from each start of start_set(). A problem naming a model
// after the classic six is one analyse() run (it makes its own starts);
// `start` is then empty.
[[nodiscard]] MultiStart analyse_multistart(
    const Problem& problem, const MultiStartOptions& options = {});

}  // namespace analysis

#endif  // KOLA_ANALYSIS_MULTISTART_H_
