// Figures of the desktop backend on this machine:
//   - one frame (update and draw) of the busiest scenes with SDL's software renderer at
//     1136 x 640: the main menu with its star bursts, the play area with a Santa mid-hop;
//   - a switch to the play area: texture purge, the new scene built, its pictures uploaded
//     and its first frame drawn;
//   - touch-to-sound: the touch reaching the game until the block holding the note's first
//     sample leaves the mixer, through a real SDL audio device paced at 256 frames / 48 kHz
//     (SDL's disk driver writing to /dev/null, unless SDL_AUDIODRIVER says otherwise).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "MainMenu.h"
#include "PlayArea.h"
#include "SceneManager.h"
#include "engine/Game.h"
#include "engine/desktop/DesktopAudio.h"
#include "engine/desktop/PictureCache.h"
#include "engine/desktop/SceneRenderer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr engine::Size kWindow{1136, 640};

// The software renderer drawing onto a surface of the window's size, as a window without a
// graphics card has it.
class SoftwareTarget {
 public:
  SoftwareTarget() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1136, 640, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    scene_ = std::make_unique<engine::desktop::SceneRenderer>(
        renderer_, engine::desktop::Viewport::fit(kWindow, kWindow));
    engine::Director::getInstance()->setRenderer(scene_.get());
  }
  ~SoftwareTarget() {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setRenderer(nullptr);
    scene_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  // The drawing SDL queued, done now.
  void flush() { SDL_RenderFlush(renderer_); }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<engine::desktop::SceneRenderer> scene_;
};

void startGame() {
  engine::Director* director = engine::Director::getInstance();
  director->reset();
  director->setWinSize(kWindow);
  engine::setContentRoot(PMP_CONTENT_DIR);
}

engine::Vec2 viewCentre(const engine::Node& node) {
  const engine::Size size = node.getContentSize();
  const engine::Vec2 world =
      node.getNodeToWorldTransform().apply(engine::Vec2{size.width / 2, size.height / 2});
  return {world.x, kWindow.height - world.y};
}

void tap(engine::Vec2 view) {
  auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
  const std::vector<engine::Touch> touch{engine::Touch(0, view)};
  dispatcher->dispatchTouches(engine::TouchPhase::Began, touch);
  dispatcher->dispatchTouches(engine::TouchPhase::Ended, touch);
}

constexpr double kFrame = 1.0 / 60.0;

void BM_MainMenuFrameWithStars(benchmark::State& state) {
  startGame();
  SoftwareTarget target;
  SceneManager::go(MainMenu::create());
  engine::Director* director = engine::Director::getInstance();
  for (int i = 0; i < 300; ++i) director->runFrame(kFrame);  // entrance over, stars bursting
  target.flush();
  for (auto _ : state) {
    director->runFrame(kFrame);
    target.flush();
  }
}
BENCHMARK(BM_MainMenuFrameWithStars)->Unit(benchmark::kMillisecond);

void BM_PlayAreaFrameMidHop(benchmark::State& state) {
  startGame();
  SoftwareTarget target;
  SceneManager::go(PlayArea::create());
  engine::Director* director = engine::Director::getInstance();
  director->runFrame(kFrame);
  engine::Node* layer = director->getRunningScene()->getLayer();
  const engine::Vec2 key = viewCentre(*layer->findNamed("Key_5"));
  int frame = 0;
  for (auto _ : state) {
    // A strike every 0.25 s keeps a Santa hopping and a light fading.
    if (frame++ % 15 == 0) tap(key);
    director->runFrame(kFrame);
    target.flush();
  }
}
BENCHMARK(BM_PlayAreaFrameMidHop)->Unit(benchmark::kMillisecond);

// cold: the pictures are decoded again (the first visit of the process); otherwise they come
// from the picture cache and are only uploaded (every later visit).
void BM_SwitchToPlayArea(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  startGame();
  SoftwareTarget target;
  engine::Director* director = engine::Director::getInstance();
  MainMenu* menu = MainMenu::create();
  const std::shared_ptr<GameState> game = menu->gameHandle();
  SceneManager::go(menu);
  director->runFrame(kFrame);
  target.flush();
  for (auto _ : state) {
    SceneManager::OnPlayArea(game);
    director->runFrame(kFrame);  // the swap, the old scene released, the new one drawn
    target.flush();
    state.PauseTiming();
    SceneManager::OnMainMenu(game);
    director->runFrame(kFrame);
    target.flush();
    if (cold) engine::desktop::PictureCache::instance().clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SwitchToPlayArea)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Manual time: touch to the end of the audio callback whose block holds the note.
void BM_TouchToSound(benchmark::State& state) {
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }
  startGame();
  engine::desktop::DesktopAudio audio;
  if (!audio.hasDevice()) {
    state.SkipWithError("no audio device");
    return;
  }
  engine::AudioEngine::setInstance(&audio);
  audio.preloadEffects({"piano_white_key1.mp3"});
  audio.waitUntilIdle();
  SceneManager::go(PlayArea::create());
  engine::Director* director = engine::Director::getInstance();
  director->runFrame(kFrame);
  const engine::Vec2 key = viewCentre(*director->getRunningScene()->getLayer()->findNamed("Key_1"));

  std::atomic<bool> armed{false};
  std::atomic<Clock::rep> heard{0};
  audio.setOutputTap([&](const float* samples, int frames) {
    if (!armed.load()) return;
    for (int i = 0; i < frames * 2; ++i) {
      if (std::fabs(samples[i]) > 1e-4f) {
        heard.store(Clock::now().time_since_epoch().count());
        armed.store(false);
        return;
      }
    }
  });
  std::mt19937 random(7);
  std::uniform_int_distribution<int> phase(0, 6000);
  double worst = 0.0;
  double total = 0.0;
  long count = 0;
  const std::size_t decodesBefore = audio.decodeCount();
  for (auto _ : state) {
    audio.stopAllEffects();
    audio.stopBackgroundMusic(false);
    director->runFrame(0.25);  // the previous hop is over: touches are on again
    // Two blocks of silence, then a touch at a random moment of a device period.
    std::this_thread::sleep_for(std::chrono::microseconds(12000 + phase(random)));
    armed.store(true);
    const Clock::time_point touched = Clock::now();
    tap(key);
    while (armed.load()) std::this_thread::yield();
    const double seconds =
        std::chrono::duration<double>(Clock::time_point(Clock::duration(heard.load())) - touched)
            .count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    total += seconds;
    ++count;
  }
  audio.setOutputTap(nullptr);
  state.counters["mean_ms"] = total / static_cast<double>(count) * 1000.0;
  state.counters["worst_ms"] = worst * 1000.0;
  state.counters["decodes_on_path"] = static_cast<double>(audio.decodeCount() - decodesBefore);
  state.counters["period_ms"] = audio.grantedPeriodFrames() * 1000.0 / audio.grantedSampleRate();
  engine::Director::getInstance()->reset();
  engine::AudioEngine::setInstance(nullptr);
}
BENCHMARK(BM_TouchToSound)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
