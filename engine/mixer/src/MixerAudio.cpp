#include "engine/mixer/MixerAudio.h"

#include <algorithm>
#include <chrono>

#include "engine/Content.h"
#include "engine/Log.h"

namespace engine::mixer {

MixerAudio::MixerAudio(int sampleRate, Decoder decoder, StreamOpener opener)
    : sampleRate_(sampleRate),
      decoder_(std::move(decoder)),
      opener_(std::move(opener)),
      mixer_(sampleRate) {
  worker_ = std::thread([this] { work(); });
  if (opener_) streamer_ = std::thread([this] { stream(); });
}

MixerAudio::~MixerAudio() {
  stopWorker();
}

void MixerAudio::stopWorker() {
  {
    std::lock_guard lock(jobMutex_);
    quit_ = true;
  }
  jobReady_.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(streamMutex_);
    streamQuit_ = true;
  }
  streamWake_.notify_all();
  if (streamer_.joinable()) streamer_.join();
}

bool MixerAudio::failedBefore(const std::string& file) {
  std::lock_guard lock(cacheMutex_);
  return failed_.count(file) != 0;
}

void MixerAudio::failed(const std::string& file, const std::string& error) {
  std::lock_guard lock(cacheMutex_);
  if (failed_.insert(file).second) {
    engine::warning("cannot play sound %s: it stays silent", error.c_str());
  }
}

std::shared_ptr<const Pcm> MixerAudio::decode(const std::string& file) {
  if (failedBefore(file)) return nullptr;
  std::string error;
  ++decodes_;
  auto pcm = decoder_ ? decoder_(engine::contentPath(file), sampleRate_, &error) : nullptr;
  if (!decoder_) error = file + ": no decoder";
  if (pcm == nullptr) failed(file, error);
  return pcm;
}

std::shared_ptr<const Pcm> MixerAudio::effect(const std::string& file) {
  {
    std::lock_guard lock(cacheMutex_);
    auto found = effects_.find(file);
    if (found != effects_.end()) return found->second;
  }
  auto pcm = decode(file);
  if (pcm != nullptr) {
    std::lock_guard lock(cacheMutex_);
    // The game and the worker may have decoded the same file at the same time: emplace keeps the
    // first copy, and the later caller plays its own.
    effects_.emplace(file, pcm);
  }
  return pcm;
}

bool MixerAudio::isCached(const std::string& file) {
  std::lock_guard lock(cacheMutex_);
  return effects_.count(file) != 0;
}

void MixerAudio::setVolume(float level) {
  std::lock_guard lock(gainMutex_);
  gain_ = level * engine::kLoudestGain;
  applyGain();
}

void MixerAudio::setDucked(bool ducked) {
  std::lock_guard lock(gainMutex_);
  if (ducked_ == ducked) return;
  ducked_ = ducked;
  applyGain();
}

void MixerAudio::applyGain() {
  mixer_.setMasterGain(ducked_ ? gain_ * kDuckedShare : gain_);
}

unsigned MixerAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                float gain) {
  // The id is used up even when the sound is missing or mixing is off, so the game gets a fresh
  // number either way.
  const unsigned id = nextEffectId_++;
  auto pcm = effect(file);
  if (pcm != nullptr && mixing_) mixer_.playEffect(std::move(pcm), loop, pitch, pan, gain);
  return id;
}

void MixerAudio::stopAllEffects() {
  if (mixing_) mixer_.stopAllEffects();
}

void MixerAudio::playBackgroundMusic(const std::string& file, bool loop) {
  const std::uint64_t generation = ++musicGeneration_;
  liveGeneration_.store(generation);
  musicState_ = MusicState::Playing;
  if (mixing_) mixer_.expectMusic(generation);
  {
    std::lock_guard lock(jobMutex_);
    // Only the latest music request matters; older ones still waiting are dropped.
    std::erase_if(jobs_, [](const Job& job) { return job.music; });
    jobs_.push_front(Job{file, true, loop, generation});
  }
  jobReady_.notify_all();
}

void MixerAudio::stopBackgroundMusic(bool releaseData) {
  musicState_ = MusicState::Stopped;
  ++musicGeneration_;                       // a decode still running for the old request is dropped
  liveGeneration_.store(musicGeneration_);  // and its stream
  if (mixing_) mixer_.stopMusic();
  if (releaseData) {
    std::lock_guard lock(cacheMutex_);
    music_.reset();
    musicFile_.clear();
  }
}

void MixerAudio::pauseBackgroundMusic() {
  if (musicState_ != MusicState::Playing) return;
  musicState_ = MusicState::Paused;
  if (mixing_) mixer_.pauseMusic();
}

void MixerAudio::resumeBackgroundMusic() {
  if (musicState_ != MusicState::Paused) return;
  musicState_ = MusicState::Playing;
  if (mixing_) mixer_.resumeMusic();
}

bool MixerAudio::isBackgroundMusicPlaying() {
  if (musicState_ != MusicState::Playing) return false;
  // A one-shot track that has played out, or one that could not be decoded, plays no more.
  if (musicFailed_.load() == musicGeneration_) return false;
  if (mixing_ && mixer_.musicEndedGeneration() == musicGeneration_) return false;
  return true;
}

void MixerAudio::preloadEffects(const std::vector<std::string>& files) {
  {
    std::lock_guard lock(jobMutex_);
    for (const auto& file : files) jobs_.push_back(Job{file, false, false, 0});
  }
  jobReady_.notify_all();
}

void MixerAudio::waitUntilIdle() {
  std::unique_lock lock(jobMutex_);
  // An empty queue is not enough: the last job has left it while still being decoded, which busy_
  // covers.
  jobsDone_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

// Holding does not interrupt a job already taken; it keeps the next one in the queue.
void MixerAudio::holdWork(bool hold) {
  {
    std::lock_guard lock(jobMutex_);
    held_ = hold;
  }
  jobReady_.notify_all();
}

void MixerAudio::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(jobMutex_);
      jobReady_.wait(lock, [this] { return quit_ || (!jobs_.empty() && !held_); });
      if (quit_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
    }
    if (job.music && opener_) {
      std::shared_ptr<MusicSource> music = openMusic(job.file, job.loop, job.generation);
      if (music == nullptr) {
        musicFailed_.store(job.generation);
      } else if (mixing_) {
        mixer_.setMusic(job.generation, std::move(music));
      }
    } else if (job.music) {
      std::shared_ptr<const Pcm> track;
      {
        std::lock_guard lock(cacheMutex_);
        if (musicFile_ == job.file) track = music_;
      }
      if (track == nullptr) {
        track = decode(job.file);
        if (track != nullptr) {
          std::lock_guard lock(cacheMutex_);
          music_ = track;
          musicFile_ = job.file;
        }
      }
      if (track == nullptr) {
        musicFailed_.store(job.generation);
      } else if (mixing_) {
        mixer_.setMusic(job.generation, std::move(track), job.loop);
      }
    } else {
      effect(job.file);
    }
    {
      std::lock_guard lock(jobMutex_);
      busy_ = false;
    }
    jobsDone_.notify_all();
  }
}

// The stream is read ahead before the mixer gets it, so that its first block plays at once.
std::shared_ptr<MusicSource> MixerAudio::openMusic(const std::string& file, bool loop,
                                                   std::uint64_t generation) {
  if (failedBefore(file)) return nullptr;
  std::string error;
  std::unique_ptr<SoundStream> opened = opener_(engine::contentPath(file), sampleRate_, &error);
  if (opened == nullptr) {
    failed(file, error);
    return nullptr;
  }
  const auto ahead = static_cast<std::size_t>(kStreamAheadSeconds * sampleRate_);
  Streaming s{std::move(opened), nullptr, file, loop, generation};
  s.music = std::make_shared<StreamedMusic>(s.stream->channels(), ahead);
  std::lock_guard lock(streamMutex_);
  const bool more = topUp(s);
  std::shared_ptr<MusicSource> music = s.music;
  // The streamer keeps it ahead from now on; the one it kept before is over.
  if (more) {
    streaming_ = std::move(s);
  } else {
    streaming_.reset();
  }
  streamWake_.notify_all();
  return music;
}

bool MixerAudio::topUp(Streaming& s) {
  constexpr std::size_t kChunk = 4096;
  const auto width = static_cast<std::size_t>(s.music->channels());
  bool rewound = false;  // one rewind in a row: a file with no frame at all ends there
  for (std::size_t room = s.music->room(); room > 0; room = s.music->room()) {
    const std::size_t want = std::min(room, kChunk);
    streamBuffer_.resize(want * width);
    std::string error;
    const long got = s.stream->read(streamBuffer_.data(), want, &error);
    if (got > 0) {
      s.music->write(streamBuffer_.data(), static_cast<std::size_t>(got));
      streamed_ += static_cast<std::size_t>(got);
      rewound = false;
      continue;
    }
    if (got == 0 && s.loop && !rewound && s.stream->rewind(&error)) {
      rewound = true;
      continue;
    }
    if (got < 0 || (s.loop && !error.empty())) {
      engine::warning("sound %s stops: %s", s.file.c_str(), error.c_str());
    }
    s.music->finish();
    return false;
  }
  return true;
}

void MixerAudio::stream() {
  const auto period = std::chrono::duration<double>(kTopUpSeconds);
  std::unique_lock lock(streamMutex_);
  while (!streamQuit_) {
    streamWake_.wait_for(lock, period);
    // What the mixing thread let go is freed here too, while the game posts nothing.
    mixer_.release();
    if (streamQuit_ || !streaming_) continue;
    // A track the game no longer wants is let go (the mixer fades out what it has).
    if (streaming_->generation != liveGeneration_.load() || !topUp(*streaming_)) {
      streaming_.reset();
    }
  }
}

}  // namespace engine::mixer
