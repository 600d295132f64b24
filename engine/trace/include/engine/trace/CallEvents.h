#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/trace/Trace.h"

namespace engine::trace {

// The trace's "audio" events: the game's calls of the audio service, written the same way by
// every service that records them (the simulator's, the web page's when it is traced). Without
// a trace nothing is written, and no field is made.
class AudioCallEvents {
 public:
  explicit AudioCallEvents(Trace* trace) : trace_(trace) {}
  void playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) const;
  void stopAllEffects() const { emit("stop-all-effects", {}); }
  void playMusic(const std::string& file, bool loop) const;
  void stopMusic() const { emit("stop-music", {}); }
  void pauseMusic() const { emit("pause-music", {}); }
  void resumeMusic() const { emit("resume-music", {}); }
  void isMusicPlaying(bool result) const;
  void setVolume(float value) const;

 private:
  void emit(const char* op, std::vector<std::pair<std::string, JsonValue>> fields) const;
  Trace* trace_;
};

// The trace's "store" events: the game's calls of the persistent store.
class StoreCallEvents {
 public:
  explicit StoreCallEvents(Trace* trace) : trace_(trace) {}
  void getBool(const std::string& key, bool defaultValue, bool result) const;
  void setBool(const std::string& key, bool value) const;
  void getFloat(const std::string& key, float defaultValue, float result) const;
  void setFloat(const std::string& key, float value) const;
  void flush() const { emit("flush", {}); }

 private:
  void emit(const char* op, std::vector<std::pair<std::string, JsonValue>> fields) const;
  Trace* trace_;
};

}  // namespace engine::trace
