// EVALOBS over 100 observations: 50 retention points and 50 conductivity
// points at water contents (METHOD 2), so that every MTYPE runs its
// conductivity kernel (the incomplete beta function for MTYPE 1 and 2).
// The independent values are synthetic, spread over the whole curve.
#include <array>
#include <cmath>
#include <vector>

#include "benchmark/benchmark.h"
#include "models/evalobs.h"
#include "models/parameter_set.h"

namespace {

models::ParameterVector loam(int MTYPE) {
  const bool bc = MTYPE >= 5;
  const double n = bc ? 0.6 : (MTYPE == 2 || MTYPE == 4) ? 3.0 : 1.6;
  double m = bc ? 1.0 : 0.45;
  if (MTYPE == 3) m = 1.0 - 1.0 / n;
  if (MTYPE == 4) m = 1.0 - 2.0 / n;
  models::ParameterVector b{};
  const double v[7] = {0.05, 0.45, 0.02, n, m, 0.5, 25.0};
  for (int k = 1; k <= 7; ++k) b[models::slot_of(k)] = v[k - 1];
  return b;
}

void BM_Evalobs(benchmark::State& state) {
  const int MTYPE = static_cast<int>(state.range(0));
  constexpr int kNret = 50;
  constexpr int kNobs = 100;
  std::vector<double> x(kNobs);
  for (int i = 0; i < kNret; ++i) x[i] = std::pow(10.0, -1.0 + 0.12 * i);
  for (int i = kNret; i < kNobs; ++i) x[i] = 0.06 + 0.0079 * (i - kNret);
  std::vector<double> f(kNobs);
  const std::array<int, 7> INDEX{0, 1, 1, 1, 0, 0, 1};
  const models::ParameterVector start = loam(MTYPE);
  models::ParameterVector b = start;
  b[0] = start[models::slot_of(2)];
  b[1] = start[models::slot_of(3)];
  b[2] = start[models::slot_of(4)];
  b[3] = start[models::slot_of(7)];
  for (auto _ : state) {
    const models::EvalStatus s =
        models::EVALOBS(b, f, x, kNret, kNobs, MTYPE, 2, INDEX);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kNobs);
}
BENCHMARK(BM_Evalobs)->DenseRange(1, 6)->ArgName("MTYPE");

}  // namespace
