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

namespace engine::desktop {

using mixer::AudioMixer;

// The game's audio service on the desktop: FFmpeg decodes, AudioMixer mixes, an SDL audio
// device plays. Effects are decoded once and kept by file name; music is decoded on a worker
// thread, never in the audio callback. Without a sound device the service still answers the
// game (the music state included) and plays nothing.
class DesktopAudio : public engine::AudioEngine {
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

  // engine::AudioEngine; files are bare content names.
  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override;
  void stopAllEffects() override;
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() override;

  // Decodes these effects on the worker, so that their first play decodes nothing.
  void preloadEffects(const std::vector<std::string>& files);
  void waitUntilIdle();  // the worker has finished what it was given (tests, measurements)
  // While held, the worker takes no job: the platform holds it until the first frame is on
  // screen, so that loading the decoder does not delay it.
  void holdWork(bool hold);
  bool isCached(const std::string& file);
  // Files decoded so far, on any thread: a struck note must not add one.
  std::size_t decodeCount() const { return decodes_.load(); }

  bool hasDevice() const { return device_ != 0; }
  // What the device granted, e.g. "48000 Hz, 2 channels, float32, 256 frames (driver pulse)".
  const std::string& deviceDescription() const { return description_; }
  int grantedSampleRate() const { return grantedRate_; }
  int grantedPeriodFrames() const { return grantedFrames_; }
  AudioMixer& mixer() { return mixer_; }
  // Called on the audio thread with every block just mixed (measurements).
  void setOutputTap(std::function<void(const float* samples, int frames)> tap);

 private:
  void openDevice();
  // Sounds go to the mixer unless the device was wanted and could not be opened.
  bool mixing() const { return device_ != 0 || !options_.openDevice; }
  static void callback(void* self, std::uint8_t* stream, int bytes);
  std::shared_ptr<const Pcm> effect(const std::string& file);  // decodes on a cache miss
  std::shared_ptr<const Pcm> decode(const std::string& file);  // warns once per failing file
  void work();

  Options options_;
  AudioMixer mixer_;
  std::uint32_t device_ = 0;
  std::string description_;
  int grantedRate_ = 0;
  int grantedFrames_ = 0;

  std::mutex cacheMutex_;
  std::map<std::string, std::shared_ptr<const Pcm>> effects_;
  std::set<std::string> failed_;
  std::shared_ptr<const Pcm> music_;  // the last decoded track, kept for its next play
  std::string musicFile_;

  // Music model on the game's side: playing from the request on, until stopped or paused, or
  // until a one-shot track has played to its end (or could not be decoded).
  enum class MusicState { Stopped, Playing, Paused };
  MusicState musicState_ = MusicState::Stopped;
  std::uint64_t musicGeneration_ = 0;
  std::atomic<std::uint64_t> musicFailed_{0};
  std::atomic<std::size_t> decodes_{0};
  unsigned nextEffectId_ = 1;

  struct Job {
    std::string file;
    bool music = false;
    bool loop = false;
    std::uint64_t generation = 0;
  };
  std::mutex jobMutex_;
  std::condition_variable jobReady_;
  std::condition_variable jobsDone_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool held_ = false;
  bool quit_ = false;
  std::thread worker_;

  std::mutex tapMutex_;
  std::function<void(const float*, int)> tap_;
};

}  // namespace engine::desktop
