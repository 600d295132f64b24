#pragma once

#include <map>
#include <string>
#include <variant>

namespace engine {

// A stored value: a truth value (the music, playing along, the parent gate) or a number (the
// parents' sound level).
using StoreValue = std::variant<bool, float>;
using StoreValues = std::map<std::string, StoreValue>;

// The persistent key-value store. A key read as the other kind than it holds reads as absent
// (the default).
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual bool getBoolForKey(const std::string& key, bool defaultValue) = 0;
  virtual void setBoolForKey(const std::string& key, bool value) = 0;
  virtual float getFloatForKey(const std::string& key, float defaultValue) = 0;
  virtual void setFloatForKey(const std::string& key, float value) = 0;
  virtual void flush() = 0;

  // The installed store (not owned); an empty in-memory one when none is installed.
  static KeyValueStore* getInstance();
  static void setInstance(KeyValueStore* store);
};

// The value under key if it holds a T, else the default: the one rule every store reads by.
template <typename T>
T storedOr(const StoreValues& values, const std::string& key, T defaultValue) {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  const T* held = std::get_if<T>(&found->second);
  return held != nullptr ? *held : defaultValue;
}

// A value as text: "true", "false" or the shortest decimal that reads back to the same number
// (so it is also its JSON). parseStoreValue reads that text back; false for anything else.
std::string storeValueText(const StoreValue& value);
bool parseStoreValue(const std::string& text, StoreValue& value);

// Whether a number may be stored: a store keeps only what it can read back, so a value that is
// not finite is refused with a warning naming the key.
bool storableNumber(const std::string& key, float value);

}  // namespace engine
