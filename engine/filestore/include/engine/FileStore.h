#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/Store.h"

namespace engine {

// The persistent store kept in a small text file that a person can read and mend:
//
//     # pocket-melody-parade store 1
//     SoundOn=true
//     Volume=0.7
//     # end
//
// A value is true, false or a decimal number.
//
// The file is read once, at construction; flush() writes every value anew. A write goes to a
// temporary file made afresh beside it ("<path>.tmp.XXXXXX", created exclusively, so a link or
// a folder of that name is never written through), is synced, and is renamed over the file, so
// a crash leaves either the old file or the new one, never half of one. A file that cannot be
// understood (foreign, binary, truncated, damaged, larger than 1 MiB) reads as empty with one
// warning naming it and the fault; the next flush moves it aside as "<path>.bad" (one copy: the
// first damaged file stays there, a later one is replaced) and writes a good file. A value that
// cannot be read (a number beyond a float's range) costs only its key, with a warning. A missing
// file is an empty store and no fault. A failed write is a warning, said once until a flush
// succeeds again: the old file stays as it was and the values stay in memory for the next
// flush, which tries again. A path that is a symbolic link is followed: the file it names is the
// one read and replaced, and the link stays; links that lead round in a loop are refused with
// one warning (the values live for the run only). Temporary files left by a killed run are
// removed when the store opens. A number that is not finite is refused at the call, with a
// warning: the file holds only what it can read back.
class FileStore : public KeyValueStore {
 public:
  explicit FileStore(std::string path);

  bool getBoolForKey(const std::string& key, bool defaultValue) override;
  void setBoolForKey(const std::string& key, bool value) override;
  float getFloatForKey(const std::string& key, float defaultValue) override;
  void setFloatForKey(const std::string& key, float value) override;
  void flush() override;

  const std::string& path() const { return path_; }
  const StoreValues& values() const { return values_; }
  // Whether the last flush reached the disk (true before the first).
  bool lastFlushSucceeded() const { return lastFlushOk_; }

  static constexpr const char* kHeader = "# pocket-melody-parade store 1";
  static constexpr const char* kFooter = "# end";

 private:
  void load();
  void unreadable(const std::string& fault);
  void removeLeftTemporaries();

  static constexpr std::size_t kTemporarySuffix = 6;  // mkstemp's XXXXXX

  std::string path_;  // as given, for messages
  std::string file_;  // the file behind it, links followed
  bool keepAside_ = false;
  bool refused_ = false;  // the path's links lead round in a loop: nothing is read or written
  StoreValues values_;
  std::set<std::string> otherKind_;  // keys read as the other kind, said once
  bool lastFlushOk_ = true;
};

// Store contents as the file holds them, and back. Keys are written with '%', '=' and control
// characters as %XX so that any key survives a round trip on one line.
std::string formatStoreFile(const StoreValues& values);
// Parses a whole file; on a fault returns false and says what is wrong in `error`. A line whose
// value cannot be read is skipped and said in `leftOut` (empty when none was): the file still
// reads.
bool parseStoreFile(const std::string& text, StoreValues& values, std::string& error,
                    std::string& leftOut);

}  // namespace engine
