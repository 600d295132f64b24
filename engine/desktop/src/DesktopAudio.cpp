#include "engine/desktop/DesktopAudio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/Content.h"
#include "engine/Log.h"

namespace engine::desktop {

DesktopAudio::DesktopAudio(Options options) : options_(options), mixer_(options.sampleRate) {
  if (options_.openDevice) openDevice();
  worker_ = std::thread([this] { work(); });
}

namespace {

// Points standard error at /dev/null while it lives.
class HiddenStandardError {
 public:
  explicit HiddenStandardError(bool hide) {
    if (!hide) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) restore();
    if (null >= 0) close(null);
  }
  ~HiddenStandardError() { restore(); }
  HiddenStandardError(const HiddenStandardError&) = delete;
  HiddenStandardError& operator=(const HiddenStandardError&) = delete;

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

}  // namespace

void DesktopAudio::openDevice() {
  bool started = false;
  {
    HiddenStandardError quiet(options_.quietDeviceSearch);
    started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  if (!started) {
    engine::warning("no sound device (%s): the game plays on silently", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = options_.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(options_.periodFrames);
  want.callback = &DesktopAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The rate, format and channels are the mixer's (SDL converts if the hardware differs); the
  // period is whatever the driver can do.
  {
    HiddenStandardError quiet(options_.quietDeviceSearch);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  }
  if (device_ == 0) {
    engine::warning("no sound device (%s): the game plays on silently", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  grantedRate_ = have.freq;
  grantedFrames_ = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  description_ = std::to_string(have.freq) + " Hz, " + std::to_string(have.channels) +
                 " channels, float32, " + std::to_string(have.samples) + " frames (driver " +
                 (driver != nullptr ? driver : "?") + ")";
  SDL_PauseAudioDevice(device_, 0);
}

DesktopAudio::~DesktopAudio() {
  {
    std::lock_guard lock(jobMutex_);
    quit_ = true;
  }
  jobReady_.notify_all();
  worker_.join();
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void DesktopAudio::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* audio = static_cast<DesktopAudio*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  audio->mixer_.mix(out, frames);
  std::lock_guard lock(audio->tapMutex_);
  if (audio->tap_) audio->tap_(out, frames);
}

void DesktopAudio::setOutputTap(std::function<void(const float*, int)> tap) {
  std::lock_guard lock(tapMutex_);
  tap_ = std::move(tap);
}

std::shared_ptr<const Pcm> DesktopAudio::decode(const std::string& file) {
  {
    std::lock_guard lock(cacheMutex_);
    if (failed_.count(file) != 0) return nullptr;
  }
  std::string error;
  ++decodes_;
  auto pcm = decodeAudioFile(engine::contentPath(file), options_.sampleRate, &error);
  if (pcm == nullptr) {
    std::lock_guard lock(cacheMutex_);
    if (failed_.insert(file).second) {
      engine::warning("cannot play sound %s: it stays silent", error.c_str());
    }
  }
  return pcm;
}

std::shared_ptr<const Pcm> DesktopAudio::effect(const std::string& file) {
  {
    std::lock_guard lock(cacheMutex_);
    auto found = effects_.find(file);
    if (found != effects_.end()) return found->second;
  }
  auto pcm = decode(file);
  if (pcm != nullptr) {
    std::lock_guard lock(cacheMutex_);
    effects_.emplace(file, pcm);
  }
  return pcm;
}

bool DesktopAudio::isCached(const std::string& file) {
  std::lock_guard lock(cacheMutex_);
  return effects_.count(file) != 0;
}

unsigned DesktopAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                  float gain) {
  const unsigned id = nextEffectId_++;
  auto pcm = effect(file);
  if (pcm != nullptr && mixing()) mixer_.playEffect(std::move(pcm), loop, pitch, pan, gain);
  return id;
}

void DesktopAudio::stopAllEffects() {
  if (mixing()) mixer_.stopAllEffects();
}

void DesktopAudio::playBackgroundMusic(const std::string& file, bool loop) {
  const std::uint64_t generation = ++musicGeneration_;
  musicState_ = MusicState::Playing;
  if (mixing()) mixer_.expectMusic(generation);
  {
    std::lock_guard lock(jobMutex_);
    // Only the latest music request matters; older ones still waiting are dropped.
    std::erase_if(jobs_, [](const Job& job) { return job.music; });
    jobs_.push_front(Job{file, true, loop, generation});
  }
  jobReady_.notify_all();
}

void DesktopAudio::stopBackgroundMusic(bool releaseData) {
  musicState_ = MusicState::Stopped;
  ++musicGeneration_;  // a decode still running for the old request is dropped
  if (mixing()) mixer_.stopMusic();
  if (releaseData) {
    std::lock_guard lock(cacheMutex_);
    music_.reset();
    musicFile_.clear();
  }
}

void DesktopAudio::pauseBackgroundMusic() {
  if (musicState_ != MusicState::Playing) return;
  musicState_ = MusicState::Paused;
  if (mixing()) mixer_.pauseMusic();
}

void DesktopAudio::resumeBackgroundMusic() {
  if (musicState_ != MusicState::Paused) return;
  musicState_ = MusicState::Playing;
  if (mixing()) mixer_.resumeMusic();
}

bool DesktopAudio::isBackgroundMusicPlaying() {
  if (musicState_ != MusicState::Playing) return false;
  // A one-shot track that has played out, or one that could not be decoded, plays no more.
  if (musicFailed_.load() == musicGeneration_) return false;
  if (mixing() && mixer_.musicEndedGeneration() == musicGeneration_) return false;
  return true;
}

void DesktopAudio::preloadEffects(const std::vector<std::string>& files) {
  {
    std::lock_guard lock(jobMutex_);
    for (const auto& file : files) jobs_.push_back(Job{file, false, false, 0});
  }
  jobReady_.notify_all();
}

void DesktopAudio::waitUntilIdle() {
  std::unique_lock lock(jobMutex_);
  jobsDone_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void DesktopAudio::holdWork(bool hold) {
  {
    std::lock_guard lock(jobMutex_);
    held_ = hold;
  }
  jobReady_.notify_all();
}

void DesktopAudio::work() {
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
    if (job.music) {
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
      } else if (mixing()) {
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

}  // namespace engine::desktop
