#include "engine/headless/RecordingAudio.h"

#include "engine/Content.h"
#include "engine/Log.h"

namespace engine::headless {

void RecordingAudio::checkFile(const std::string& file) {
  if (engine::isContentFile(file)) return;
  if (warned_.insert(file).second) engine::warning("sound not found: %s", file.c_str());
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
  trace_.emit("audio", {{"op", JsonValue::of("play-effect")},
                        {"file", JsonValue::of(file)},
                        {"loop", JsonValue::of(loop)},
                        {"pitch", JsonValue::of(pitch)},
                        {"pan", JsonValue::of(pan)},
                        {"gain", JsonValue::of(gain)}});
  checkFile(file);
  return nextEffectId_++;
}

void RecordingAudio::stopAllEffects() {
  trace_.emit("audio", {{"op", JsonValue::of("stop-all-effects")}});
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
  trace_.emit("audio", {{"op", JsonValue::of("play-music")},
                        {"file", JsonValue::of(file)},
                        {"loop", JsonValue::of(loop)}});
  checkFile(file);
  state_ = MusicState::Playing;
  musicFile_ = file;
  musicLoop_ = loop;
}

void RecordingAudio::stopBackgroundMusic(bool /*releaseData*/) {
  trace_.emit("audio", {{"op", JsonValue::of("stop-music")}});
  state_ = MusicState::Stopped;
}

void RecordingAudio::pauseBackgroundMusic() {
  trace_.emit("audio", {{"op", JsonValue::of("pause-music")}});
  if (state_ == MusicState::Playing) state_ = MusicState::Paused;
}

void RecordingAudio::resumeBackgroundMusic() {
  trace_.emit("audio", {{"op", JsonValue::of("resume-music")}});
  if (state_ == MusicState::Paused) state_ = MusicState::Playing;
}

bool RecordingAudio::isBackgroundMusicPlaying() {
  const bool playing = state_ == MusicState::Playing;
  trace_.emit("audio",
              {{"op", JsonValue::of("is-music-playing")}, {"result", JsonValue::of(playing)}});
  return playing;
}

}  // namespace engine::headless
