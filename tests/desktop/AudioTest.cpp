#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Fixtures.h"
#include "PlayArea.h"
#include "engine/Game.h"
#include "engine/desktop/AudioDecoder.h"
#include "engine/desktop/DesktopAudio.h"
#include "engine/mixer/AudioMixer.h"

namespace {

using engine::mixer::AudioMixer;
using engine::mixer::fromPcm16;
using engine::mixer::Pcm;

// Frames per second; with blocks of 256 frames one block lasts about 5.3 ms, and 60 blocks last
// 0.32 s.
constexpr int kRate = 48000;
// Counted in frames, not floats: a stereo block takes kPeriod * 2 floats, which is why offsets
// into mixed output carry the factor 2.
constexpr int kPeriod = 256;

// A mono signal as the mixer's stereo sound.
std::shared_ptr<const Pcm> stereo(const std::vector<float>& mono) {
  auto pcm = std::make_shared<Pcm>();
  pcm->sampleRate = kRate;
  for (float s : mono) {
    pcm->samples.push_back(engine::mixer::toPcm16(s));
    pcm->samples.push_back(engine::mixer::toPcm16(s));
  }
  return pcm;
}

// A sample as the mixer holds it: in 16 bits.
float held(float sample) {
  return fromPcm16(engine::mixer::toPcm16(sample));
}

// Pulls the blocks one after another into a single interleaved buffer, block b starting at float b
// * 512. The mixer keeps its state between calls, so a second call continues where the first
// stopped.
std::vector<float> mixBlocks(AudioMixer& mixer, int blocks) {
  std::vector<float> out(static_cast<std::size_t>(blocks) * kPeriod * 2);
  for (int b = 0; b < blocks; ++b) mixer.mix(out.data() + b * kPeriod * 2, kPeriod);
  return out;
}

// What the mixer's first blocks give, without the limiter's look-ahead before it: frame i is
// the frame mixed i frames after the requests made before the first block.
std::vector<float> mixFromStart(AudioMixer& mixer, int blocks) {
  std::vector<float> out = mixBlocks(mixer, blocks);
  out.erase(out.begin(), out.begin() + 2 * mixer.latencyFrames());
  return out;
}

// Gives a frame index, not a float index: i / 2 is the same for both sides of a frame. Sound on
// either side counts, and -1 means that nothing rose above the threshold.
long firstAudible(const std::vector<float>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > 1e-4f) return static_cast<long>(i / 2);
  }
  return -1;
}

float peak(const std::vector<float>& samples) {
  float level = 0.0f;
  for (float s : samples) level = std::max(level, std::fabs(s));
  return level;
}
float peak(const std::vector<std::int16_t>& samples) {
  float level = 0.0f;
  for (std::int16_t s : samples) level = std::max(level, std::fabs(fromPcm16(s)));
  return level;
}

// The next block mixes it from its first frame; it leaves the limiter its look-ahead (2 ms)
// later, well inside that block.
TEST(AudioMixer, EffectAskedForBetweenBlocksStartsAtTheNextBlocksFirstSample) {
  AudioMixer mixer(kRate);
  mixBlocks(mixer, 3);  // the device is running already
  mixer.playEffect(stereo(fixtures::sine(440, 0.5, kRate, 0.5, M_PI / 2)), false, 1, 0, 1);
  const std::vector<float> block = mixBlocks(mixer, 1);
  const int lag = mixer.latencyFrames();
  EXPECT_EQ(lag, static_cast<int>(AudioMixer::kLookAheadSeconds * kRate));
  EXPECT_LT(lag, kPeriod / 2);
  EXPECT_EQ(firstAudible(block), lag);
  EXPECT_FLOAT_EQ(block[2 * lag], 0.5f);  // below the limiter's knee: the note as recorded
  EXPECT_FLOAT_EQ(block[2 * lag + 1], 0.5f);
}

// A palm of more notes than the mixer has voices: the oldest make way, and never more than
// kMaxVoices sound (each one more costs the mixing thread a voice's work).
TEST(AudioMixer, NoMoreThanItsVoicesSoundTheOldestMakeWay) {
  AudioMixer mixer(kRate);
  for (int n = 0; n < AudioMixer::kMaxVoices + 8; ++n) {
    mixer.playEffect(stereo(fixtures::sine(200.0 + 10.0 * n, 1.0, kRate, 0.01)), true, 1, 0, 1);
  }
  mixBlocks(mixer, 1);
  EXPECT_EQ(mixer.activeEffectsForTesting(), AudioMixer::kMaxVoices);
}

// A streamed song that was told its end is over only once the mixer has read its last frame.
TEST(StreamedMusic, EndsOnlyOnceItsRingIsRead) {
  engine::mixer::StreamedMusic music(1, 1000);
  std::vector<std::int16_t> frames(600, 100);
  music.write(frames.data(), frames.size());
  music.finish();
  std::vector<std::int16_t> out(250);
  for (int read = 0; read < 2; ++read) {
    EXPECT_EQ(music.read(out.data(), out.size()), out.size());
    EXPECT_FALSE(music.ended()) << "frames are left after read " << read;
  }
  EXPECT_EQ(music.read(out.data(), out.size()), 100u);
  EXPECT_TRUE(music.ended());
}

// The parameter is the playback rate handed to playEffect.
class MixerPitch : public ::testing::TestWithParam<float> {};

TEST_P(MixerPitch, MeasuredFrequencyFollowsThePlaybackRate) {
  const float pitch = GetParam();
  AudioMixer mixer(kRate);
  // The recording lasts 1 s, so at the fastest rate, 2, it still plays for 0.5 s and the 0.32 s
  // measured below hold no silence.
  mixer.playEffect(stereo(fixtures::sine(440, 1.0, kRate, 0.5)), false, pitch, 0, 1);
  const std::vector<float> out = mixBlocks(mixer, 60);  // 0.32 s, within the shortest play
  // The tolerance is half a percent of the expected pitch: at rate 0.5 that is 220 Hz give or take
  // 1.1 Hz. Both sides are measured, since each has its own samples in the buffer.
  EXPECT_NEAR(fixtures::measuredFrequency(out, 0, kRate), 440.0 * pitch, 440.0 * pitch * 0.005);
  EXPECT_NEAR(fixtures::measuredFrequency(out, 1, kRate), 440.0 * pitch, 440.0 * pitch * 0.005);
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerPitch, ::testing::Values(0.5f, 1.0f, 1.5f, 2.0f));

TEST(AudioMixer, TwoLoudNotesTogetherStayBelowTheCeilingWithoutFlatTops) {
  AudioMixer mixer(kRate);
  mixer.playEffect(stereo(fixtures::sine(440, 0.5, kRate, 0.8)), false, 1, 0, 1);
  mixer.playEffect(stereo(fixtures::sine(660, 0.5, kRate, 0.8)), false, 1, 0, 1);
  const std::vector<float> out = mixBlocks(mixer, 40);
  EXPECT_LE(peak(out), AudioMixer::kCeiling);
  EXPECT_GT(peak(out), 0.95f * AudioMixer::kCeiling);  // loud, not simply turned down
  // A hard clip would hold the top for runs of samples; the limiter's gain never does.
  int held = 0;
  int longest = 0;
  for (std::size_t i = 2; i < out.size(); i += 2) {
    held =
        std::fabs(out[i] - out[i - 2]) < 1e-6f && std::fabs(out[i]) > 0.99f * AudioMixer::kCeiling
            ? held + 1
            : 0;
    longest = std::max(longest, held);
  }
  EXPECT_LT(longest, 2);
}

// Twenty notes struck at once at full level: the output stays at -1 dBFS or below, the
// limiter's gain takes them down ahead of their first peak, and comes back over tens of
// milliseconds once they end (no pumping), to pass everything exactly again.
TEST(AudioMixer, TwentyNotesAtOnceStayUnderTheCeilingAndTheGainRecoversSlowly) {
  AudioMixer mixer(kRate);
  mixBlocks(mixer, 2);
  for (int n = 0; n < 20; ++n) {
    mixer.playEffect(stereo(fixtures::sine(220.0 * std::pow(2.0, n / 12.0), 0.2, kRate, 0.5)),
                     false, 1, 0, 1);
  }
  const std::vector<float> loud = mixBlocks(mixer, 37);  // the 0.2 s of the notes
  EXPECT_LE(peak(loud), AudioMixer::kCeiling);
  EXPECT_GT(peak(loud), 0.9f * AudioMixer::kCeiling);
  // Turned down by the limiter, and by the loudness guard as it hears the palm.
  EXPECT_LT(mixer.limiterGainForTesting() * mixer.guardGainForTesting(), 0.5f);
  EXPECT_LT(mixer.limiterGainForTesting(), 0.7f);
  // Then silence: the gain recovers with a time constant of 60 ms, not at once.
  std::vector<float> gains;
  for (int b = 0; b < 100; ++b) {
    mixBlocks(mixer, 1);
    gains.push_back(mixer.limiterGainForTesting());
  }
  EXPECT_LT(gains[3], 0.9f) << "after 21 ms";  // 5.3 ms a block
  EXPECT_GT(gains[3], gains[0]);
  EXPECT_EQ(gains.back(), 1.0f) << "after 0.5 s";
  // The same note alone passes exactly once the loudness guard, which heard the palm too, is
  // back (it meters the last 0.4 s and comes back 8 dB a second).
  mixBlocks(mixer, static_cast<int>(6.0 * kRate / kPeriod));
  EXPECT_EQ(mixer.guardGainForTesting(), 1.0f);
  mixer.playEffect(stereo(std::vector<float>(kPeriod, 0.5f)), false, 1, 0, 1);
  EXPECT_FLOAT_EQ(mixBlocks(mixer, 1)[2 * mixer.latencyFrames()], 0.5f);
}

TEST(AudioMixer, TheMasterGainScalesEverythingFromTheNextBlockWithoutAStep) {
  AudioMixer mixer(kRate);
  const auto tone = fixtures::sine(440, 1.0, kRate, 0.5);
  mixer.playEffect(stereo(tone), false, 1, 0, 1);
  mixFromStart(mixer, 1);
  mixer.setMasterGain(0.5f);
  // From 1 down to 0.5 over one block, then at 0.5 (read past the look-ahead's lag).
  std::vector<float> out = mixBlocks(mixer, 3);
  out.erase(out.begin(), out.begin() + 2 * mixer.latencyFrames());
  const std::vector<float> ramp(out.begin(), out.begin() + 2 * kPeriod);
  const std::vector<float> after(out.begin() + 2 * kPeriod, out.begin() + 4 * kPeriod);
  for (std::size_t i = 0; i < kPeriod; ++i) {
    ASSERT_FLOAT_EQ(after[i * 2], held(tone[2 * kPeriod + i]) * 0.5f) << i;
    const float gain = 1.0f - 0.5f * static_cast<float>(i + 1) / kPeriod;
    ASSERT_NEAR(ramp[i * 2], held(tone[kPeriod + i]) * gain, 1e-6f) << i;
  }
  mixer.setMasterGain(0.0f);
  mixBlocks(mixer, 2);  // the ramp down, and its last look-ahead's worth
  EXPECT_EQ(peak(mixBlocks(mixer, 1)), 0.0f);
  // Out of range is held to 0 .. kMostGain.
  mixer.setMasterGain(9.0f);
  EXPECT_EQ(mixer.masterGain(), AudioMixer::kMostGain);
  mixer.setMasterGain(std::nanf(""));
  EXPECT_EQ(mixer.masterGain(), 0.0f);
}

TEST(AudioMixer, QuietNotesTogetherAreTheirExactSum) {
  AudioMixer mixer(kRate);
  const auto a = fixtures::sine(440, 0.1, kRate, 0.3);
  const auto b = fixtures::sine(550, 0.1, kRate, 0.3);
  mixer.playEffect(stereo(a), false, 1, 0, 1);
  mixer.playEffect(stereo(b), false, 1, 0, 1);
  const std::vector<float> out = mixFromStart(mixer, 2);
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    ASSERT_FLOAT_EQ(out[i * 2], held(a[i]) + held(b[i])) << i;
  }
}

// A stop fades the effects out over 8 ms from the next block; then there is silence, and the
// voices are gone.
TEST(AudioMixer, StopAllEffectsFadesOutThenSilences) {
  AudioMixer mixer(kRate);
  mixer.playEffect(stereo(fixtures::sine(440, 0.2, kRate, 0.5)), true, 1, 0, 1);
  mixer.playEffect(stereo(fixtures::sine(330, 0.2, kRate, 0.5)), false, 1.2f, 0.3f, 0.8f);
  EXPECT_GT(peak(mixBlocks(mixer, 2)), 0.1f);
  mixer.stopAllEffects();
  const std::vector<float> fading = mixBlocks(mixer, 2);  // 10.7 ms
  const auto fadeFrames =
      static_cast<std::ptrdiff_t>(AudioMixer::kFadeSeconds * kRate) + 1 + mixer.latencyFrames();
  EXPECT_EQ(peak(std::vector<float>(fading.begin() + 2 * fadeFrames, fading.end())), 0.0f);
  EXPECT_EQ(mixer.activeEffectsForTesting(), 0);
  EXPECT_EQ(peak(mixBlocks(mixer, 1)), 0.0f);
}

// The largest step between neighbouring samples of a channel.
float largestStep(const std::vector<float>& out, std::size_t from, std::size_t to) {
  float step = 0.0f;
  for (std::size_t i = std::max<std::size_t>(from, 2); i < to; ++i) {
    step = std::max(step, std::fabs(out[i] - out[i - 2]));
  }
  return step;
}

// No stop clicks: at a stop of the effects, a stop, a change or a pause of the music, and at
// its resume, no sample steps further than the sound itself did over the 10 ms before.
TEST(AudioMixer, NoStopOrPauseOrResumeStepsFurtherThanTheSoundItself) {
  const struct {
    const char* name;
    void (*act)(AudioMixer&);
  } cases[] = {
      {"stop all effects", [](AudioMixer& m) { m.stopAllEffects(); }},
      {"stop the music", [](AudioMixer& m) { m.stopMusic(); }},
      {"another music", [](AudioMixer& m) { m.expectMusic(2); }},
      {"pause the music", [](AudioMixer& m) { m.pauseMusic(); }},
      {"resume the music",
       [](AudioMixer& m) {
         m.pauseMusic();
         std::vector<float> block(2 * kPeriod);
         for (int i = 0; i < 4; ++i) m.mix(block.data(), kPeriod);  // faded out, held
         m.resumeMusic();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer mixer(kRate);
    mixer.expectMusic(1);
    mixer.setMusic(1, stereo(fixtures::sine(220, 2.0, kRate, 0.4)), true);
    mixer.playEffect(stereo(fixtures::sine(880, 2.0, kRate, 0.4)), false, 1, 0, 1);
    std::vector<float> out = mixBlocks(mixer, 8);  // 42 ms: the 10 ms before are its last 480
    const std::size_t before = out.size();
    c.act(mixer);
    const std::vector<float> after = mixBlocks(mixer, 4);
    out.insert(out.end(), after.begin(), after.end());
    const float usual = largestStep(out, before - 2 * 480, before);
    ASSERT_GT(usual, 0.01f);
    // A resume's blocks follow the held silence (mixed in the case), not the blocks above.
    const bool resumed = std::string(c.name) == "resume the music";
    EXPECT_LE(largestStep(out, resumed ? before + 2 : before, out.size()), usual * 1.01f);
  }
}

TEST(AudioMixer, PanAndGainShareTheNoteBetweenTheSides) {
  struct Case {
    float pan, gain, left, right;
  };
  const Case cases[] = {{0, 1, 1, 1}, {-1, 1, 1, 0}, {1, 1, 0, 1}, {0.5f, 0.5f, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    AudioMixer mixer(kRate);
    mixer.playEffect(stereo(std::vector<float>(kPeriod, 0.5f)), false, 1, c.pan, c.gain);
    const std::vector<float> out = mixFromStart(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.5f * c.left) << "pan " << c.pan;
    EXPECT_FLOAT_EQ(out[1], 0.5f * c.right) << "pan " << c.pan;
  }
}

// A ramp makes every frame's place in the track readable from its value.
std::shared_ptr<const Pcm> ramp(std::size_t frames) {
  // Values run from 0.01 to just under 0.51: the first frame is already audible, and the limiter
  // leaves the level alone, so output can be compared with the track directly.
  std::vector<float> mono(frames);
  for (std::size_t i = 0; i < frames; ++i)
    mono[i] = 0.01f + 0.5f * static_cast<float>(i) / static_cast<float>(frames);
  return stereo(mono);
}

TEST(AudioMixer, MusicLoopsWithoutAGap) {
  AudioMixer mixer(kRate);
  const std::size_t length = 1000;  // not a multiple of the block: the seam falls inside one
  auto track = ramp(length);
  mixer.expectMusic(1);
  mixer.setMusic(1, track, true);
  const std::vector<float> out = mixFromStart(mixer, 10);
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    ASSERT_FLOAT_EQ(out[i * 2], fromPcm16(track->samples[(i % length) * 2])) << "frame " << i;
  }
}

// A pause fades the music out and holds it where the fade ended; a resume fades it back in from
// there, frame after frame, none skipped.
TEST(AudioMixer, MusicPausesAndResumesWhereItWas) {
  AudioMixer mixer(kRate);
  auto track = ramp(10000);
  mixer.expectMusic(1);
  mixer.setMusic(1, track, false);
  mixBlocks(mixer, 2);
  mixer.pauseMusic();
  std::vector<float> fading = mixBlocks(mixer, 2);
  // What was mixed before the pause, still in the look-ahead, comes first.
  fading.erase(fading.begin(), fading.begin() + 2 * mixer.latencyFrames());
  // The fade: each frame the track's next at a falling level, then silence.
  std::size_t faded = 0;
  while (faded < fading.size() / 2 && fading[faded * 2] != 0.0f) ++faded;
  EXPECT_NEAR(static_cast<double>(faded), AudioMixer::kFadeSeconds * kRate, 2.0);
  EXPECT_EQ(peak(std::vector<float>(fading.begin() + static_cast<std::ptrdiff_t>(2 * faded),
                                    fading.end())),
            0.0f);
  EXPECT_EQ(peak(mixBlocks(mixer, 3)), 0.0f);
  mixer.resumeMusic();
  std::vector<float> out = mixBlocks(mixer, 3);
  out.erase(out.begin(), out.begin() + 2 * mixer.latencyFrames());
  const std::size_t held = 2 * kPeriod + faded;
  const auto fadeFrames = static_cast<std::size_t>(AudioMixer::kFadeSeconds * kRate);
  for (std::size_t i = fadeFrames + 2; i < out.size() / 2; ++i) {
    ASSERT_FLOAT_EQ(out[i * 2], fromPcm16(track->samples[(held + i) * 2])) << "frame " << i;
  }
  EXPECT_LT(out[0], fromPcm16(track->samples[held * 2]) * 0.01f) << "it fades in";
}

TEST(AudioMixer, OneShotMusicEndsAndALateDecodeOfAnOldRequestIsDropped) {
  AudioMixer mixer(kRate);
  mixer.expectMusic(1);
  mixer.setMusic(1, ramp(300), false);
  // The 300 frames run out 44 frames into the second block, and the mixer then reports the number
  // of the request that ended.
  mixBlocks(mixer, 2);
  EXPECT_EQ(mixer.musicEndedGeneration(), 1u);
  mixer.expectMusic(2);
  mixer.expectMusic(3);
  mixer.setMusic(2, ramp(5000), true);  // arrives after request 3 replaced it
  EXPECT_EQ(peak(mixBlocks(mixer, 2)), 0.0f);
}

// --- decoding ---

TEST(AudioDecoder, MonoFilePlaysAtFullLevelOnBothSidesAtTheMixersRate) {
  // Half a second of 441 Hz at half the full level, mono MP3 at 44.1 kHz.
  const std::string path = PMP_DESKTOP_FIXTURES "/tone-441.mp3";
  std::string error;
  auto pcm = engine::desktop::decodeAudioFile(path, kRate, &error);
  ASSERT_NE(pcm, nullptr) << error;
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_NEAR(static_cast<double>(pcm->frames()), 0.5 * kRate, 64);
  AudioMixer mixer(kRate);
  mixer.playEffect(pcm, false, 1, 0, 1);
  const std::vector<float> out = mixBlocks(mixer, 80);
  for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_FLOAT_EQ(out[i], out[i + 1]) << i;
  EXPECT_NEAR(peak(out), peak(pcm->samples), 0.01f);  // not 3 dB down
  EXPECT_NEAR(peak(out), 0.5f, 0.05f);
  EXPECT_NEAR(fixtures::measuredFrequency(out, 0, kRate), 441.0, 1.0);
}

TEST(AudioDecoder, UnreadableFilesAreErrorsNamingTheFile) {
  const std::string garbage = fixtures::tempDir() + "/garbage.mp3";
  // The temporary stream is destroyed at the end of the statement, which writes and closes the
  // file before it is decoded.
  std::ofstream(garbage) << "this is not a sound";
  const std::string empty = fixtures::tempDir() + "/empty.mp4";
  // The braces matter: with parentheses this statement would declare a stream named empty instead
  // of creating the file.
  std::ofstream{empty};
  for (const std::string& path : {garbage, empty, fixtures::tempDir() + "/missing.mp3"}) {
    std::string error;
    EXPECT_EQ(engine::desktop::decodeAudioFile(path, kRate, &error), nullptr) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// How long an MP4 says its sound is: its first edit's length in the movie's time scale.
double statedSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto be32 = [&bytes](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return v;
  };
  const std::size_t mvhd = bytes.find("mvhd");
  const std::size_t elst = bytes.find("elst");
  if (mvhd == std::string::npos || elst == std::string::npos) return 0.0;
  const std::uint32_t scale = be32(mvhd + 4 + 12);  // version 0: after the two times
  const std::uint32_t length = be32(elst + 4 + 8);  // the first entry's segment duration
  return scale > 0 ? static_cast<double>(length) / scale : 0.0;
}

// The game's own recordings decode; the AAC song in an MP4 comes out at exactly the length
// its container states, without the encoder's priming and tail padding, and in step with a
// stream of it read as it plays, which also starts again sample-exact after a rewind.
TEST(AudioDecoder, ContentFilesDecodeAndTheMp4SongHasItsStatedLength) {
  for (const char* file : {"piano_white_key1.mp3", "xylophone_sound8.mp3", "MainSound.mp3"}) {
    std::string error;
    auto pcm =
        engine::desktop::decodeAudioFile(std::string(PMP_CONTENT_DIR) + "/" + file, kRate, &error);
    ASSERT_NE(pcm, nullptr) << error;
    EXPECT_GT(peak(pcm->samples), 0.05f) << file;
  }
  const std::string song = std::string(PMP_CONTENT_DIR) + "/Ring_a_ring_o_roses.mp4";
  const double seconds = statedSeconds(song);
  ASSERT_GT(seconds, 20.0);
  std::string error;
  auto pcm = engine::desktop::decodeAudioFile(song, kRate, &error);
  ASSERT_NE(pcm, nullptr) << error;
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_NEAR(static_cast<double>(pcm->frames()), seconds * kRate, kRate / 1000.0);
  EXPECT_GT(peak(pcm->samples), 0.05f);

  auto stream = engine::desktop::openAudioStream(song, kRate, &error);
  ASSERT_NE(stream, nullptr) << error;
  std::vector<std::int16_t> read(pcm->samples.size() + 1000);
  std::size_t frames = 0;
  for (long got = 1; got > 0; frames += static_cast<std::size_t>(got)) {
    got = stream->read(read.data() + frames, std::min<std::size_t>(777, read.size() - frames),
                       &error);
    ASSERT_GE(got, 0) << error;
  }
  ASSERT_EQ(frames, pcm->frames());
  EXPECT_TRUE(std::equal(pcm->samples.begin(), pcm->samples.end(), read.begin()));
  // Read on after a rewind, as a loop does: the same frames again, past a resampler that
  // carries on over the seam.
  ASSERT_TRUE(stream->rewind(&error)) << error;
  std::vector<std::int16_t> again(48000);
  ASSERT_EQ(stream->read(again.data(), again.size(), &error), static_cast<long>(again.size()));
  float apart = 0.0f;
  for (std::size_t i = 1000; i < again.size(); ++i) {
    apart = std::max(apart, std::fabs(fromPcm16(again[i]) - fromPcm16(pcm->samples[i])));
  }
  EXPECT_LT(apart, 0.02f) << "the second time round is the first";
}

// The song's MP4 as bytes, and the place of a box in it by its path ("moov/trak/mdia/mdhd").
struct Mp4Bytes {
  std::string bytes;
  std::uint32_t be32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    return v;
  }
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 3; i >= 0; --i, v >>= 8) bytes.at(at + i) = static_cast<char>(v & 0xff);
  }
  std::size_t find(const std::vector<std::string>& path) const {
    std::size_t start = 0;
    std::size_t end = bytes.size();
    std::size_t box = std::string::npos;
    for (const std::string& name : path) {
      box = std::string::npos;
      for (std::size_t at = start; at + 8 <= end && be32(at) >= 8; at += be32(at)) {
        if (bytes.compare(at + 4, 4, name) == 0) {
          box = at;
          break;
        }
      }
      if (box == std::string::npos) return box;
      start = box + 8;
      end = box + be32(box);
    }
    return box;
  }
  void grow(const std::vector<std::string>& path, long by) {  // every box on the path
    for (std::size_t depth = 1; depth <= path.size(); ++depth) {
      const std::size_t at = find({path.begin(), path.begin() + static_cast<long>(depth)});
      put32(at, static_cast<std::uint32_t>(static_cast<long>(be32(at)) + by));
    }
  }
};

std::size_t decodedFrames(const std::string& bytes, const std::string& name) {
  const std::string path = fixtures::tempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  std::string error;
  auto pcm = engine::desktop::decodeAudioFile(path, kRate, &error);
  EXPECT_NE(pcm, nullptr) << error;
  return pcm != nullptr ? pcm->frames() : 0;
}

// The MP4's times as its boxes give them: an empty edit (a pause before the sound) ahead of
// the real one is passed over, not taken for the whole list; and a track whose time scale is
// not the decoder's rate (HE-AAC's doubles it) has its priming and length rescaled to it.
TEST(AudioDecoder, TheMp4sEditListAndTimeScaleAreReadAsTheirBoxesSay) {
  std::ifstream in(std::string(PMP_CONTENT_DIR) + "/Ring_a_ring_o_roses.mp4", std::ios::binary);
  Mp4Bytes song{
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
  const std::size_t plain = decodedFrames(song.bytes, "plain.mp4");
  ASSERT_GT(plain, 20u * kRate);
  {
    // An empty edit first (media time -1), the real one after it; udta gives up the 12 bytes,
    // so that no offset into the file moves.
    Mp4Bytes edited = song;
    const std::size_t elst = edited.find({"moov", "trak", "edts", "elst"});
    const std::size_t udta = edited.find({"moov", "udta"});
    ASSERT_NE(elst, std::string::npos);
    ASSERT_NE(udta, std::string::npos);
    ASSERT_EQ(edited.be32(elst + 12), 1u) << "one edit in the song";
    const std::uint32_t udtaSize = edited.be32(udta);
    edited.bytes.erase(udta + udtaSize - 12, 12);
    edited.put32(udta, udtaSize - 12);
    std::string empty(12, '\0');
    Mp4Bytes entry{empty};
    entry.put32(0, 1000);         // a second of nothing, in the movie's time scale
    entry.put32(4, 0xFFFFFFFFu);  // media time -1: an empty edit
    entry.put32(8, 0x00010000u);  // rate 1.0
    edited.bytes.insert(elst + 16, entry.bytes);
    edited.put32(elst + 12, 2);
    edited.grow({"moov", "trak", "edts", "elst"}, 12);
    edited.put32(edited.find({"moov"}), song.be32(song.find({"moov"})));  // moov as it was
    EXPECT_EQ(decodedFrames(edited.bytes, "empty-edit.mp4"), plain);
  }
  {
    // The track's time scale halved, and its times with it: the same sound, the same length.
    Mp4Bytes halved = song;
    const std::size_t mdhd = halved.find({"moov", "trak", "mdia", "mdhd"});
    const std::size_t elst = halved.find({"moov", "trak", "edts", "elst"});
    ASSERT_EQ(halved.bytes[mdhd + 8], 0) << "a version 0 mdhd";
    halved.put32(mdhd + 8 + 12, halved.be32(mdhd + 8 + 12) / 2);  // time scale
    halved.put32(mdhd + 8 + 16, halved.be32(mdhd + 8 + 16) / 2);  // duration
    halved.put32(elst + 16 + 4, halved.be32(elst + 16 + 4) / 2);  // the edit's media time
    EXPECT_NEAR(static_cast<double>(decodedFrames(halved.bytes, "half-scale.mp4")),
                static_cast<double>(plain), 4.0);
  }
}

// --- the service, driven by the game ---

class GameSound : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setWinSize({1136, 640});
    engine::setContentRoot(PMP_CONTENT_DIR);
    // The fixture owns the service, while the engine is handed a plain pointer to it; TearDown has
    // to withdraw that pointer before the service goes.
    audio = std::make_unique<engine::desktop::DesktopAudio>(
        engine::desktop::DesktopAudio::Options{kRate, kPeriod, false});
    engine::AudioEngine::setInstance(audio.get());
  }
  void TearDown() override {
    // The order matters: the scene goes first, while the service is still installed for anything
    // that calls it on the way out, then the engine lets go of the pointer, and only then is the
    // service destroyed.
    engine::Director::getInstance()->reset();
    engine::AudioEngine::setInstance(nullptr);
    audio.reset();
  }
  std::unique_ptr<engine::desktop::DesktopAudio> audio;
};

TEST_F(GameSound, StruckKeysNoteIsInTheFirstBlockAfterTheTouchAndAtItsPitch) {
  audio->preloadEffects({"piano_white_key1.mp3"});
  // Decoding must be over before the key is struck, or the first block would measure the decoder's
  // speed instead of the delay of the touch.
  audio->waitUntilIdle();
  ASSERT_TRUE(audio->isCached("piano_white_key1.mp3"));
  engine::Scene* scene = engine::Scene::create();
  engine::Layer* playArea = PlayArea::create();
  ASSERT_NE(playArea, nullptr);
  scene->addChild(playArea);
  engine::Director::getInstance()->runWithScene(scene);
  engine::Director::getInstance()->runFrame(0.0);
  audio->stopAllEffects();  // the welcome voice
  std::vector<float> block(kPeriod * 2);
  // Drains a block after the stop, so what the next block holds comes from the touch.
  audio->mixer().mix(block.data(), kPeriod);

  engine::Node* key = playArea->findNamed("Key_1");
  ASSERT_NE(key, nullptr);
  const engine::Size size = key->getContentSize();
  const engine::Vec2 centre =
      key->getNodeToWorldTransform().apply(engine::Vec2{size.width / 2, size.height / 2});
  // Touches count y from the top and the world counts it from the bottom, hence 640 - y.
  const std::vector<engine::Touch> touch{engine::Touch(0, {centre.x, 640.0f - centre.y})};
  engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(engine::TouchPhase::Began,
                                                                         touch);

  audio->mixer().mix(block.data(), kPeriod);
  const long first = firstAudible(block);
  EXPECT_GE(first, 0) << "the note did not start in the first block after the touch";
  // A quarter of a block is 64 frames, about 1.3 ms.
  EXPECT_LT(first, kPeriod / 4) << "the note started late within the block";

  // Its pitch is the note's: key 1 of the piano is C4.
  std::vector<float> note(static_cast<std::size_t>(40) * kPeriod * 2);  // 0.21 s
  for (std::size_t i = 0; i < note.size(); i += kPeriod * 2) {
    audio->mixer().mix(note.data() + i, kPeriod);
  }
  // Two percent is about 5 Hz, while the next semitone lies almost 16 Hz higher, so a neighbouring
  // key's note would fail.
  EXPECT_NEAR(fixtures::measuredPitch(note, 0, kRate), 261.63, 261.63 * 0.02);
  EXPECT_NEAR(fixtures::measuredPitch(note, 1, kRate), 261.63, 261.63 * 0.02);
}

TEST_F(GameSound, MusicStateFollowsTheRequestsAndAMissingFileWarnsOnce) {
  // The state is checked before waiting for the decoder: it has to follow the requests at once,
  // whether or not the song is decoded yet.
  audio->playBackgroundMusic("MainSound.mp3", true);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->resumeBackgroundMusic();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->waitUntilIdle();
  std::vector<float> block(kPeriod * 2);
  audio->mixer().mix(block.data(), kPeriod);
  audio->mixer().mix(block.data(), kPeriod);
  EXPECT_GT(peak(block), 0.0f) << "the decoded music reaches the mixer";
  audio->stopBackgroundMusic(false);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());

  struct Warnings : engine::EngineObserver {
    int count = 0;
    void onWarning(const std::string&) override { ++count; }
  } warnings;
  engine::setObserver(&warnings);
  audio->playBackgroundMusic("no-such-song.mp3", false);
  audio->waitUntilIdle();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  // No wait follows these two calls, so the note's warning must arrive before the observer is
  // removed. The second call must add none, which leaves one for the song and one for the note.
  audio->playEffect("no-such-note.mp3", false, 1, 0, 1);
  audio->playEffect("no-such-note.mp3", false, 1, 0, 1);
  // The observer lives on this test's stack and must be detached before the test returns.
  engine::setObserver(nullptr);
  EXPECT_EQ(warnings.count, 2);  // one per missing file
}

// A rhyme's song damaged on a disk or cut by a failed copy, tapped on its card: each of the
// damages that once hung the reader, asked it for gigabytes or read past its buffers is one
// warning naming the file, and the song stays silent. (Under the sanitizers this also shows that
// nothing is read out of bounds.)
TEST_F(GameSound, ADamagedSongIsOneWarningNamingItAndSilence) {
  std::vector<std::filesystem::path> damaged;
  for (const auto& entry : std::filesystem::directory_iterator(PMP_SOUND_CORPUS)) {
    if (entry.path().filename().string().rfind("damage-", 0) == 0) damaged.push_back(entry.path());
  }
  ASSERT_GE(damaged.size(), 4u);
  struct Warnings : engine::EngineObserver {
    std::vector<std::string> texts;
    void onWarning(const std::string& text) override { texts.push_back(text); }
  } warnings;
  engine::setObserver(&warnings);
  for (const auto& file : damaged) {
    const std::string folder = fixtures::tempDir() + "/damaged-" + file.stem().string();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(file, folder + "/Ring_a_ring_o_roses.mp4",
                               std::filesystem::copy_options::overwrite_existing);
    engine::setContentRoot(folder);
    warnings.texts.clear();
    // A service of its own for each (a file that failed once is not tried again by name).
    audio = std::make_unique<engine::desktop::DesktopAudio>(
        engine::desktop::DesktopAudio::Options{kRate, kPeriod, false});
    engine::AudioEngine::setInstance(audio.get());
    audio->playBackgroundMusic("Ring_a_ring_o_roses.mp4", false);
    audio->waitUntilIdle();
    std::vector<float> block(kPeriod * 2);
    float loudest = 0.0f;
    for (int i = 0; i < 40; ++i) {
      audio->mixer().mix(block.data(), kPeriod);
      loudest = std::max(loudest, peak(block));
    }
    audio->stopBackgroundMusic(true);
    EXPECT_EQ(loudest, 0.0f) << file.filename();
    ASSERT_EQ(warnings.texts.size(), 1u) << file.filename();
    EXPECT_NE(warnings.texts[0].find(folder + "/Ring_a_ring_o_roses.mp4"), std::string::npos)
        << warnings.texts[0];
  }
  engine::setObserver(nullptr);
  engine::setContentRoot(PMP_CONTENT_DIR);
}

}  // namespace
