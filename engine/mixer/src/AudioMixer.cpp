#include "engine/mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Audio.h"

namespace engine::mixer {

namespace {

// The share of its way a one-pole smoother goes in a frame, for a time constant.
float perFrame(double seconds, int sampleRate) {
  return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * std::max(sampleRate, 1))));
}

}  // namespace

AudioMixer::AudioMixer(int sampleRate)
    : sampleRate_(sampleRate),
      fadeStep_(1.0f / std::max(1.0f, static_cast<float>(kFadeSeconds * sampleRate))),
      attackStep_(1.0f / std::max(1.0f, static_cast<float>(kAttackSeconds * sampleRate))),
      releaseRate_(perFrame(kReleaseSeconds, sampleRate)),
      lookAhead_(std::max(1, static_cast<int>(std::lround(kLookAheadSeconds * sampleRate)))),
      guardCeiling_(std::pow(10.0f, engine::kGuardCeilingDb / 10.0f)),
      guardMeter_(perFrame(engine::kGuardWindowSeconds, sampleRate)),
      guardAttack_(perFrame(engine::kGuardAttackSeconds, sampleRate)),
      guardRelease_(std::pow(10.0f, static_cast<float>(engine::kGuardReleaseDbPerSecond /
                                                       (20.0 * std::max(sampleRate, 1))))) {
  limits_.reserve(kLongestBlock + lookAhead_);
  musicFrames_.reserve(2 * kLongestBlock);
  effects_.reserve(2 * kLongestBlock);
  voices_.reserve(kMaxVoices + 1);
  held_.assign(2 * static_cast<std::size_t>(lookAhead_), 0.0f);
  work_.reserve(2 * static_cast<std::size_t>(kLongestBlock + lookAhead_));
}

void AudioMixer::post(Request request) {
  std::lock_guard lock(producers_);
  handOver();
  if (!keptBack_.empty() || !requests_.push(std::move(request))) {
    keptBack_.push_back(std::move(request));
  }
}

void AudioMixer::release() {
  std::lock_guard lock(producers_);
  handOver();
}

void AudioMixer::handOver() {
  // Freed here, on the posting thread.
  for (std::shared_ptr<const void> let; retired_.pop(let);) let.reset();
  std::size_t handed = 0;
  while (handed < keptBack_.size() && requests_.push(std::move(keptBack_[handed]))) ++handed;
  keptBack_.erase(keptBack_.begin(), keptBack_.begin() + static_cast<std::ptrdiff_t>(handed));
}

void AudioMixer::playEffect(std::shared_ptr<const Pcm> sound, bool loop, float pitch, float pan,
                            float gain) {
  if (sound == nullptr || sound->frames() == 0) return;
  Request request{Op::Play, {}, 0};
  request.voice.sound = std::move(sound);
  request.voice.loop = loop;
  // The step counts source frames per output frame, so it also corrects the rate: a 24000 Hz sound
  // at pitch 2 in a 48000 Hz mixer steps by exactly 1. A pitch of zero or less plays as 1. The
  // rate is read through the request, since `sound` has been moved from.
  request.voice.step = static_cast<double>(pitch > 0.0f ? pitch : 1.0f) *
                       request.voice.sound->sampleRate / sampleRate_;
  const float clampedPan = std::clamp(pan, -1.0f, 1.0f);
  const float clampedGain = std::clamp(gain, 0.0f, 1.0f);
  // Pan lowers the far side and never raises the near one: pan 0.5 at gain 1 gives left 0.5, right
  // 1.
  request.voice.left = clampedGain * (clampedPan > 0.0f ? 1.0f - clampedPan : 1.0f);
  request.voice.right = clampedGain * (clampedPan < 0.0f ? 1.0f + clampedPan : 1.0f);
  post(std::move(request));
}

void AudioMixer::stopAllEffects() {
  post({Op::StopEffects, {}, 0});
}

void AudioMixer::expectMusic(std::uint64_t generation) {
  post({Op::ExpectMusic, {}, generation});
}

void AudioMixer::setMusic(std::uint64_t generation, std::shared_ptr<MusicSource> music) {
  Request request{Op::SetMusic, {}, generation};
  request.voice.music = std::move(music);
  post(std::move(request));
}

void AudioMixer::setMusic(std::uint64_t generation, std::shared_ptr<const Pcm> track, bool loop) {
  setMusic(generation, track != nullptr && track->frames() > 0
                           ? std::make_shared<PcmMusic>(std::move(track), loop)
                           : nullptr);
}

void AudioMixer::stopMusic() {
  post({Op::StopMusic, {}, 0});
}
void AudioMixer::pauseMusic() {
  post({Op::PauseMusic, {}, 0});
}
void AudioMixer::resumeMusic() {
  post({Op::ResumeMusic, {}, 0});
}

void AudioMixer::setMasterGain(float gain) {
  masterGain_.store(std::clamp(std::isfinite(gain) ? gain : 0.0f, 0.0f, kMostGain));
}

int AudioMixer::activeEffectsForTesting() {
  return activeEffects_.load();
}

void AudioMixer::retire(std::shared_ptr<const void> sound) {
  if (sound == nullptr) return;
  // The ring has room for everything that can be let go between two posts; were it ever full,
  // the sound is let go here rather than kept for ever.
  if (!retired_.push(std::move(sound))) sound.reset();
}

void AudioMixer::apply(Request& request) {
  switch (request.op) {
    case Op::Play:
      addVoice(std::move(request.voice));
      break;
    case Op::StopEffects:
      // Each fades out and then goes (effects are cached elsewhere: this never frees a sound).
      for (Voice& voice : voices_) voice.fadeStep = -fadeStep_;
      break;
    case Op::ExpectMusic:
      fadeOutMusic();
      musicExpected_ = request.generation;
      musicPaused_ = false;
      break;
    case Op::SetMusic:
      if (request.generation != musicExpected_ || request.voice.music == nullptr) {
        retire(std::move(request.voice.music));
        break;
      }
      fadeOutMusic();
      music_ = std::move(request.voice.music);
      musicGeneration_ = request.generation;
      musicFade_ = 1.0f;
      musicFadeStep_ = 0.0f;
      break;
    case Op::StopMusic:
      fadeOutMusic();
      musicExpected_ = 0;
      musicPaused_ = false;
      break;
    case Op::PauseMusic:
      musicFadeStep_ = -fadeStep_;  // paused once the fade is over
      break;
    case Op::ResumeMusic:
      if (musicPaused_) musicFade_ = 0.0f;
      musicPaused_ = false;
      musicFadeStep_ = fadeStep_;
      break;
  }
  // Whatever the request still holds goes back to be freed: the slot is left empty.
  retire(std::move(request.voice.sound));
  retire(std::move(request.voice.music));
}

// The oldest voice makes way when kMaxVoices are playing.
void AudioMixer::addVoice(Voice voice) {
  if (static_cast<int>(voices_.size()) >= kMaxVoices) {
    retire(std::move(voices_.front().sound));
    retire(std::move(voices_.front().music));
    voices_.erase(voices_.begin());
  }
  voices_.push_back(std::move(voice));
}

// The music that plays goes on as a voice that fades out (a stop, another track), and the
// slot is free for the next.
void AudioMixer::fadeOutMusic() {
  if (music_ != nullptr && !musicPaused_ && musicFade_ > 0.0f) {
    Voice voice;
    voice.fade = musicFade_;
    voice.fadeStep = -fadeStep_;
    voice.music = std::move(music_);
    addVoice(std::move(voice));
  }
  // The music itself is freed off the mixing thread once the fading voice is done with it.
  retire(std::move(music_));
  music_.reset();
  musicFade_ = 1.0f;
  musicFadeStep_ = 0.0f;
}

void AudioMixer::mixVoice(Voice& voice, float* out, int frames, bool& finished) {
  if (voice.music != nullptr) {
    mixFadingMusic(voice, out, frames, finished);
    return;
  }
  const std::int16_t* data = voice.sound->samples.data();
  const std::size_t length = voice.sound->frames();
  const std::size_t channels = static_cast<std::size_t>(voice.sound->channels);
  const std::size_t second = channels - 1;  // a mono sound is its own right channel
  const bool exact = voice.step == 1.0 && voice.position == std::floor(voice.position);
  for (int i = 0; i < frames; ++i) {
    if (voice.position >= static_cast<double>(length)) {
      if (!voice.loop) {
        finished = true;
        return;
      }
      voice.position -= static_cast<double>(length);
    }
    const auto index = static_cast<std::size_t>(voice.position);
    float l = fromPcm16(data[index * channels]);
    float r = fromPcm16(data[index * channels + second]);
    if (!exact) {
      // Linear interpolation between neighbouring frames: the pitch is the reading rate.
      std::size_t next = index + 1;
      if (next >= length) next = voice.loop ? 0 : index;
      const auto frac = static_cast<float>(voice.position - static_cast<double>(index));
      l += (fromPcm16(data[next * channels]) - l) * frac;
      r += (fromPcm16(data[next * channels + second]) - r) * frac;
    }
    if (voice.fadeStep != 0.0f) {
      voice.fade += voice.fadeStep;
      if (voice.fade <= 0.0f) {
        finished = true;
        return;
      }
      l *= voice.fade;
      r *= voice.fade;
    }
    out[i * 2] += l * voice.left;
    out[i * 2 + 1] += r * voice.right;
    voice.position += voice.step;
  }
}

// The music fading out after a stop or a change: read on until its fade is over.
void AudioMixer::mixFadingMusic(Voice& voice, float* out, int frames, bool& finished) {
  const auto channels = static_cast<std::size_t>(voice.music->channels());
  const std::size_t second = channels - 1;
  musicFrames_.resize(static_cast<std::size_t>(frames) * channels);
  const std::size_t got = voice.music->read(musicFrames_.data(), static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < got; ++i) {
    voice.fade += voice.fadeStep;
    if (voice.fade <= 0.0f) {
      finished = true;
      return;
    }
    out[i * 2] += fromPcm16(musicFrames_[i * channels]) * voice.fade;
    out[i * 2 + 1] += fromPcm16(musicFrames_[i * channels + second]) * voice.fade;
  }
  if (voice.music->ended()) finished = true;
}

void AudioMixer::mixMusic(float* out, int frames) {
  if (music_ == nullptr || musicPaused_) return;
  const auto channels = static_cast<std::size_t>(music_->channels());
  const std::size_t second = channels - 1;
  int i = 0;
  while (i < frames) {
    // While a pause fades, a frame at a time: the music holds at the frame where it ends.
    if (musicFadeStep_ < 0.0f && musicFade_ + musicFadeStep_ <= 0.0f) {
      musicFade_ = 0.0f;
      musicPaused_ = true;
      musicFadeStep_ = 0.0f;
      return;
    }
    const auto want = musicFadeStep_ < 0.0f ? std::size_t{1} : static_cast<std::size_t>(frames - i);
    musicFrames_.resize(want * channels);
    const std::size_t got = music_->read(musicFrames_.data(), want);
    if (got == 0) {
      if (music_->ended()) {
        musicEnded_.store(musicGeneration_);
        retire(std::move(music_));
        music_.reset();
      }
      return;  // else a stream behind: quiet until it catches up
    }
    for (std::size_t k = 0; k < got; ++k, ++i) {
      float gain = 1.0f;
      if (musicFadeStep_ != 0.0f) {
        musicFade_ = std::clamp(musicFade_ + musicFadeStep_, 0.0f, 1.0f);
        if (musicFade_ >= 1.0f) musicFadeStep_ = 0.0f;
        gain = musicFade_;
      }
      out[i * 2] += fromPcm16(musicFrames_[k * channels]) * gain;
      out[i * 2 + 1] += fromPcm16(musicFrames_[k * channels + second]) * gain;
    }
  }
  // A track that plays once is over with its last frame.
  if (music_->ended()) {
    musicEnded_.store(musicGeneration_);
    retire(std::move(music_));
    music_.reset();
  }
}

// The loudness guard, over the effects (the notes, the voices, the clicks): their power metered
// over the window; while it is above the ceiling the
// gain goes down towards what would bring it there, over the attack's time, and back up at
// the release's rate. Ordinary play never reaches the ceiling, and then every sample passes as is.
void AudioMixer::guard(float* out, int frames) {
  float power = guardPower_;
  float gain = guardGain_;
  bool touched = gain < 1.0f;
  for (int i = 0; i < frames; ++i) {
    const float l = out[i * 2];
    const float r = out[i * 2 + 1];
    power += ((l * l + r * r) * 0.5f - power) * guardMeter_;
    const float wanted = power > guardCeiling_ ? std::sqrt(guardCeiling_ / power) : 1.0f;
    if (wanted < gain) {
      gain += (wanted - gain) * guardAttack_;
    } else if (gain < 1.0f) {
      gain = std::min({gain * guardRelease_, wanted, 1.0f});  // back up, so many dB a second
    }
    touched = touched || gain < 1.0f;
    if (touched) {
      out[i * 2] = l * gain;
      out[i * 2 + 1] = r * gain;
    }
  }
  guardPower_ = power;
  guardGain_ = gain;
}

// The limiter reads what it held back from the last block, then the block: every frame that
// leaves now has its next lookAhead_ frames in view, so each peak is seen coming, also one on a
// block's first frame. The most gain each frame may have, eased back from every peak by at most
// attackStep_ a frame, then the gain that follows it forward, recovering at releaseRate_
// (stereo linked: both sides the same gain). The block's last lookAhead_ frames are held back
// for the next.
void AudioMixer::limit(float* out, int frames) {
  if (frames <= 0) return;
  // A hair under the ceiling, so that no rounding takes a sample over it.
  constexpr float kTarget = kCeiling * 0.99999f;
  const auto count = static_cast<std::size_t>(frames);
  const auto ahead = static_cast<std::size_t>(lookAhead_);
  const std::size_t total = count + ahead;
  work_.resize(2 * total);
  std::copy(held_.begin(), held_.end(), work_.begin());
  std::copy(out, out + 2 * count, work_.begin() + static_cast<std::ptrdiff_t>(2 * ahead));
  limits_.resize(total);
  bool over = false;
  for (std::size_t i = 0; i < total; ++i) {
    const float level = std::max(std::fabs(work_[i * 2]), std::fabs(work_[i * 2 + 1]));
    limits_[i] = level > kTarget ? kTarget / level : 1.0f;
    over = over || level > kTarget;
  }
  std::copy(work_.begin() + static_cast<std::ptrdiff_t>(2 * count), work_.end(), held_.begin());
  // Ordinary play: nothing near the ceiling and the gain back at 1, so the frames pass as is.
  if (!over && limiterGain_ >= 1.0f) {
    std::copy_n(work_.begin(), 2 * count, out);
    return;
  }
  if (over) {
    // Held through each crest: the least over the attack's span ahead (a gain that followed
    // each sample would square the crest off), then eased back before it.
    const auto span = static_cast<std::size_t>(1.0f / attackStep_);
    for (std::size_t i = 0; i < total; ++i) {
      const std::size_t end = std::min(total, i + span + 1);
      for (std::size_t j = i + 1; j < end; ++j) limits_[i] = std::min(limits_[i], limits_[j]);
    }
    for (std::size_t i = total - 1; i-- > 0;) {
      limits_[i] = std::min(limits_[i], limits_[i + 1] + attackStep_);
    }
  }
  float gain = limiterGain_;
  for (std::size_t i = 0; i < count; ++i) {
    gain = std::min(limits_[i], gain + (1.0f - gain) * releaseRate_);
    if (gain > 0.999f && limits_[i] >= 1.0f) gain = 1.0f;  // back: exact again (-0.01 dB)
    out[i * 2] = work_[i * 2] * gain;
    out[i * 2 + 1] = work_[i * 2 + 1] * gain;
    if (gain < 1.0f) ++limitedFrames_;
  }
  limiterGain_ = gain;
}

void AudioMixer::mix(float* out, int frames) {
  while (requests_.pop(taken_)) apply(taken_);
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, kLongestBlock);
    mixBlock(out + static_cast<std::ptrdiff_t>(done) * 2, n);
    done += n;
  }
  activeEffects_.store(static_cast<int>(voices_.size()));
}

void AudioMixer::mixBlock(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  mixMusic(out, frames);
  // The effects apart, for the loudness guard: the music and the songs pass it untouched.
  effects_.resize(2 * static_cast<std::size_t>(frames));
  std::fill(effects_.begin(), effects_.end(), 0.0f);
  for (std::size_t v = 0; v < voices_.size();) {
    bool finished = false;
    mixVoice(voices_[v], effects_.data(), frames, finished);
    if (finished) {
      // A faded-out music track may be the last to hold its sound: freed off this thread.
      retire(std::move(voices_[v].sound));
      retire(std::move(voices_[v].music));
      voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(v));
    } else {
      ++v;
    }
  }
  guard(effects_.data(), frames);
  for (std::size_t i = 0; i < effects_.size(); ++i) out[i] += effects_[i];
  const float target = masterGain_.load();
  const float from = appliedGain_;
  const float step = frames > 0 ? (target - from) / static_cast<float>(frames) : 0.0f;
  for (int i = 0; i < frames; ++i) {
    const float gain = from + step * static_cast<float>(i + 1);
    out[i * 2] *= gain;
    out[i * 2 + 1] *= gain;
  }
  appliedGain_ = target;
  limit(out, frames);
}

}  // namespace engine::mixer
