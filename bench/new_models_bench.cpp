// The models after the six classic types, on the pattern of BM_Evalobs: a
// model built from its coefficients, then 50 water contents at heads and 50
// log10 K at water contents (each of these through the numerical inverse
// h(theta)). Synthetic points spread over the whole curve.
#include <cmath>
#include <vector>

#include "benchmark/benchmark.h"
#include "models/durner.h"
#include "models/fredlund_xing.h"
#include "models/kosugi.h"
#include "models/pdi.h"

namespace {

using models::Theory;

template <class Make>
void BM_NewModel(benchmark::State& state, Make make) {
  constexpr int kHalf = 50;
  std::vector<double> h(kHalf);
  std::vector<double> theta(kHalf);
  for (int i = 0; i < kHalf; ++i) {
    h[i] = std::pow(10.0, -1.0 + 0.12 * i);
    theta[i] = 0.06 + 0.0079 * i;
  }
  std::vector<double> f(2 * kHalf);
  for (auto _ : state) {
    const auto model = make();
    for (int i = 0; i < kHalf; ++i) f[i] = model.theta(h[i]);
    for (int i = 0; i < kHalf; ++i) {
      f[kHalf + i] = model.log10_k_of_theta(theta[i]);
    }
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kHalf);
}

BENCHMARK_CAPTURE(BM_NewModel, kosugi_mualem, [] {
  return models::KosugiModel({0.05, 0.45, 120.0, 1.3, 0.5, 25.0},
                             Theory::kMualem);
});
BENCHMARK_CAPTURE(BM_NewModel, durner_mualem, [] {
  return models::DurnerModel(
      {0.05, 0.45, 0.02, 1.6, 0.3, 0.002, 2.5, 0.5, 25.0}, Theory::kMualem);
});
BENCHMARK_CAPTURE(BM_NewModel, fx_mualem, [] {
  return models::FredlundXingModel(
      {0.05, 0.45, 0.02, 1.6, 0.9, 3000.0, 1e6, 0.5, 25.0});
});
BENCHMARK_CAPTURE(BM_NewModel, pdi, [] {
  return models::PdiModel({0.05, 0.45, 0.02, 1.6, 0.5, 25.0, 1e-3},
                          Theory::kMualem);
});

// Building a Fredlund-Xing model alone: the table of Mualem's integral,
// whose panels number about 2 n per unit of ln h.
void BM_FxBuild(benchmark::State& state) {
  const double n = static_cast<double>(state.range(0));
  for (auto _ : state) {
    const models::FredlundXingModel model(
        {0.05, 0.45, 0.02, n, 0.9, 3000.0, 1e6, 0.5, 25.0});
    benchmark::DoNotOptimize(&model);
  }
}
BENCHMARK(BM_FxBuild)->Arg(2)->Arg(10)->Arg(100)->ArgName("n");

}  // namespace
