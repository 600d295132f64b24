// The mixing thread is real-time: over a session of strikes, music, stops, fades and level
// changes, mix() makes no heap call at all. Every operator new and delete of this program is
// counted on the thread that mixes (its own executable, so that the counting replaces nobody
// else's allocator).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/mixer/MixerAudio.h"

namespace {

thread_local bool countHere = false;
std::atomic<long> heapCalls{0};

void* allocate(std::size_t size) {
  if (countHere) heapCalls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void release(void* p) {
  if (p == nullptr) return;
  if (countHere) heapCalls.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countHere) heapCalls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 256;

// A note of `seconds` at `hz`, as the decoder would give it.
std::shared_ptr<const engine::mixer::Pcm> note(double hz, double seconds) {
  auto pcm = std::make_shared<engine::mixer::Pcm>();
  pcm->sampleRate = kRate;
  pcm->channels = 1;
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < frames; ++i) {
    const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(frames);
    pcm->samples.push_back(engine::mixer::toPcm16(
        static_cast<float>(0.5 * fade * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate))));
  }
  return pcm;
}

// A song that goes on for ever, streamed as the desktop's and the device's are.
class EndlessStream : public engine::mixer::SoundStream {
 public:
  int channels() const override { return 2; }
  long read(std::int16_t* out, std::size_t frames, std::string*) override {
    for (std::size_t i = 0; i < frames; ++i, ++at_) {
      out[i * 2] = out[i * 2 + 1] = static_cast<std::int16_t>((at_ % 200) * 40 - 4000);
    }
    return static_cast<long>(frames);
  }
  bool rewind(std::string*) override { return true; }

 private:
  std::size_t at_ = 0;
};

TEST(MixerRealtime, TheMixingThreadMakesNoHeapCallThroughAWholeSession) {
  engine::mixer::MixerAudio audio(
      kRate,
      [](const std::string& path, int, std::string*) {
        // Short notes, so that many end (and are let go) while the session runs.
        return note(200.0 + static_cast<double>(path.size() % 11) * 40.0, 0.05);
      },
      [](const std::string&, int, std::string*) { return std::make_unique<EndlessStream>(); });
  std::vector<std::string> keys;
  for (int k = 1; k <= 11; ++k)
    keys.push_back("key" + std::string(static_cast<std::size_t>(k), 'k'));
  audio.preloadEffects(keys);
  audio.waitUntilIdle();

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<float> loudest{0.0f};
  std::thread mixing([&] {
    std::vector<float> out(2 * kPeriod);  // before the counting starts
    countHere = true;
    while (!stop.load()) {
      audio.mixer().mix(out.data(), kPeriod);
      float peak = 0.0f;
      for (const float s : out) peak = std::max(peak, std::fabs(s));
      if (peak > loudest.load()) loudest.store(peak);
      blocks.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    countHere = false;
  });

  audio.playBackgroundMusic("menu.mp3", true);
  for (int strike = 0; strike < 100; ++strike) {
    audio.playEffect(keys[static_cast<std::size_t>(strike) % keys.size()], false, 1.0f, 0.0f, 1.0f);
    if (strike % 25 == 24) audio.stopAllEffects();
    if (strike == 40) audio.pauseBackgroundMusic();
    if (strike == 45) audio.resumeBackgroundMusic();
    if (strike == 60) audio.setVolume(0.3f);
    if (strike == 70) audio.playBackgroundMusic("song.mp4", false);  // the old one fades out
    if (strike == 90) audio.stopBackgroundMusic(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Long enough for every note to end and every fade to finish on the mixing thread.
  const long before = blocks.load();
  while (blocks.load() < before + 200) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.store(true);
  mixing.join();

  EXPECT_GT(loudest.load(), 0.05f) << "the session was heard";
  EXPECT_EQ(audio.mixer().activeEffectsForTesting(), 0) << "every note ended and was let go";
  EXPECT_EQ(heapCalls.load(), 0) << "heap calls on the mixing thread over " << blocks.load()
                                 << " blocks";
}

}  // namespace
