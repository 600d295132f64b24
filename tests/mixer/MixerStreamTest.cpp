// The music streamed through the audio service: read ahead on a thread of its own while an
// output mixes, looping sample-exact, ending once for a song played once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Audio.h"
#include "engine/mixer/MixerAudio.h"

namespace {

using engine::mixer::fromPcm16;

constexpr int kRate = 48000;
constexpr int kPeriod = 256;

constexpr std::size_t kLength = 10007;  // not a multiple of any block: seams fall inside

// A track of `length` frames, each frame its own number (mod 30000), read as a stream: which
// thread reads it, how often it is rewound.
class CountingStream : public engine::mixer::SoundStream {
 public:
  struct Readers {
    std::mutex mutex;
    std::vector<std::thread::id> ids;
  };
  CountingStream(std::size_t length, Readers* readers) : length_(length), readers_(readers) {}
  int channels() const override { return 1; }
  long read(std::int16_t* out, std::size_t frames, std::string*) override {
    {
      std::lock_guard lock(readers_->mutex);
      readers_->ids.push_back(std::this_thread::get_id());
    }
    const std::size_t n = std::min(frames, length_ - at_);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>((at_ + i) % 30000);
    at_ += n;
    return static_cast<long>(n);
  }
  bool rewind(std::string*) override {
    at_ = 0;
    return true;
  }

 private:
  std::size_t length_;
  std::size_t at_ = 0;
  Readers* readers_;
};

// The output's side: blocks mixed as fast as the stream is ahead (the ring topped up between
// bursts, as a device's callback would find it), then the frames it played.
std::vector<float> playStreamed(engine::mixer::MixerAudio& audio, std::size_t frames,
                                std::size_t streamLength = SIZE_MAX) {
  const auto ahead =
      static_cast<std::size_t>(engine::mixer::MixerAudio::kStreamAheadSeconds * kRate);
  std::vector<float> out;
  std::size_t played = 0;
  while (played < frames) {
    // The streamer fills the ring again before the next burst.
    const std::size_t wanted = std::min(played + ahead, streamLength);
    for (int wait = 0; wait < 500 && audio.streamedFrames() < wanted; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::size_t burst = std::min(frames - played, ahead - 2 * kPeriod);
    std::vector<float> block(burst * 2);
    audio.mixer().mix(block.data(), static_cast<int>(burst));
    out.insert(out.end(), block.begin(), block.end());
    played += burst;
  }
  return out;
}

// The music is read a little ahead on a thread of its own and loops sample-exact: the frame
// after the last is the first, whatever the seam's place in a block; no frame is read on the
// mixing thread, and the stream is never far ahead of what plays.
TEST(MixerAudio, StreamedMusicLoopsSampleExactReadAheadOffTheMixingThread) {
  CountingStream::Readers readers;
  engine::mixer::MixerAudio audio(kRate, nullptr,
                                  [&readers](const std::string&, int, std::string*) {
                                    return std::make_unique<CountingStream>(kLength, &readers);
                                  });
  audio.setVolume(1.0f / engine::kLoudestGain);  // unity: the frames come out as they are
  audio.mixer().mix(std::vector<float>(2 * kPeriod).data(), kPeriod);  // the gain ramps in
  audio.playBackgroundMusic("track.mp3", true);
  audio.waitUntilIdle();
  const std::vector<float> out = playStreamed(audio, 5 * kLength + 123);
  // Behind the limiter's look-ahead, frame after frame.
  const auto lag = static_cast<std::size_t>(audio.mixer().latencyFrames());
  for (std::size_t i = 0; i + lag < out.size() / 2; ++i) {
    ASSERT_EQ(out[(i + lag) * 2], fromPcm16(static_cast<std::int16_t>(i % kLength % 30000)))
        << "frame " << i;
  }
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  const auto ahead =
      static_cast<std::size_t>(engine::mixer::MixerAudio::kStreamAheadSeconds * kRate);
  EXPECT_LE(audio.streamedFrames(), out.size() / 2 + ahead) << "read no further than ahead";
  const std::thread::id mixing = std::this_thread::get_id();
  std::lock_guard lock(readers.mutex);
  EXPECT_FALSE(readers.ids.empty());
  EXPECT_EQ(std::count(readers.ids.begin(), readers.ids.end(), mixing), 0);
}

// A one-shot stream plays out once, then the game hears that the music is over.
TEST(MixerAudio, AStreamedSongPlayedOnceEnds) {
  CountingStream::Readers readers;
  engine::mixer::MixerAudio audio(kRate, nullptr,
                                  [&readers](const std::string&, int, std::string*) {
                                    return std::make_unique<CountingStream>(30000, &readers);
                                  });
  audio.playBackgroundMusic("song.mp3", false);
  audio.waitUntilIdle();
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  playStreamed(audio, 30000 + kPeriod, 30000);
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

}  // namespace
