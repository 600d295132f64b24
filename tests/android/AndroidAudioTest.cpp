// The device's sound service off a device: without AAudio and the media codec it warns once,
// plays nothing and still answers the game; and the conversion of what the codec hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Game.h"
#include "engine/android/AndroidAudio.h"
#include "engine/mixer/AudioMixer.h"

namespace {

class Warnings : public engine::EngineObserver {
 public:
  void onWarning(const std::string& text) override { lines.push_back(text); }
  void onLog(const std::string&) override {}
  std::vector<std::string> lines;
};

TEST(AndroidAudio, OffADeviceItWarnsOnceAndAnswersTheGameSilently) {
  Warnings warnings;
  engine::setObserver(&warnings);
  engine::setContentRoot(PMP_CONTENT_DIR);
  {
    engine::android::AndroidAudio audio;
    EXPECT_FALSE(audio.hasOutput());
    // While the track waits for its decoding, the game's model of the music holds.
    audio.holdWork(true);
    audio.playBackgroundMusic("MainSound.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // Once the track is found undecodable, it plays no more, as on every platform.
    audio.holdWork(false);
    audio.waitUntilIdle();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playEffect("piano_white_key1.mp3", false, 1, 0, 1);
    audio.waitUntilIdle();
  }
  engine::setObserver(nullptr);
  ASSERT_FALSE(warnings.lines.empty());
  EXPECT_NE(warnings.lines[0].find("no AAudio"), std::string::npos) << warnings.lines[0];
  // The decoder says why each file stays silent, once per file.
  std::size_t decoderLines = 0;
  for (const std::string& line : warnings.lines) {
    decoderLines += line.find("no media codec") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(decoderLines, 2u);
}

// What the media codec hands over (16-bit, any rate and channels) in the mixer's format.
TEST(PcmFrom16Bit, ResamplesAndKeepsMonoMono) {
  constexpr int kRate = 44100;
  std::vector<std::int16_t> sine(kRate);
  for (int i = 0; i < kRate; ++i) {
    sine[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
  }
  const engine::mixer::Pcm mono =
      engine::mixer::pcmFrom16Bit(sine.data(), sine.size(), 1, kRate, 48000);
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.sampleRate, 48000);
  EXPECT_NEAR(static_cast<double>(mono.frames()), 48000.0, 2.0);
  int crossings = 0;
  for (std::size_t i = 1; i < mono.samples.size(); ++i) {
    crossings += mono.samples[i - 1] < 0 && mono.samples[i] >= 0 ? 1 : 0;
  }
  EXPECT_NEAR(crossings, 1000, 2) << "still 1 kHz at the new rate";
  // Six channels become the first two, in order.
  const std::vector<std::int16_t> six = {100, 200, 300, 400, 500, 600,
                                         110, 210, 310, 410, 510, 610};
  const engine::mixer::Pcm stereo = engine::mixer::pcmFrom16Bit(six.data(), 2, 6, 48000, 48000);
  ASSERT_EQ(stereo.samples.size(), 4u);
  EXPECT_EQ(stereo.samples[0], 100);
  EXPECT_EQ(stereo.samples[1], 200);
  EXPECT_EQ(stereo.samples[3], 210);
  EXPECT_TRUE(engine::mixer::pcmFrom16Bit(nullptr, 0, 2, 48000, 48000).samples.empty());
}

}  // namespace
