// The services the game asks the platform for, and what it gets when the platform installs
// none: silence and a store that forgets everything at exit.
#include "engine/Audio.h"
#include "engine/MemoryStore.h"
#include "engine/Store.h"

namespace engine {

namespace {

class SilentAudio : public AudioEngine {
 public:
  unsigned playEffect(const std::string&, bool, float, float, float) override { return 0; }
  void stopAllEffects() override {}
  void playBackgroundMusic(const std::string&, bool) override {}
  void stopBackgroundMusic(bool) override {}
  void pauseBackgroundMusic() override {}
  void resumeBackgroundMusic() override {}
  bool isBackgroundMusicPlaying() override { return false; }
};

AudioEngine* installedAudio = nullptr;
KeyValueStore* installedStore = nullptr;

}  // namespace

AudioEngine* AudioEngine::getInstance() {
  static SilentAudio silent;
  return installedAudio != nullptr ? installedAudio : &silent;
}

void AudioEngine::setInstance(AudioEngine* audio) {
  installedAudio = audio;
}

KeyValueStore* KeyValueStore::getInstance() {
  static MemoryStore memory;
  return installedStore != nullptr ? installedStore : &memory;
}

void KeyValueStore::setInstance(KeyValueStore* store) {
  installedStore = store;
}

bool MemoryStore::getBoolForKey(const std::string& key, bool defaultValue) {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void MemoryStore::setBoolForKey(const std::string& key, bool value) {
  values_[key] = value;
}

}  // namespace engine
