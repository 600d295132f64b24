#include "engine/headless/TracingStore.h"

#include <sys/stat.h>

#include <cerrno>

namespace engine::headless {

bool TracingStore::getBoolForKey(const std::string& key, bool defaultValue) {
  const bool result =
      file_ ? file_->getBoolForKey(key, defaultValue) : memory_.getBoolForKey(key, defaultValue);
  events_.getBool(key, defaultValue, result);
  return result;
}

void TracingStore::setBoolForKey(const std::string& key, bool value) {
  events_.setBool(key, value);
  if (file_) {
    file_->setBoolForKey(key, value);
  } else {
    memory_.setBoolForKey(key, value);
  }
}

void TracingStore::flush() {
  events_.flush();
  if (file_) file_->flush();
}

void TracingStore::useFile(const std::string& path) {
  file_ = std::make_unique<FileStore>(path);
  memory_.clear();
}

void TracingStore::createFileIfMissing() {
  struct stat info {};
  if (file_ && ::stat(file_->path().c_str(), &info) != 0 && errno == ENOENT) file_->flush();
}

void TracingStore::preset(const std::string& key, bool value) {
  if (file_) {
    file_->setBoolForKey(key, value);
  } else {
    memory_.setBoolForKey(key, value);
  }
}

std::map<std::string, bool> TracingStore::values() const {
  return file_ ? file_->values() : memory_.values();
}

}  // namespace engine::headless
