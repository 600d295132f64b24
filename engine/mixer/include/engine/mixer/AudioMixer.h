#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/mixer/Music.h"
#include "engine/mixer/SpscQueue.h"

namespace engine::mixer {

// Mixes the playing effects and the background music into interleaved stereo float. The game
// thread posts requests; mix() (the audio callback, or a test feeding a buffer) takes them at
// the start of the next block, so a sound asked for before a block starts in that block.
// mix() is real-time safe: it never decodes, allocates, frees or takes a lock. Requests reach
// it through a fixed lock-free ring (the posting threads take turns among themselves, never
// with the mixing thread; a ring full while the output stands still keeps the rest on the
// posting side, in order, for the next post), and what it lets go (a sound whose last voice
// ended, a music track) goes back through another, to be freed by the next post or release().
//
// Before the master gain, a loudness guard (engine::kGuardCeilingDb and its times) holds a
// toddler's mashing to a few LU over ordinary play, slowly, so that single notes and songs pass
// untouched. The last stage is a limiter that looks kLookAheadSeconds (2 ms) ahead (the output
// is delayed by as much, across the blocks' edges): no sample leaves above kCeiling (-1 dBFS)
// however many notes sound together; its gain falls over at most kAttackSeconds before a peak,
// also one on a block's first frame, and recovers with a time constant of kReleaseSeconds, so
// that it neither clips nor pumps. Below the ceiling it passes every sample exactly.
//
// Nothing stops in one sample (a click): a stop of the effects, a stop or a change of the
// music and a pause fade what sounds out over kFadeSeconds from the next block, and a resume
// fades the music back in as long; a pause holds the music where its fade ended.
class AudioMixer {
 public:
  static constexpr int kMaxVoices = 32;
  static constexpr double kFadeSeconds = 0.008;
  static constexpr float kMostGain = 4.0f;
  static constexpr float kCeiling = 0.8912509f;  // -1 dBFS
  static constexpr double kAttackSeconds = 0.001;
  static constexpr double kReleaseSeconds = 0.06;
  // The gain is held through a crest for kAttackSeconds ahead of it and eased down over as long
  // before that: it sees twice the attack ahead.
  static constexpr double kLookAheadSeconds = 2 * kAttackSeconds;

  explicit AudioMixer(int sampleRate = 48000);

  // --- any thread but the mixing one ---
  // pitch is the playback rate (2 = an octave up); pan -1 (left) .. 1 (right), 0 both at full
  // level; gain 0 .. 1. The oldest effect makes way when kMaxVoices are playing.
  void playEffect(std::shared_ptr<const Pcm> sound, bool loop, float pitch, float pan, float gain);
  void stopAllEffects();
  // Music is told apart by a generation: expectMusic(g) stops what plays and waits for
  // setMusic(g, ...), which is dropped if another expectMusic or stopMusic came in between
  // (the decoding of an older request finishing late). The music is a whole track or a
  // stream that a thread of the caller's keeps ahead of the mixer; a stream that falls behind
  // is silent until it catches up.
  void expectMusic(std::uint64_t generation);
  void setMusic(std::uint64_t generation, std::shared_ptr<MusicSource> music);
  void setMusic(std::uint64_t generation, std::shared_ptr<const Pcm> track, bool loop);
  void stopMusic();
  void pauseMusic();
  void resumeMusic();
  // The master gain (the parents' sound level times the toy's gain staging), 0 (silent) ..
  // kMostGain; the next block starts at it, ramped over that block so that the change makes no
  // click.
  void setMasterGain(float gain);
  float masterGain() const { return masterGain_.load(); }
  // The generation of the last music that played to its end without looping.
  std::uint64_t musicEndedGeneration() const { return musicEnded_.load(); }
  // Frees what the mixing thread has let go and hands over requests still kept back; every
  // post does it too. For a thread that runs now and then (a streamer) while the game posts
  // nothing.
  void release();

  // --- the mixing thread ---
  void mix(float* out, int frames);  // out: 2 * frames samples, overwritten

  int sampleRate() const { return sampleRate_; }
  int activeEffectsForTesting();  // after the last mix()
  // The limiter's gain where the last mix() ended (read on the mixing thread).
  float limiterGainForTesting() const { return limiterGain_; }
  // Frames the limiter has turned down so far (read on the mixing thread).
  std::size_t limitedFramesForTesting() const { return limitedFrames_; }
  // The loudness guard's gain where the last mix() ended, 1 when it does nothing.
  float guardGainForTesting() const { return guardGain_; }
  // The frames the output lags behind what the mixer has mixed (the limiter's look-ahead).
  int latencyFrames() const { return lookAhead_; }

 private:
  struct Voice {
    std::shared_ptr<const Pcm> sound;
    std::shared_ptr<MusicSource> music;  // instead of sound: the music fading out
    double position = 0.0;
    double step = 1.0;
    float left = 1.0f;
    float right = 1.0f;
    bool loop = false;
    float fade = 1.0f;      // the voice's own level, 0 .. 1
    float fadeStep = 0.0f;  // per frame: below 0 while it fades out, to its end
  };
  enum class Op { Play, StopEffects, ExpectMusic, SetMusic, StopMusic, PauseMusic, ResumeMusic };
  struct Request {
    Op op = Op::Play;
    Voice voice;  // Play; SetMusic uses sound and loop
    std::uint64_t generation = 0;
  };
  // Requests in flight between two blocks: a toddler's palm is eleven.
  static constexpr std::size_t kQueuedRequests = 128;
  // What the mixing thread lets go between two posts: at most every voice, the music and
  // what the requests in flight bring.
  static constexpr std::size_t kRetiredSlots = 2 * kQueuedRequests + 2 * kMaxVoices;
  // The longest block mixed in one pass (a longer one is mixed in parts).
  static constexpr int kLongestBlock = 4096;

  void post(Request request);
  void handOver();  // with producers_ held
  void mixBlock(float* out, int frames);
  void apply(Request& request);
  void mixVoice(Voice& voice, float* out, int frames, bool& finished);
  void mixFadingMusic(Voice& voice, float* out, int frames, bool& finished);
  void mixMusic(float* out, int frames);
  // The music stopped or replaced: what plays fades out as an effect would.
  void fadeOutMusic();
  void addVoice(Voice voice);
  void guard(float* out, int frames);
  void limit(float* out, int frames);
  void retire(std::shared_ptr<const void> sound);

  const int sampleRate_;
  std::mutex producers_;           // the posting threads' turns; never the mixer's
  std::vector<Request> keptBack_;  // guarded by producers_: waiting for room
  SpscQueue<Request, kQueuedRequests> requests_;
  SpscQueue<std::shared_ptr<const void>, kRetiredSlots> retired_;  // freed off the mixing thread
  std::atomic<std::uint64_t> musicEnded_{0};
  std::atomic<float> masterGain_{1.0f};

  // Owned by the mixing thread.
  Request taken_;
  std::vector<Voice> voices_;
  std::shared_ptr<MusicSource> music_;
  std::vector<std::int16_t> musicFrames_;  // what the music hands over for a block
  std::vector<float> effects_;             // the effects of a block, apart from the music
  bool musicPaused_ = false;
  float musicFade_ = 1.0f;      // the music's level, 0 .. 1: fading for a pause or a resume
  float musicFadeStep_ = 0.0f;  // per frame
  const float fadeStep_;        // 1 / the frames of a fade
  std::uint64_t musicExpected_ = 0;
  std::uint64_t musicGeneration_ = 0;
  std::atomic<int> activeEffects_{0};
  float appliedGain_ = 1.0f;   // the master gain the last block ended at
  std::vector<float> limits_;  // per frame of the block: the most gain it may have
  float limiterGain_ = 1.0f;   // the limiter's gain the last block ended at
  std::size_t limitedFrames_ = 0;
  const float attackStep_;   // the most the gain falls a frame ahead of a peak
  const float releaseRate_;  // the share of its way back to 1 the gain goes in a frame
  const int lookAhead_;      // frames
  std::vector<float> held_;  // the last lookAhead_ frames mixed, not yet out
  std::vector<float> work_;  // held_ and the block, as the limiter reads them
  // The loudness guard.
  const float guardCeiling_;  // mean square
  const float guardMeter_;    // the meter's share of a frame's power
  const float guardAttack_;   // the share of its way down the gain goes in a frame
  const float guardRelease_;  // the factor it comes back up by in a frame
  float guardPower_ = 0.0f;   // the metered mean square
  float guardGain_ = 1.0f;
};

}  // namespace engine::mixer
