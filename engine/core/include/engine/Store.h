#pragma once

#include <map>
#include <set>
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

// Says once per key (the set remembers which) that the key holds the other kind than it is read
// as: a truth value read as a number, or a number read as a truth value.
void warnOtherKind(const std::string& key, const StoreValue& held, std::set<std::string>& warned);

// The value under key if it holds a T, else the default: the one rule every store reads by. A
// value of the other kind reads as absent, with one warning for the key.
template <typename T>
T storedOr(const StoreValues& values, const std::string& key, T defaultValue,
           std::set<std::string>& warned) {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  const T* held = std::get_if<T>(&found->second);
  if (held == nullptr) warnOtherKind(key, found->second, warned);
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
