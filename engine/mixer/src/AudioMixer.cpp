#include "engine/mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::mixer {

Pcm pcmFrom16Bit(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                 int targetRate) {
  Pcm pcm;
  pcm.sampleRate = targetRate;
  pcm.channels = channels == 1 ? 1 : 2;
  if (samples == nullptr || frames == 0 || channels <= 0 || rate <= 0 || targetRate <= 0) {
    return pcm;
  }
  const auto in = [&](std::size_t frame, int channel) {
    const int c = channels == 1 ? 0 : channel;
    return static_cast<float>(
               samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]) /
           32768.0f;
  };
  const double step = static_cast<double>(rate) / targetRate;
  const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / step);
  pcm.samples.reserve(outFrames * static_cast<std::size_t>(pcm.channels));
  for (std::size_t i = 0; i < outFrames; ++i) {
    const double at = static_cast<double>(i) * step;
    const auto left = static_cast<std::size_t>(at);
    const std::size_t right = std::min(left + 1, frames - 1);
    const auto weight = static_cast<float>(at - static_cast<double>(left));
    for (int c = 0; c < pcm.channels; ++c) {
      pcm.samples.push_back(in(left, c) * (1.0f - weight) + in(right, c) * weight);
    }
  }
  return pcm;
}

AudioMixer::AudioMixer(int sampleRate)
    : sampleRate_(sampleRate),
      fadeStep_(1.0f / std::max(1.0f, static_cast<float>(kFadeSeconds * sampleRate))),
      attackStep_(1.0f / std::max(1.0f, static_cast<float>(kAttackSeconds * sampleRate))),
      releaseRate_(static_cast<float>(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate)))) {
  limits_.reserve(4096);
  pending_.reserve(64);
  taken_.reserve(64);
  voices_.reserve(kMaxVoices);
}

void AudioMixer::post(Request request) {
  std::vector<std::shared_ptr<const Pcm>> freed;
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(request));
    freed.swap(retired_);
  }
  // freed goes out of scope here, on the caller's thread, outside the lock.
}

void AudioMixer::playEffect(std::shared_ptr<const Pcm> sound, bool loop, float pitch, float pan,
                            float gain) {
  if (sound == nullptr || sound->frames() == 0) return;
  Request request{Op::Play, {}, 0};
  request.voice.sound = std::move(sound);
  request.voice.loop = loop;
  request.voice.step = static_cast<double>(pitch > 0.0f ? pitch : 1.0f) *
                       request.voice.sound->sampleRate / sampleRate_;
  const float clampedPan = std::clamp(pan, -1.0f, 1.0f);
  const float clampedGain = std::clamp(gain, 0.0f, 1.0f);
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

void AudioMixer::setMusic(std::uint64_t generation, std::shared_ptr<const Pcm> track, bool loop) {
  Request request{Op::SetMusic, {}, generation};
  request.voice.sound = std::move(track);
  request.voice.loop = loop;
  post(std::move(request));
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

void AudioMixer::retire(std::shared_ptr<const Pcm> sound) {
  if (sound == nullptr) return;
  std::lock_guard lock(mutex_);
  retired_.push_back(std::move(sound));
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
      if (request.generation != musicExpected_ || request.voice.sound == nullptr) {
        retire(std::move(request.voice.sound));
        break;
      }
      fadeOutMusic();
      music_ = std::move(request.voice.sound);
      musicGeneration_ = request.generation;
      musicLoop_ = request.voice.loop;
      musicPosition_ = 0;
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
}

// The oldest voice makes way when kMaxVoices are playing.
void AudioMixer::addVoice(Voice voice) {
  if (static_cast<int>(voices_.size()) >= kMaxVoices) {
    retire(std::move(voices_.front().sound));
    voices_.erase(voices_.begin());
  }
  voices_.push_back(std::move(voice));
}

// The music that plays goes on as a voice that fades out (a stop, another track), and the
// slot is free for the next.
void AudioMixer::fadeOutMusic() {
  if (music_ != nullptr && !musicPaused_ && musicFade_ > 0.0f) {
    Voice voice;
    voice.position = static_cast<double>(musicPosition_);
    voice.loop = musicLoop_;
    voice.fade = musicFade_;
    voice.fadeStep = -fadeStep_;
    voice.sound = music_;
    addVoice(std::move(voice));
  }
  // The sound itself is freed off the mixing thread once the fading voice is done with it.
  retire(std::move(music_));
  music_.reset();
  musicFade_ = 1.0f;
  musicFadeStep_ = 0.0f;
}

void AudioMixer::mixVoice(Voice& voice, float* out, int frames, bool& finished) {
  const float* data = voice.sound->samples.data();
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
    float l = data[index * channels];
    float r = data[index * channels + second];
    if (!exact) {
      // Linear interpolation between neighbouring frames: the pitch is the reading rate.
      std::size_t next = index + 1;
      if (next >= length) next = voice.loop ? 0 : index;
      const auto frac = static_cast<float>(voice.position - static_cast<double>(index));
      l += (data[next * channels] - l) * frac;
      r += (data[next * channels + second] - r) * frac;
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

void AudioMixer::mixMusic(float* out, int frames) {
  if (music_ == nullptr || musicPaused_) return;
  const float* data = music_->samples.data();
  const std::size_t length = music_->frames();
  const std::size_t channels = static_cast<std::size_t>(music_->channels);
  const std::size_t second = channels - 1;
  for (int i = 0; i < frames; ++i) {
    if (musicPosition_ >= length) {
      if (!musicLoop_) {
        musicEnded_.store(musicGeneration_);
        retire(std::move(music_));
        music_.reset();
        return;
      }
      musicPosition_ = 0;  // the sample after the last is the first: no gap at the seam
    }
    float gain = 1.0f;
    if (musicFadeStep_ != 0.0f) {
      musicFade_ = std::clamp(musicFade_ + musicFadeStep_, 0.0f, 1.0f);
      if (musicFade_ <= 0.0f) {  // a pause's fade is over: the music holds here
        musicPaused_ = true;
        musicFadeStep_ = 0.0f;
        return;
      }
      if (musicFade_ >= 1.0f) musicFadeStep_ = 0.0f;
      gain = musicFade_;
    }
    out[i * 2] += data[musicPosition_ * channels] * gain;
    out[i * 2 + 1] += data[musicPosition_ * channels + second] * gain;
    ++musicPosition_;
  }
}

// The block is whole before it leaves, so the limiter sees each peak coming: the most gain each
// frame may have, eased back from every peak by at most attackStep_ a frame, then the gain that
// follows it forward, recovering at releaseRate_ (stereo linked: both sides the same gain).
void AudioMixer::limit(float* out, int frames) {
  if (frames <= 0) return;
  // A hair under the ceiling, so that no rounding takes a sample over it.
  constexpr float kTarget = kCeiling * 0.99999f;
  const auto count = static_cast<std::size_t>(frames);
  limits_.resize(count);
  bool over = false;
  for (std::size_t i = 0; i < count; ++i) {
    const float level = std::max(std::fabs(out[i * 2]), std::fabs(out[i * 2 + 1]));
    limits_[i] = level > kTarget ? kTarget / level : 1.0f;
    over = over || level > kTarget;
  }
  // Ordinary play: nothing near the ceiling and the gain back at 1, so the block passes as is.
  if (!over && limiterGain_ >= 1.0f) return;
  if (over) {
    // Held through each crest: the least over the attack's span ahead (a gain that followed
    // each sample would square the crest off), then eased back before it.
    const auto span = static_cast<std::size_t>(1.0f / attackStep_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t end = std::min(count, i + span + 1);
      for (std::size_t j = i + 1; j < end; ++j) limits_[i] = std::min(limits_[i], limits_[j]);
    }
    for (std::size_t i = count - 1; i-- > 0;) {
      limits_[i] = std::min(limits_[i], limits_[i + 1] + attackStep_);
    }
  }
  float gain = limiterGain_;
  for (std::size_t i = 0; i < count; ++i) {
    gain = std::min(limits_[i], gain + (1.0f - gain) * releaseRate_);
    if (gain > 0.999f && limits_[i] >= 1.0f) gain = 1.0f;  // back: exact again (-0.01 dB)
    if (gain < 1.0f) {
      out[i * 2] *= gain;
      out[i * 2 + 1] *= gain;
      ++limitedFrames_;
    }
  }
  limiterGain_ = gain;
}

void AudioMixer::mix(float* out, int frames) {
  {
    std::lock_guard lock(mutex_);
    taken_.swap(pending_);
  }
  for (Request& request : taken_) apply(request);
  taken_.clear();

  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  mixMusic(out, frames);
  for (std::size_t v = 0; v < voices_.size();) {
    bool finished = false;
    mixVoice(voices_[v], out, frames, finished);
    if (finished) {
      // A faded-out music track may be the last to hold its sound: freed off this thread.
      retire(std::move(voices_[v].sound));
      voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(v));
    } else {
      ++v;
    }
  }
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
  activeEffects_.store(static_cast<int>(voices_.size()));
}

}  // namespace engine::mixer
