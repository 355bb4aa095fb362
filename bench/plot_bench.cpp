// Drawing one figure to each file format: the demonstration retention figure
// (main panel with 12 points and a 201-point curve, a top axis, an edge strip
// and a six-line legend; a residual panel below).
#include <benchmark/benchmark.h>

#include "plot/render.h"
#include "plot/testing.h"

namespace {

void BM_RenderRetention(benchmark::State& state) {
  const plot::Figure figure = plot::testing::demo_retention();
  const auto format = static_cast<plot::Format>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const plot::Output output = plot::render(figure, format);
    if (output.error) state.SkipWithError(output.error->c_str());
    bytes = output.bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::string(plot::extension(format)));
}
BENCHMARK(BM_RenderRetention)
    ->Arg(static_cast<int>(plot::Format::kSvg))
    ->Arg(static_cast<int>(plot::Format::kPng))
    ->Arg(static_cast<int>(plot::Format::kPdf))
    ->Unit(benchmark::kMillisecond);

// The PNG and the SVG of one figure, on 1, 4 and 15 threads at once:
// items_per_second is figures (pairs) a second over all threads.
void BM_RenderPngAndSvg(benchmark::State& state) {
  const plot::Figure figure = plot::testing::demo_retention();
  for (auto _ : state) {
    const plot::Output png = plot::render(figure, plot::Format::kPng);
    const plot::Output svg = plot::render(figure, plot::Format::kSvg);
    if (png.error || svg.error) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(png.bytes.data());
    benchmark::DoNotOptimize(svg.bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPngAndSvg)
    ->Threads(1)
    ->Threads(4)
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One overview page of 20 small panels, as PDF.
void BM_RenderSheetPage(benchmark::State& state) {
  const std::vector<plot::Figure> pages =
      plot::sheets(plot::testing::demo_cells(20), 5, 4, "bench");
  for (auto _ : state) {
    const plot::Output output = plot::render_pdf(pages);
    if (output.error) state.SkipWithError(output.error->c_str());
    benchmark::DoNotOptimize(output.bytes.data());
  }
}
BENCHMARK(BM_RenderSheetPage)->Unit(benchmark::kMillisecond);

}  // namespace
