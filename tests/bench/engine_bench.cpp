// One frame of a busy scene: 60 sprites, 40 running actions (sequences of move, scale and
// fade steps with call-backs, inside repeat-forever loops) and 10 repeating timers. Reports the
// median frame time and the heap allocations of a steady frame, which must be none: a frame
// that allocates is a frame that can stutter on a phone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "engine/Game.h"

#include "AllocationCounter.h"

namespace {

using namespace engine;

class Quiet : public EngineObserver {
 public:
  void onLog(const std::string&) override {}
  void onWarning(const std::string&) override {}
};

// The busy scene, shown and warmed up so that every list has reached its working size.
class BusyScene {
 public:
  BusyScene() {
    root_ = std::filesystem::temp_directory_path() / "engine-bench-content";
    std::filesystem::create_directories(root_);
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,  0, 0,
                                 13,   'I', 'H', 'D', 'R',  0,    0,    0,    64, 0, 0,
                                 0,    48,  8,   6,   0,    0,    0,    0,    0,  0, 0};
    std::ofstream(root_ / "star.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png), sizeof png);
    setObserver(&quiet_);
    setContentRoot(root_.string());

    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 60; ++i) {
      Sprite* sprite = Sprite::create("star.png");
      sprite->setPosition(static_cast<float>(20 * i), static_cast<float>(10 * (i % 7)));
      layer->addChild(sprite, i % 3);
      sprites.push_back(sprite);
    }
    for (int i = 0; i < 40; ++i) {
      Sprite* s = sprites[static_cast<std::size_t>(i)];
      const float x = s->getPositionX();
      const float y = s->getPositionY();
      switch (i % 4) {
        case 0:  // hop: up, down, a call-back
          s->runAction(repeatForever(sequence(moveTo(0.1f, {x, y + 30}), moveTo(0.1f, {x, y}),
                                              callFunc([this] { ++callbacks_; }))));
          break;
        case 1:  // pulse
          s->runAction(repeatForever(sequence(scaleTo(0.15f, 0.9f), scaleTo(0.15f, 1.0f))));
          break;
        case 2:  // fade away and come back
          s->runAction(repeatForever(
              sequence(fadeOut(0.4f), callFunc([s] { s->setOpacity(255); }), delayTime(0.05f))));
          break;
        default:  // wobble while drifting
          s->runAction(repeatForever(
              spawn(rotateBy(0.5f, 20), sequence(moveTo(0.25f, {x + 5, y}), moveTo(0.25f, {x, y}),
                                                 callFunc([this] { ++callbacks_; })))));
          break;
      }
    }
    for (int i = 0; i < 10; ++i)
      layer->schedule([this](float) { ++timers_; }, 0.1f * static_cast<float>(i + 1),
                      "timer" + std::to_string(i));
    director->runWithScene(scene);
    for (int i = 0; i < 600; ++i) director->runFrame(1.0f / 60);
  }
  ~BusyScene() {
    Director::getInstance()->reset();
    setObserver(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::uint64_t callbacks_ = 0;
  std::uint64_t timers_ = 0;

 private:
  Quiet quiet_;
  std::filesystem::path root_;
};

void BM_BusyFrame(benchmark::State& state) {
  BusyScene scene;
  Director* director = Director::getInstance();
  // A zero below means something only if the counter sees the engine allocate at all.
  const std::uint64_t probe = bench::allocationCount();
  director->getActionManager()->add(delayTime(1.0f), director->getRunningScene());
  if (bench::allocationCount() == probe)
    state.SkipWithError("the allocation counter counts nothing");
  director->getRunningScene()->stopAllActions();
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(state.max_iterations));
  std::uint64_t allocated = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::allocationCount();
    const auto start = std::chrono::steady_clock::now();
    director->runFrame(1.0f / 60);
    const auto end = std::chrono::steady_clock::now();
    allocated += bench::allocationCount() - before;
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  const double frames = static_cast<double>(micros.size());
  state.counters["median_us"] = micros.empty() ? 0.0 : micros[micros.size() / 2];
  state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocated) / frames : 0;
  state.counters["actions"] = static_cast<double>(director->getActionManager()->size());
  state.counters["timers"] = static_cast<double>(director->getScheduler()->size());
  if (allocated != 0) state.SkipWithError("a steady frame allocated on the heap");
  if (scene.callbacks_ == 0 || scene.timers_ == 0) state.SkipWithError("the scene did not run");
}
BENCHMARK(BM_BusyFrame);

}  // namespace

BENCHMARK_MAIN();
