#pragma once

#include <set>
#include <string>

#include "engine/Audio.h"
#include "engine/trace/CallEvents.h"
#include "engine/trace/Trace.h"

namespace engine::headless {

using trace::JsonValue;
using trace::Trace;

// The audio service of the headless backend: plays nothing, records every call as an "audio"
// event, and keeps the background music's state the way a real service reports it.
//
// Music model: play-music makes it playing whatever it was; pause turns playing into paused,
// resume turns paused into playing, stop makes it stopped from any state; is-music-playing is
// true only while playing. There is no clock of track lengths here, so a track played without
// looping stays "playing" until it is stopped or paused.
//
// A file that is not under the content root is silence plus one "warning" per file name; the
// call is still recorded, and the model still follows the request.
class RecordingAudio : public AudioEngine {
 public:
  enum class MusicState { Stopped, Playing, Paused };

  explicit RecordingAudio(Trace& trace) : events_(&trace) {}

  unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                      float gain) override;
  void stopAllEffects() override;
  void playBackgroundMusic(const std::string& file, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() override;
  void setVolume(float level) override {
    volume_ = level;
    events_.setVolume(level);
  }

  float volume() const { return volume_; }
  MusicState musicState() const { return state_; }
  const std::string& musicFile() const { return musicFile_; }  // the last one asked for
  bool musicLoops() const { return musicLoop_; }

 private:
  void checkFile(const std::string& file);

  trace::AudioCallEvents events_;
  MusicState state_ = MusicState::Stopped;
  std::string musicFile_;
  bool musicLoop_ = false;
  float volume_ = 1.0f;
  unsigned nextEffectId_ = 1;
  std::set<std::string> warned_;
};

}  // namespace engine::headless
