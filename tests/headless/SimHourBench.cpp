// How long the headless platform takes to run an hour of virtual time, with the trace
// formatted as the simulator prints it (to nowhere):
//   IdleMainMenuForAnHour: the idle main menu (its wobbles and star bursts keep actions and
//     timers busy); the simulator's budget is 2 s of wall time for it.
//   PlayingForAnHour: the play area with a key struck every 0.1 s, beside an idle hour of the
//     main menu measured in the same run (x_idle: the playing hour over the idle one).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "GameApplication.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

GameApplication* application() {
  // One application object for the process, as the host's glue makes it.
  static GameApplication* const app = new GameApplication;
  return app;
}

// A launched platform whose trace is formatted line by line and dropped, past the menu's
// entrance.
std::unique_ptr<engine::headless::HeadlessPlatform> launchedPlatform(std::size_t& bytes) {
  auto platform = std::make_unique<engine::headless::HeadlessPlatform>();
  platform->trace().setKeepEvents(false);
  platform->trace().setWriter([&bytes](const std::string& line) { bytes += line.size() + 1; });
  platform->launch();
  platform->advance(3.5);  // loading screen, then the menu's entrance
  return platform;
}

bool showing(const char* layer) {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  return scene != nullptr && scene->getLayer() != nullptr && scene->getLayer()->getName() == layer;
}

double idleHourSeconds(std::uint64_t& frames) {
  std::size_t bytes = 0;
  auto platform = launchedPlatform(bytes);
  const std::uint64_t start = platform->frame();
  const auto begin = Clock::now();
  platform->advance(3600.0);
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  frames = platform->frame() - start;
  return showing("MainMenu") ? seconds : -1.0;
}

void IdleMainMenuForAnHour(benchmark::State& state) {
  benchmark::DoNotOptimize(application());
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const double seconds = idleHourSeconds(frames);
    if (seconds < 0) state.SkipWithError("the main menu is not on screen");
    state.SetIterationTime(seconds);
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(IdleMainMenuForAnHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void PlayingForAnHour(benchmark::State& state) {
  benchmark::DoNotOptimize(application());
  double playing = 0.0;
  double idle = 0.0;
  std::size_t traced = 0;
  for (auto _ : state) {
    std::size_t bytes = 0;
    auto platform = launchedPlatform(bytes);
    platform->advance(3.0);     // the menu takes touches once its welcome is said
    platform->tap({730, 465});  // play
    platform->advance(4.0);
    if (!showing("PlayArea")) state.SkipWithError("the play area is not on screen");
    const auto begin = Clock::now();
    for (int tap = 0; tap < 36000; ++tap) {
      platform->tap({70.0f + static_cast<float>(tap % 8) * 111.0f, 470.0f});  // keys 1 to 8
      platform->advance(0.1);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    traced = bytes;
    platform.reset();
    std::uint64_t frames = 0;
    playing += seconds;
    idle += idleHourSeconds(frames);
    state.SetIterationTime(seconds);
  }
  state.counters["idle_hour_ms"] = 1000.0 * idle / static_cast<double>(state.iterations());
  state.counters["x_idle"] = playing / idle;
  state.counters["trace_MB"] = static_cast<double>(traced) / 1e6;
}
BENCHMARK(PlayingForAnHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
