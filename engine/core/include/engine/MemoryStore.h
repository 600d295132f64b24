#pragma once

#include <map>
#include <string>

#include "engine/Store.h"

namespace engine {

// A key-value store that lives only as long as the process: the default store, and the one the
// headless platform starts with. flush() has nowhere to write to.
class MemoryStore : public KeyValueStore {
 public:
  bool getBoolForKey(const std::string& key, bool defaultValue) override;
  void setBoolForKey(const std::string& key, bool value) override;
  void flush() override {}
  const std::map<std::string, bool>& values() const { return values_; }
  void clear() { values_.clear(); }

 private:
  std::map<std::string, bool> values_;
};

}  // namespace engine
