// One analysis of a large sample, as evaporation-method instruments give:
// synthetic van Genuchten-Mualem data, 4999 retention and 4999 K(h) points,
// fitted together on log10 K (MTYPE 3, METHOD 4) with WCR, WCS, Alpha, n and
// Ks free, serially and on every core.
#include <cmath>
#include <cstdint>
#include <vector>

#include "allocations.h"
#include "analysis/analysis.h"
#include "benchmark/benchmark.h"
#include "estimation/parallel.h"
#include "models/evalobs.h"

namespace {

constexpr int kPoints = 4999;

// Heads log-spaced from 1 to 10^4.5 cm; theta and K from the coefficients
// below with a deterministic relative noise of about 1 % (theta) and 10 % (K).
analysis::Problem large_problem() {
  analysis::Problem p;
  models::ParameterVector b{};
  const double truth[7] = {0.06, 0.43, 0.012, 1.55, 1.0 - 1.0 / 1.55, 0.5, 25.0};
  for (int k = 1; k <= 7; ++k) b[models::slot_of(k)] = truth[k - 1];
  std::vector<double> h(2 * kPoints), f(2 * kPoints);
  for (int i = 0; i < kPoints; ++i) {
    h[size_t(i)] = h[size_t(kPoints + i)] =
        std::pow(10.0, 4.5 * i / (kPoints - 1));
  }
  const std::array<int, 7> none{};
  (void)models::EVALOBS(b, f, h, kPoints, 2 * kPoints, 3, 3, none);
  std::uint64_t state = 12345;
  auto noise = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) / double(1ULL << 53) - 0.5;
  };
  for (int i = 0; i < kPoints; ++i) {
    p.retention.push_back({h[size_t(i)], f[size_t(i)] * (1 + 0.02 * noise()), 1});
  }
  for (int i = kPoints; i < 2 * kPoints; ++i) {
    p.kd.push_back({h[size_t(i)], f[size_t(i)] * (1 + 0.2 * noise()), 1});
  }
  p.MTYPE = 3;
  p.METHOD = 4;
  p.MFIT = 0;
  const char* names[7] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                          "M    ", "L    ", "KS   "};
  const double start[7] = {0.03, 0.45, 0.007, 1.5, 0.0, 0.5, 9.0};
  const bool free[7] = {true, true, true, true, false, false, true};
  for (int k = 0; k < 7; ++k) p.coefficients[size_t(k)] = {names[k], start[k], free[k]};
  p.W1 = 1.0;
  p.MAXIT = 100;
  p.KITER = 1;
  p.NPTS = 25;
  return p;
}

void BM_FitLarge(benchmark::State& state) {
  const int threads = int(state.range(0)) == 0 ? estimation::available_cores()
                                              : int(state.range(0));
  const analysis::Problem problem = large_problem();
  estimation::ThreadPool pool(threads);
  analysis::Workspace workspace;
  analysis::Options options;
  options.executor = threads > 1 ? &pool : nullptr;
  options.workspace = &workspace;
  analysis::Analysis a;
  long allocations = 0;
  for (auto _ : state) {
    const long before = allocations_so_far();
    a = analysis::analyse(problem, options);
    allocations += allocations_so_far() - before;
    benchmark::DoNotOptimize(a);
  }
  if (a.outcome != analysis::Outcome::kFitted) {
    state.SkipWithError("the fit did not end normally");
    return;
  }
  state.counters["threads"] = threads;
  state.counters["NIT"] = a.NIT;
  state.counters["evaluations"] = a.evaluations;
  state.counters["SSQ"] = a.SSQ;
  state.counters["allocs/fit"] =
      double(allocations) / double(state.iterations());
}

// 1 thread, then every core (0).
BENCHMARK(BM_FitLarge)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
