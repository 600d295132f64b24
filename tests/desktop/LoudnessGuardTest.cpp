// The mixer's last stages against what a toddler does: a palm of every finger struck at once
// (the limiter eases down ahead of it, also at a block's first frame) and twenty palms a
// second for 15 s (the loudness guard holds them near ordinary play, at every level).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Fixtures.h"
#include "Passages.h"
#include "engine/Audio.h"
#include "engine/mixer/AudioMixer.h"

namespace {

using engine::mixer::AudioMixer;

std::shared_ptr<const engine::mixer::Pcm> tone(double hz, double seconds, double level) {
  auto pcm = std::make_shared<engine::mixer::Pcm>();
  pcm->sampleRate = passages::kRate;
  pcm->channels = 1;
  for (float s : fixtures::sine(hz, seconds, passages::kRate, level)) {
    pcm->samples.push_back(engine::mixer::toPcm16(s));
  }
  return pcm;
}

// Eleven notes struck together over the music at the loudest level, between two blocks of
// any size an output asks for: frame by frame, the limiter's gain (the output against the same
// mix far below the ceiling: the loudness guard comes before the level, so both hear it alike)
// never falls faster than its attack allows, at the block's start too, and no sample passes the
// ceiling.
TEST(Limiter, APalmOfElevenFingersEasesDownNoFasterThanItsAttackAtAnyBlockSize) {
  for (const int block : {96, 256, 1024}) {
    SCOPED_TRACE(block);
    AudioMixer loud(passages::kRate);
    AudioMixer quiet(passages::kRate);
    loud.setMasterGain(engine::kLoudestGain);
    constexpr float kQuieter = 1.0f / 64.0f;
    quiet.setMasterGain(engine::kLoudestGain * kQuieter);
    const auto music = tone(110.0, 4.0, 0.2);
    std::vector<float> a(2 * static_cast<std::size_t>(block));
    std::vector<float> b(a.size());
    for (AudioMixer* mixer : {&loud, &quiet}) {
      mixer->expectMusic(1);
      mixer->setMusic(1, music, true);
    }
    std::vector<float> outLoud;
    std::vector<float> outQuiet;
    const auto run = [&](int blocks) {
      for (int i = 0; i < blocks; ++i) {
        loud.mix(a.data(), block);
        quiet.mix(b.data(), block);
        outLoud.insert(outLoud.end(), a.begin(), a.end());
        outQuiet.insert(outQuiet.end(), b.begin(), b.end());
      }
    };
    run(8);  // the music alone, the gains settled
    for (int n = 0; n < 11; ++n) {
      const auto note = tone(262.0 * std::pow(2.0, n / 12.0), 0.5, 0.35);
      loud.playEffect(note, false, 1, 0, 1);
      quiet.playEffect(note, false, 1, 0, 1);
    }
    run(static_cast<int>(0.1 * passages::kRate / block) + 2);
    const float most = 1.0f / static_cast<float>(AudioMixer::kAttackSeconds * passages::kRate);
    float lastGain = 1.0f;
    std::size_t lastFrame = 0;
    float least = 1.0f;
    for (std::size_t i = 0; i < outLoud.size() / 2; ++i) {
      ASSERT_LE(std::fabs(outLoud[2 * i]), AudioMixer::kCeiling) << i;
      const float reference = outQuiet[2 * i] / kQuieter;
      if (std::fabs(reference) < 0.05f) continue;  // near a zero crossing: no reading
      const float gain = outLoud[2 * i] / reference;
      // The guard's slow fall (0.2 s) is the same in both; only the limiter differs.
      ASSERT_GE(gain, lastGain - most * static_cast<float>(i - lastFrame) - 1e-3f)
          << "frame " << i << ", " << i - lastFrame << " after the last reading";
      lastGain = gain;
      lastFrame = i;
      least = std::min(least, gain);
    }
    EXPECT_LT(least, 0.6f) << "the palm was loud enough to be limited";
  }
}

// Twenty palms a second, one to five fingers each, for 15 s over the menu's music: its loudest
// 3 s stay within 4 LU of ordinary play (a key twice a second) at the default and the loudest
// level, and the level still scales it: at the lowest step it is at least 4 LU under ordinary
// play at the default, and it grows by at least 2 dB from the default to the loudest. Ordinary
// play itself is left exactly as it was.
TEST(LoudnessGuard, AToddlerMashingIsHeldNearOrdinaryPlayAndTheLevelStillScalesIt) {
  using passages::Figures;
  using passages::Passage;
  const Passage ordinary{"ordinary", 20.0, "MainSound.mp3",
                         passages::strikes(0.25, 0.5, 40, "piano_white_key")};
  const Passage mashing{"mashing", 15.5, "MainSound.mp3", passages::palms(15.0, 20)};
  const auto render = [](const Passage& passage, float level) {
    Figures figures;
    std::string error;
    EXPECT_TRUE(passages::render(passage, level, PMP_CONTENT_DIR, figures, &error)) << error;
    return figures;
  };
  const Figures ordinaryDefault = render(ordinary, passages::kDefaultLevel);
  const Figures ordinaryLoudest = render(ordinary, passages::kLoudestLevel);
  const Figures mashLowest = render(mashing, passages::kLowestLevel);
  const Figures mashDefault = render(mashing, passages::kDefaultLevel);
  const Figures mashLoudest = render(mashing, passages::kLoudestLevel);
  EXPECT_EQ(ordinaryDefault.leastGuard, 1.0f) << "ordinary play passes the guard untouched";
  EXPECT_EQ(ordinaryLoudest.leastGuard, 1.0f);
  EXPECT_LT(mashDefault.leastGuard, 0.5f) << "the guard does act on mashing";
  EXPECT_LE(mashDefault.shortTerm, ordinaryDefault.shortTerm + 4.0);
  EXPECT_LE(mashLoudest.shortTerm, ordinaryLoudest.shortTerm + 4.0);
  EXPECT_LE(mashLowest.shortTerm, ordinaryDefault.shortTerm - 4.0);
  EXPECT_GE(mashLoudest.shortTerm, mashDefault.shortTerm + 2.0);
  EXPECT_LE(mashLoudest.samplePeak, passages::db(AudioMixer::kCeiling) + 1e-3);
}

}  // namespace
