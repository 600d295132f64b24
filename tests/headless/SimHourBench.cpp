// How long the headless platform takes to run an hour of virtual time of the idle main menu
// (its wobbles and star bursts keep actions and timers busy): the simulator's budget is 2 s of
// wall time for it.

#include <benchmark/benchmark.h>

#include <memory>

#include "GameApplication.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

void IdleMainMenuForAnHour(benchmark::State& state) {
  // One application object for the process, as the host's glue makes it.
  static GameApplication* const application = new GameApplication;
  benchmark::DoNotOptimize(application);
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto platform = std::make_unique<engine::headless::HeadlessPlatform>();
    platform->trace().setKeepEvents(false);
    platform->launch();
    platform->advance(3.5);  // loading screen, then the menu's entrance
    const std::uint64_t start = platform->frame();
    state.ResumeTiming();

    platform->advance(3600.0);

    state.PauseTiming();
    frames = platform->frame() - start;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr || scene->getLayer() == nullptr ||
        scene->getLayer()->getName() != "MainMenu") {
      state.SkipWithError("the main menu is not on screen");
    }
    platform.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(IdleMainMenuForAnHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
