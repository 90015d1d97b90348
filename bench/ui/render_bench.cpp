// A full-window render of the deal summary screen (navigation bar, labels with fallback glyphs,
// strike-through and a truncation token, a text field, controls, a ring chart with a gradient,
// a table) on the phone (375 × 667) and the tablet in landscape (1024 × 768), at the screens'
// scale of 2. Run with --benchmark_enable_random_interleaving=true so that both idioms see the
// same load on a shared machine.
#include <benchmark/benchmark.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/ReferenceScene.h"

namespace {

void renderFullWindow(benchmark::State& state, ui::UserInterfaceIdiom idiom) {
  auto& loop = foundation::RunLoop::main();
  loop.adoptCurrentThreadAsMain();
  loop.reset();
  loop.useManualClock();
  ui::Application::shared().reset();
  auto window = ui::testing::showReferenceScene(idiom);
  loop.advance(1);
  const ui::Rect screen = ui::Application::shared().screenBounds();
  for (auto _ : state) {
    auto image = ui::Renderer::render(*window, 2);
    if (!image || image->pixelWidth() != static_cast<int>(screen.width() * 2)) {
      state.SkipWithError("the window did not render at the screen's size");
      break;
    }
    benchmark::DoNotOptimize(image->surface());
  }
  state.counters["points"] = screen.width() * screen.height();
  window.reset();
  ui::Application::shared().reset();
  loop.reset();
}

void BM_RenderFullWindowPhone(benchmark::State& state) { renderFullWindow(state, ui::UserInterfaceIdiom::Phone); }
void BM_RenderFullWindowTablet(benchmark::State& state) { renderFullWindow(state, ui::UserInterfaceIdiom::Pad); }

BENCHMARK(BM_RenderFullWindowPhone)->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime()->Repetitions(8)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RenderFullWindowTablet)->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime()->Repetitions(8)
    ->ReportAggregatesOnly(true);

}  // namespace
