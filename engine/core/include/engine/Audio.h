#pragma once

#include <string>
#include <vector>

namespace engine {

// The master gain at the loudest sound level (1). The content is levelled to broadcast loudness
// (notes at -24 LUFS, the music at -29, peaks at -3 dBTP at most), which leaves the headroom
// itself: at unity, twenty quick strikes over the music peak at -5 dBFS and the mixer's soft
// limiter (from -1.9 dBFS) never works in ordinary play (tests/desktop/bench/mixer_headroom).
// A service plays everything at level times this.
constexpr float kLoudestGain = 1.0f;

// The audio service the game plays through. Files are bare content names.
class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                              float gain) = 0;
  virtual void stopAllEffects() = 0;
  virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
  virtual void stopBackgroundMusic(bool releaseData) = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual bool isBackgroundMusicPlaying() = 0;
  // Sounds to have ready before they are first played (decoded ahead where the service
  // decodes); a service that needs nothing ahead ignores it.
  virtual void preloadEffects(const std::vector<std::string>& /*files*/) {}
  // The level everything plays at, 0 (silent) .. 1 (the loudest the toy plays): the parents'
  // sound level. A service that plays nothing ignores it.
  virtual void setVolume(float /*level*/) {}

  // The installed service (not owned); a silent one when none is installed.
  static AudioEngine* getInstance();
  static void setInstance(AudioEngine* audio);
};

}  // namespace engine
