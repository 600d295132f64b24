#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Audio.h"
#include "engine/desktop/AudioDecoder.h"
#include "engine/mixer/AudioMixer.h"
#include "engine/mixer/MixerAudio.h"

namespace engine::desktop {

using mixer::AudioMixer;

// The game's audio service on the desktop: libmpg123 and FAAD2 decode (MP3, AAC), the shared mixer
// service mixes, an SDL audio device plays. Without a sound device the service still answers the
// game (the music state included) and plays nothing.
class DesktopAudio : public mixer::MixerAudio {
 public:
  struct Options {
    int sampleRate = 48000;
    int periodFrames = 256;
    // false: no device; whoever owns the service calls mixer().mix() (tests, measurements).
    bool openDevice = true;
    // Sound libraries print their own complaints while SDL looks for a device (ALSA lists
    // every card it cannot find); hidden, the one warning of ours says it all.
    bool quietDeviceSearch = true;
  };
  explicit DesktopAudio(Options options);
  DesktopAudio() : DesktopAudio(Options{}) {}
  ~DesktopAudio() override;
  DesktopAudio(const DesktopAudio&) = delete;
  DesktopAudio& operator=(const DesktopAudio&) = delete;

  bool hasDevice() const { return device_ != 0; }
  // What the device granted, e.g. "48000 Hz, 2 channels, float32, 256 frames (driver pulse)".
  const std::string& deviceDescription() const { return description_; }
  int grantedSampleRate() const { return grantedRate_; }
  int grantedPeriodFrames() const { return grantedFrames_; }
  // Called on the audio thread with every block just mixed (measurements). Set while SDL holds
  // the device's own lock, the one it holds round every callback: the callback takes no lock of
  // ours.
  void setOutputTap(std::function<void(const float* samples, int frames)> tap);

 private:
  void openDevice();
  static void callback(void* self, std::uint8_t* stream, int bytes);

  Options options_;
  std::uint32_t device_ = 0;
  std::string description_;
  int grantedRate_ = 0;
  int grantedFrames_ = 0;

  std::function<void(const float*, int)> tap_;
};

}  // namespace engine::desktop
