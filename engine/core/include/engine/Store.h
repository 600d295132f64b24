#pragma once

#include <string>

namespace engine {

// The persistent key-value store of booleans.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual bool getBoolForKey(const std::string& key, bool defaultValue) = 0;
  virtual void setBoolForKey(const std::string& key, bool value) = 0;
  virtual void flush() = 0;

  // The installed store (not owned); an empty in-memory one when none is installed.
  static KeyValueStore* getInstance();
  static void setInstance(KeyValueStore* store);
};

}  // namespace engine
