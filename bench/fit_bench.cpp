// One whole fit of a real data set: the Hollern clay of examples/soils
// (retention and conductivity against pressure head), fitted together on
// log10 K (METHOD 4) with WCR, WCS, Alpha, n and Ks free, the report going
// to memory. The data are prepared as the analysis run prepares them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "allocations.h"
#include "benchmark/benchmark.h"
#include "estimation/estimate.h"
#include "models/observations.h"
#include "models/parameter_set.h"
#include "textio/channels.h"
#include "textio/report.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

long allocations_so_far() {
  return g_allocations.load(std::memory_order_relaxed);
}

// Counts every allocation of the process, to show what a fit allocates.
// Kept out of line: inlined into a delete expression, GCC takes the free
// for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int kMethod = 4;

// Reads the title and the X, Y, W records; a negative X separates the
// retention from the conductivity records. Then clamps the heads, takes
// log10 K, defaults the weights and scales the K weights by W2 = SR / SK.
bool load_hollern(models::ObservationSet& obs) {
  std::ifstream in(std::string(KOLA_SOURCE_DIR) +
                   "/examples/soils/hollern/HOLLERN.DAT");
  std::string line;
  if (!std::getline(in, line)) return false;
  obs.NOBS = obs.NRET = 0;
  double x, y, w;
  while (in >> x >> y >> w) {
    if (x < 0) {
      obs.NRET = obs.NOBS;
      continue;
    }
    obs.X[obs.NOBS] = x;
    obs.Y[obs.NOBS] = y;
    obs.W[obs.NOBS] = w;
    ++obs.NOBS;
  }
  if (obs.NRET == 0 || obs.NRET == obs.NOBS) return false;
  double SR = 0.0, SK = 0.0;
  for (int i = 0; i < obs.NRET; ++i) {
    obs.X[i] = std::max(obs.X[i], 1e-5);
    if (obs.W[i] < 0.001) obs.W[i] = 1.0;
    SR += std::fabs(obs.W[i] * obs.Y[i]);
  }
  SR /= obs.NRET;
  for (int i = obs.NRET; i < obs.NOBS; ++i) {
    obs.X[i] = std::max(obs.X[i], 1e-5);
    obs.Y[i] = std::log10(obs.Y[i]);
    if (obs.W[i] < 0.001) obs.W[i] = 1.0;
    SK += std::fabs(obs.W[i] * obs.Y[i]);
  }
  SK /= obs.NOBS - obs.NRET;
  const double W12 = 1.0 * (SR / SK);
  for (int i = obs.NRET; i < obs.NOBS; ++i) obs.W[i] = W12 * obs.W[i];
  return true;
}

models::ParameterSet start_values() {
  models::ParameterSet p;
  const char* names[7] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                          "M    ", "L    ", "KS   "};
  // m is held for MTYPE 1 at the value MTYPE 3 starts from.
  const double values[7] = {0.1, 0.55,  0.05, 1.08, 1.0 - 1.0 / 1.08,
                            0.5, 1500.0};
  const int flags[7] = {1, 1, 1, 1, 0, 0, 1};
  for (int k = 1; k <= 7; ++k) {
    p.name(k) = names[k - 1];
    p.value(k) = values[k - 1];
    p.flag(k) = flags[k - 1];
  }
  return p;
}

void BM_FitHollern(benchmark::State& state) {
  const int MTYPE = static_cast<int>(state.range(0));
  static models::ObservationSet obs;
  if (!load_hollern(obs)) {
    state.SkipWithError("cannot read HOLLERN.DAT");
    return;
  }
  const models::ParameterSet start = start_values();
  const estimation::FitControls controls{
      .MAXIT = 50, .KITER = 1, .MFIT = 0, .MTYPE = MTYPE, .METHOD = kMethod};
  textio::MemorySink sink;
  models::ParameterSet params = start;
  estimation::FitResult result;
  long allocations = 0;
  for (auto _ : state) {
    params = start;
    sink.clear();
    textio::Report report(sink);
    const long before = g_allocations.load(std::memory_order_relaxed);
    result = estimation::ESTIMATE(params, obs, controls, report);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(result);
  }
  if (result.outcome != estimation::FitOutcome::kFitted) {
    state.SkipWithError("the fit did not end normally");
    return;
  }
  state.counters["NIT"] = result.NIT;
  state.counters["SSQ"] = result.SSQ;
  state.counters["allocs/fit"] = static_cast<double>(allocations) /
                                 static_cast<double>(state.iterations());
}

BENCHMARK(BM_FitHollern)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
