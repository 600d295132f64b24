#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::mixer {

// Decoded sound in the mixer's format: 16-bit PCM at the mixer's rate (the mixer makes it
// float as it mixes), one channel (a mono recording, kept at half the memory: the mixer plays
// it at full level on both sides) or two interleaved (left, right, left, right ...).
struct Pcm {
  int sampleRate = 48000;
  int channels = 2;
  std::vector<std::int16_t> samples;
  std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// A float sample in -1 .. 1 as 16 bits (rounded, clipped), and back.
std::int16_t toPcm16(float sample);
constexpr float fromPcm16(std::int16_t sample) {
  return static_cast<float>(sample) * (1.0f / 32768.0f);
}

// The background music as the mixing thread reads it: frames handed over in order, from a
// whole decoded track (PcmMusic) or from a file decoded as it plays (StreamedMusic).
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  virtual int channels() const = 0;  // 1 or 2
  // Up to `frames` frames into `out`; fewer where no more are ready yet (a stream behind its
  // reader) or at the end. Never blocks.
  virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
  // No frame will come any more.
  virtual bool ended() const = 0;
};

// A whole track, once or round and round: the frame after the last is the first.
class PcmMusic : public MusicSource {
 public:
  PcmMusic(std::shared_ptr<const Pcm> track, bool loop);
  int channels() const override { return track_->channels; }
  std::size_t read(std::int16_t* out, std::size_t frames) override;
  bool ended() const override { return !loop_ && position_ >= track_->frames(); }

 private:
  std::shared_ptr<const Pcm> track_;
  bool loop_;
  std::size_t position_ = 0;
};

// A sound file decoded as it is read (the platform's decoder), at the mixer's rate.
class SoundStream {
 public:
  virtual ~SoundStream() = default;
  virtual int channels() const = 0;  // 1 or 2
  // Up to `frames` frames; 0 at the end; below 0 on a fault, with *error set.
  virtual long read(std::int16_t* out, std::size_t frames, std::string* error) = 0;
  // Back to the first frame: a looping track goes on from there without a seam.
  virtual bool rewind(std::string* error) = 0;
};

// A stream read to its end: the whole sound in the mixer's format at `sampleRate` (the rate
// the stream was opened at). Null with *error (naming `path`) on a fault, when it holds no
// frame, or when it goes on past kLongestWholeSeconds (a file that says it is hours long is
// damaged: its reading ends there rather than fill the memory or keep the worker for ever).
constexpr double kLongestWholeSeconds = 600.0;
std::shared_ptr<const Pcm> readWhole(SoundStream& stream, int sampleRate, const std::string& path,
                                     std::string* error);

// A track read a little ahead of the mixer: a ring of frames that one thread (the streamer,
// never the mixing one) fills as the mixing thread empties it, without a lock between them.
class StreamedMusic : public MusicSource {
 public:
  StreamedMusic(int channels, std::size_t capacityFrames);
  int channels() const override { return channels_; }

  // --- the streamer's side ---
  std::size_t room() const;                                   // frames that fit now
  void write(const std::int16_t* frames, std::size_t count);  // count <= room()
  void finish();  // the last frame is written (the end of a track that plays once, or a fault)

  // --- the mixing thread's ---
  std::size_t read(std::int16_t* out, std::size_t frames) override;
  bool ended() const override;

 private:
  const int channels_;
  const std::size_t capacity_;  // frames
  std::vector<std::int16_t> ring_;
  std::atomic<std::size_t> written_{0};  // frames, ever
  std::atomic<std::size_t> read_{0};
  std::atomic<bool> finished_{false};
};

}  // namespace engine::mixer
