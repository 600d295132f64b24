#pragma once

#include <string>
#include <vector>

namespace engine {

// The toy's loudness, in one place. The content is levelled to broadcast loudness by
// tools/make-content (EBU R128; its targets: each note -24 LUFS, the rhymes' songs -23, the
// menu's music -29 as a background under the notes, voices and effects -25, the beckoning call
// -30, every true peak at -3 dBTP at most). The service plays everything at the parents' level
// times this gain, so that ordinary play (a key twice a second over the menu's music) comes out
// at -18 LUFS at the default level (0.7), the portable devices' loudness, and about 3 dB louder
// at the loudest (1); the output's limiter (the mixer's, the page's own) keeps everything under
// -1 dBFS however many fingers strike. tests/desktop/bench/mixer_headroom measures it.
constexpr float kLoudestGain = 1.64f;  // +4.3 dB

// The loudness guard ahead of the parents' level: a toddler mashing every finger is held to
// within 4 LU of ordinary play (its loudest 3 s: -13.8 LUFS against -17.6 at the default level,
// -11.4 against -14.5 at the loudest), at every level, and the level then scales it: the loudest
// mashes 2.4 dB louder than the default, the lowest step (0.25) 4.9 LU under ordinary play at
// the default. It meters the effects (the notes, the voices, the clicks: the music and the
// rhymes' songs pass it untouched) before the level, over kGuardWindowSeconds; ordinary play,
// chords and single notes stay under kGuardCeilingDb and pass untouched too. Above it the gain
// goes down with a time constant of kGuardAttackSeconds and comes back at kGuardReleaseDbPerSecond
// once the effects are under it again (from 12 dB down in 1.5 s): slowly enough not to pump.
// tests/desktop/bench/mixer_headroom measures it, and a mixer test holds it.
constexpr float kGuardCeilingDb = -22.0f;  // the effects' mean square over the window
constexpr double kGuardWindowSeconds = 0.4;
constexpr double kGuardAttackSeconds = 0.2;
constexpr double kGuardReleaseDbPerSecond = 8.0;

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
