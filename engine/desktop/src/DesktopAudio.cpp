/*
 * Plays the mixer's output through an SDL audio device, or carries on without one if none opens.
 * SDL calls back on its own thread for more sound: the mixer fills the buffer, then the tap, if
 * set, sees the same samples. A zero device_ means that no callback runs, which decides whether a
 * tap change needs the lock and whether there is anything to close.
 */
#include "engine/desktop/DesktopAudio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/Content.h"
#include "engine/Log.h"

namespace engine::desktop {

DesktopAudio::DesktopAudio(Options options)
    : MixerAudio(options.sampleRate, &decodeAudioFile, &openAudioStream), options_(options) {
  if (options_.openDevice) openDevice();
  // Sounds go to the mixer unless the device was wanted and could not be opened.
  setMixing(device_ != 0 || !options_.openDevice);
}

namespace {

// Points standard error at /dev/null while it lives.
class HiddenStandardError {
 public:
  explicit HiddenStandardError(bool hide) {
    if (!hide) return;
    // Text already buffered must reach the real standard error before the switch.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) restore();
    // After dup2, descriptor 2 keeps /dev/null open by itself.
    if (null >= 0) close(null);
  }
  ~HiddenStandardError() { restore(); }
  HiddenStandardError(const HiddenStandardError&) = delete;
  HiddenStandardError& operator=(const HiddenStandardError&) = delete;

 private:
  // Runs at most once per saved descriptor: the -1 makes the destructor's call harmless after a
  // failed switch.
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
    // The inner scope ends before the warning below, which would otherwise be swallowed too.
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
    // Balances the init here, since the destructor quits the subsystem only when device_ is set.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  grantedRate_ = have.freq;
  grantedFrames_ = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  description_ = std::to_string(have.freq) + " Hz, " + std::to_string(have.channels) +
                 " channels, float32, " + std::to_string(have.samples) + " frames (driver " +
                 (driver != nullptr ? driver : "?") + ")";
  // SDL opens devices paused; the callback can run from here on, so this comes last.
  SDL_PauseAudioDevice(device_, 0);
}

DesktopAudio::~DesktopAudio() {
  stopWorker();
  if (device_ != 0) {
    // Closing stops the callback before the tap and mixer it uses are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void DesktopAudio::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* audio = static_cast<DesktopAudio*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  // One stereo float frame is 8 bytes, so 2048 bytes make 256 frames.
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  audio->mixer().mix(out, frames);
  if (audio->tap_) audio->tap_(out, frames);
}

void DesktopAudio::setOutputTap(std::function<void(const float*, int)> tap) {
  if (device_ == 0) {
    tap_ = std::move(tap);
    return;
  }
  // The old tap is destroyed after the lock, off the audio thread.
  std::function<void(const float*, int)> old;
  // The lock keeps the callback from calling a half-replaced tap.
  SDL_LockAudioDevice(device_);
  old.swap(tap_);
  tap_ = std::move(tap);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace engine::desktop
