#pragma once

#include <memory>
#include <string>

#include "engine/FileStore.h"
#include "engine/MemoryStore.h"
#include "engine/Store.h"
#include "engine/trace/CallEvents.h"
#include "engine/trace/Trace.h"

namespace engine::headless {

using trace::JsonValue;
using trace::Trace;

// The persistent store of the headless backend: every call of the game becomes a "store"
// event; the values live in memory (a fresh process with nothing stored) or in a FileStore.
class TracingStore : public KeyValueStore {
 public:
  explicit TracingStore(Trace& trace) : events_(&trace) {}

  bool getBoolForKey(const std::string& key, bool defaultValue) override;
  void setBoolForKey(const std::string& key, bool value) override;
  float getFloatForKey(const std::string& key, float defaultValue) override;
  void setFloatForKey(const std::string& key, float value) override;
  void flush() override;

  // Keeps the values in this file from now on, starting from what the file holds.
  void useFile(const std::string& path);
  bool usesFile() const { return file_ != nullptr; }
  // Writes the file now when there is none yet, so that it exists from the start of a run.
  void createFileIfMissing();
  // What a previous run left in the store; not a call of the game, so not recorded.
  void preset(const std::string& key, StoreValue value);
  StoreValues values() const;

 private:
  KeyValueStore& backing();  // the file's store, or the memory's
  trace::StoreCallEvents events_;
  MemoryStore memory_;
  std::unique_ptr<FileStore> file_;
};

}  // namespace engine::headless
