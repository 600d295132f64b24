#include "engine/mixer/Music.h"

#include <algorithm>
#include <cmath>

namespace engine::mixer {

std::int16_t toPcm16(float sample) {
  const float scaled = std::nearbyint(sample * 32768.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

PcmMusic::PcmMusic(std::shared_ptr<const Pcm> track, bool loop)
    : track_(std::move(track)), loop_(loop) {}

std::size_t PcmMusic::read(std::int16_t* out, std::size_t frames) {
  const std::size_t length = track_->frames();
  const auto width = static_cast<std::size_t>(track_->channels);
  std::size_t made = 0;
  while (made < frames && length > 0) {
    if (position_ >= length) {
      if (!loop_) break;
      position_ = 0;
    }
    const std::size_t n = std::min(frames - made, length - position_);
    std::copy_n(track_->samples.begin() + static_cast<std::ptrdiff_t>(position_ * width), n * width,
                out + made * width);
    position_ += n;
    made += n;
  }
  return made;
}

std::shared_ptr<const Pcm> readWhole(SoundStream& stream, int sampleRate, const std::string& path,
                                     std::string* error) {
  constexpr std::size_t kChunk = 4096;
  auto pcm = std::make_shared<Pcm>();
  pcm->sampleRate = sampleRate;
  pcm->channels = stream.channels();
  const auto width = static_cast<std::size_t>(pcm->channels);
  const auto longest = static_cast<std::size_t>(kLongestWholeSeconds * std::max(sampleRate, 1));
  for (;;) {
    const std::size_t at = pcm->samples.size();
    if (at / width > longest) {
      if (error != nullptr) {
        *error = "\"" + path + "\": longer than " +
                 std::to_string(static_cast<int>(kLongestWholeSeconds / 60)) +
                 " minutes: damaged, or not a sound of this toy";
      }
      return nullptr;
    }
    pcm->samples.resize(at + kChunk * width);
    const long got = stream.read(pcm->samples.data() + at, kChunk, error);
    if (got < 0) return nullptr;
    pcm->samples.resize(at + static_cast<std::size_t>(got) * width);
    if (got == 0) break;
  }
  if (pcm->frames() == 0) {
    if (error != nullptr) *error = "\"" + path + "\": no sound in the file";
    return nullptr;
  }
  pcm->samples.shrink_to_fit();
  return pcm;
}

StreamedMusic::StreamedMusic(int channels, std::size_t capacityFrames)
    : channels_(channels == 1 ? 1 : 2),
      capacity_(std::max<std::size_t>(capacityFrames, 1)),
      ring_(capacity_ * static_cast<std::size_t>(channels_)) {}

std::size_t StreamedMusic::room() const {
  return capacity_ -
         (written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
}

void StreamedMusic::write(const std::int16_t* frames, std::size_t count) {
  const auto width = static_cast<std::size_t>(channels_);
  std::size_t at = written_.load(std::memory_order_relaxed);
  count = std::min(count, room());
  for (std::size_t done = 0; done < count;) {
    const std::size_t slot = at % capacity_;
    const std::size_t n = std::min(count - done, capacity_ - slot);
    std::copy_n(frames + done * width, n * width,
                ring_.begin() + static_cast<std::ptrdiff_t>(slot * width));
    done += n;
    at += n;
  }
  written_.store(at, std::memory_order_release);
}

void StreamedMusic::finish() {
  finished_.store(true, std::memory_order_release);
}

std::size_t StreamedMusic::read(std::int16_t* out, std::size_t frames) {
  const auto width = static_cast<std::size_t>(channels_);
  std::size_t at = read_.load(std::memory_order_relaxed);
  const std::size_t ready = written_.load(std::memory_order_acquire) - at;
  const std::size_t count = std::min(frames, ready);
  for (std::size_t done = 0; done < count;) {
    const std::size_t slot = at % capacity_;
    const std::size_t n = std::min(count - done, capacity_ - slot);
    std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(slot * width), n * width,
                out + done * width);
    done += n;
    at += n;
  }
  read_.store(at, std::memory_order_release);
  return count;
}

bool StreamedMusic::ended() const {
  // What was written before the finish is read first.
  return finished_.load(std::memory_order_acquire) &&
         read_.load(std::memory_order_relaxed) == written_.load(std::memory_order_acquire);
}

}  // namespace engine::mixer
