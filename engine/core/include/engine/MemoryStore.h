#pragma once

#include <set>
#include <string>

#include "engine/Store.h"

namespace engine {

// A key-value store that lives only as long as the process: the default store, and the one the
// headless platform starts with. flush() has nowhere to write to.
class MemoryStore : public KeyValueStore {
 public:
  bool getBoolForKey(const std::string& key, bool defaultValue) override {
    return storedOr(values_, key, defaultValue, otherKind_);
  }
  void setBoolForKey(const std::string& key, bool value) override { values_[key] = value; }
  float getFloatForKey(const std::string& key, float defaultValue) override {
    return storedOr(values_, key, defaultValue, otherKind_);
  }
  void setFloatForKey(const std::string& key, float value) override {
    if (storableNumber(key, value)) values_[key] = value;
  }
  void flush() override {}
  const StoreValues& values() const { return values_; }
  void clear() { values_.clear(); }

 private:
  StoreValues values_;
  std::set<std::string> otherKind_;  // keys read as the other kind, said once
};

}  // namespace engine
