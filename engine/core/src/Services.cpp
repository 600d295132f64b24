// The services the game asks the platform for, and what it gets when the platform installs
// none: silence and a store that forgets everything at exit.
#include <cmath>
#include <limits>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/MemoryStore.h"
#include "engine/Numbers.h"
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

// Null means that the built-in fallback is used. The pointers are borrowed: nothing here deletes
// what was installed, so it must outlive its use.
AudioEngine* installedAudio = nullptr;
KeyValueStore* installedStore = nullptr;

}  // namespace

AudioEngine* AudioEngine::getInstance() {
  static SilentAudio silent;
  return installedAudio != nullptr ? installedAudio : &silent;
}

// Passing null brings the silent engine back.
void AudioEngine::setInstance(AudioEngine* audio) {
  installedAudio = audio;
}

KeyValueStore* KeyValueStore::getInstance() {
  // One store for the whole process; what it holds is still there if an installed store is later
  // taken away.
  static MemoryStore memory;
  return installedStore != nullptr ? installedStore : &memory;
}

void KeyValueStore::setInstance(KeyValueStore* store) {
  installedStore = store;
}

std::string storeValueText(const StoreValue& value) {
  if (const bool* truth = std::get_if<bool>(&value)) return *truth ? "true" : "false";
  return shortestText(std::get<float>(value));
}

// Only the exact lower-case words are truth values: "1" becomes the number 1, and "True" fails. On
// failure value is left as it was.
bool parseStoreValue(const std::string& text, StoreValue& value) {
  if (text == "true" || text == "false") {
    value = text == "true";
    return true;
  }
  float number = 0.0f;
  if (!parseDecimal(text, number)) return false;
  value = number;
  return true;
}

void warnOtherKind(const std::string& key, const StoreValue& held, std::set<std::string>& warned) {
  // The caller's set remembers the keys already reported, so each key is warned about once per
  // set.
  if (!warned.insert(key).second) return;
  const bool truth = std::holds_alternative<bool>(held);
  warning("store: \"%s\" holds %s, not %s; it is read as not set", key.c_str(),
          storeValueText(held).c_str(), truth ? "a number" : "true or false");
}

bool storableNumber(const std::string& key, float value) {
  // Infinities and NaN are refused because their texts, such as "inf", would not pass parseDecimal
  // when read back.
  if (std::isfinite(value)) return true;
  warning("store: %s is not a number that can be kept; \"%s\" keeps what it held",
          shortestText(value).c_str(), key.c_str());
  return false;
}

}  // namespace engine
