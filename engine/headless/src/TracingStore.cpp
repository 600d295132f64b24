/*
 * Reports key-value accesses as events while backing() does the storing: in the file store once
 * useFile() has set one, in memory before that. Gets read first because their event carries the
 * result; sets report first, then write. preset() and values() go to the store without an event.
 */
#include "engine/headless/TracingStore.h"

#include <sys/stat.h>

#include <cerrno>

namespace engine::headless {

KeyValueStore& TracingStore::backing() {
  if (file_) return *file_;
  return memory_;
}

bool TracingStore::getBoolForKey(const std::string& key, bool defaultValue) {
  const bool result = backing().getBoolForKey(key, defaultValue);
  events_.getBool(key, defaultValue, result);
  return result;
}

void TracingStore::setBoolForKey(const std::string& key, bool value) {
  events_.setBool(key, value);
  backing().setBoolForKey(key, value);
}

float TracingStore::getFloatForKey(const std::string& key, float defaultValue) {
  const float result = backing().getFloatForKey(key, defaultValue);
  events_.getFloat(key, defaultValue, result);
  return result;
}

void TracingStore::setFloatForKey(const std::string& key, float value) {
  events_.setFloat(key, value);
  backing().setFloatForKey(key, value);
}

void TracingStore::flush() {
  events_.flush();
  if (file_) file_->flush();
}

void TracingStore::useFile(const std::string& path) {
  file_ = std::make_unique<FileStore>(path);
  // Values already in memory are dropped, not copied to the file, so a preset() must come after
  // this call to last.
  memory_.clear();
}

void TracingStore::createFileIfMissing() {
  struct stat info {};
  // Only ENOENT leads to a write; another stat failure, such as EACCES, leaves the path alone.
  if (file_ && ::stat(file_->path().c_str(), &info) != 0 && errno == ENOENT) file_->flush();
}

void TracingStore::preset(const std::string& key, StoreValue value) {
  if (const bool* truth = std::get_if<bool>(&value)) {
    backing().setBoolForKey(key, *truth);
  } else {
    backing().setFloatForKey(key, std::get<float>(value));
  }
}

StoreValues TracingStore::values() const {
  return file_ ? file_->values() : memory_.values();
}

}  // namespace engine::headless
