/*
 * Turns audio calls into events and keeps just enough state to answer questions about the music.
 * Play, stop, pause and resume move state_, and isBackgroundMusicPlaying() answers from it. A file
 * that is not content is still reported and counts as playing.
 */
#include "engine/headless/RecordingAudio.h"

#include "engine/Content.h"
#include "engine/Log.h"

namespace engine::headless {

void RecordingAudio::checkFile(const std::string& file) {
  if (engine::isContentFile(file)) return;
  // insert().second is true only for a name not seen before, so a missing file played three times
  // warns once.
  if (warned_.insert(file).second) engine::warning("sound not found: %s", file.c_str());
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
  events_.playEffect(file, loop, pitch, pan, gain);
  checkFile(file);
  return nextEffectId_++;
}

void RecordingAudio::stopAllEffects() {
  events_.stopAllEffects();
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
  events_.playMusic(file, loop);
  checkFile(file);
  state_ = MusicState::Playing;
  musicFile_ = file;
  musicLoop_ = loop;
}

void RecordingAudio::stopBackgroundMusic(bool /*releaseData*/) {
  events_.stopMusic();
  state_ = MusicState::Stopped;
}

void RecordingAudio::pauseBackgroundMusic() {
  events_.pauseMusic();
  // Pausing stopped music leaves it Stopped, so a later resume cannot start it.
  if (state_ == MusicState::Playing) state_ = MusicState::Paused;
}

void RecordingAudio::resumeBackgroundMusic() {
  events_.resumeMusic();
  if (state_ == MusicState::Paused) state_ = MusicState::Playing;
}

bool RecordingAudio::isBackgroundMusicPlaying() {
  const bool playing = state_ == MusicState::Playing;
  events_.isMusicPlaying(playing);
  return playing;
}

}  // namespace engine::headless
