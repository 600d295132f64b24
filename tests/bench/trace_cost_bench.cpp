// What the trace costs a platform that does not trace (the page without ?trace): a strike of a
// key of the play area (the touch, its light, the Santa's hop, its note handed to the audio
// service, the frame after it), once through an audio service that writes the trace's call
// events without a trace, as the page's does, and once through the same service with the
// trace's code taken out. Reports both times and the heap allocations of each strike: the
// untraced events must make no field and format no text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PlayArea.h"
#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/trace/CallEvents.h"

namespace {

using namespace engine;

class Quiet : public EngineObserver {
 public:
  void onLog(const std::string&) override {}
  void onWarning(const std::string&) override {}
};

// An audio service that hands every call on (here: counts it), with or without the trace's
// call events in front of each call.
template <bool kWithEvents>
class PageLikeAudio : public AudioEngine {
 public:
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override {
    if constexpr (kWithEvents) events_.playEffect(file, loop, pitch, pan, gain);
    return ++played_;
  }
  void stopAllEffects() override {
    if constexpr (kWithEvents) events_.stopAllEffects();
  }
  void playBackgroundMusic(const std::string& file, bool loop) override {
    if constexpr (kWithEvents) events_.playMusic(file, loop);
  }
  void stopBackgroundMusic(bool) override {
    if constexpr (kWithEvents) events_.stopMusic();
  }
  void pauseBackgroundMusic() override {
    if constexpr (kWithEvents) events_.pauseMusic();
  }
  void resumeBackgroundMusic() override {
    if constexpr (kWithEvents) events_.resumeMusic();
  }
  bool isBackgroundMusicPlaying() override {
    if constexpr (kWithEvents) events_.isMusicPlaying(false);
    return false;
  }
  void preloadEffects(const std::vector<std::string>&) override {}
  void setVolume(float level) override {
    if constexpr (kWithEvents) events_.setVolume(level);
  }
  unsigned played() const { return played_; }

 private:
  trace::AudioCallEvents events_{nullptr};  // no one traces
  unsigned played_ = 0;
};

template <bool kWithEvents>
class UntracedPlatform : public Platform {
 public:
  Size viewSize() const override { return {1136.0f, 640.0f}; }
  std::string contentRoot() const override { return PMP_CONTENT_DIR; }
  Renderer* renderer() override { return nullptr; }
  AudioEngine& audio() override { return audio_; }
  KeyValueStore& store() override { return store_; }
  EngineObserver& observer() override { return quiet_; }
  void loadGame() override {}
  const PageLikeAudio<kWithEvents>& recorded() const { return audio_; }

 private:
  Quiet quiet_;
  PageLikeAudio<kWithEvents> audio_;
  MemoryStore store_;
};

// A strike is the tap and the quarter second after it, when the key's light and the Santa's
// hop are over and the key takes the next strike.
constexpr int kFramesAfterAStrike = 15;

void strike(Engine& engine, Vec2 key) {
  engine.tap(key);
  for (int i = 0; i < kFramesAfterAStrike; ++i) engine.frame(1.0 / 60);
}

// The play area on its own scene, and the view point of key 4's centre.
Vec2 showPlayArea() {
  Scene* scene = Scene::create();
  scene->addChild(PlayArea::create());
  Director* director = Director::getInstance();
  director->runWithScene(scene);
  director->runFrame(1.0 / 60);
  const Node* key = scene->findNamed("Key_4");
  const Vec2 world = key->getParent()->convertToWorldSpace(key->getPosition());
  return {world.x, director->getWinSize().height - world.y};
}

template <bool kWithEvents>
void strikes(benchmark::State& state) {
  UntracedPlatform<kWithEvents> platform;
  Engine engine(platform);
  const Vec2 key = showPlayArea();
  // Warm up: every list and cache at its working size.
  for (int i = 0; i < 20; ++i) strike(engine, key);
  const unsigned before = platform.recorded().played();
  const std::uint64_t allocationsBefore = bench::allocationCount();
  for (auto _ : state) strike(engine, key);
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocations/strike"] =
      static_cast<double>(bench::allocationCount() - allocationsBefore) / iterations;
  state.counters["notes/strike"] = (platform.recorded().played() - before) / iterations;
}

void BM_StrikeUntraced(benchmark::State& state) {
  strikes<true>(state);
}
void BM_StrikeWithoutTraceCode(benchmark::State& state) {
  strikes<false>(state);
}
BENCHMARK(BM_StrikeUntraced);
BENCHMARK(BM_StrikeWithoutTraceCode);

}  // namespace

BENCHMARK_MAIN();
