// A 32-bit C library lists and looks up files of a large file system only with its 64-bit
// calls (readdir and lstat otherwise fail with EOVERFLOW where inode numbers are large).
#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif

#include "engine/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {

namespace {

// Seconds a temporary file must have stood still before a start takes it for one a killed run
// left: far longer than the instant between a flush's making of it and its lock.
constexpr std::time_t kLeftTemporaryAge = 2;

// A store file holds a handful of booleans; anything far bigger is not one of ours, and reading
// it whole would only cost memory.
constexpr std::size_t kMaxFileBytes = 1 << 20;

bool needsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '#';
}

std::string escapeKey(const std::string& key) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (needsEscape(c)) {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool unescapeKey(std::string_view text, std::string& key) {
  key.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      key.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    key.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::string errnoText(int error) {
  return std::strerror(error);
}

// Writes all of data, riding over short writes and signals.
bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string formatStoreFile(const StoreValues& values) {
  std::string text = FileStore::kHeader;
  text.push_back('\n');
  for (const auto& [key, value] : values) {
    text += escapeKey(key);
    text.push_back('=');
    text += storeValueText(value);
    text.push_back('\n');
  }
  text += FileStore::kFooter;
  text.push_back('\n');
  return text;
}

bool parseStoreFile(const std::string& text, StoreValues& values, std::string& error,
                    std::string& leftOut) {
  values.clear();
  leftOut.clear();
  const auto fail = [&](std::string what) {
    values.clear();
    error = std::move(what);
    return false;
  };
  if (text.empty()) return fail("the file is empty");
  if (text.find('\0') != std::string::npos) return fail("the file holds binary data");
  if (text.back() != '\n') return fail("the file is truncated (its last line has no end)");

  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // mended on another OS
    lines.push_back(line);
    rest.remove_prefix(end + 1);
  }

  if (lines.front() != FileStore::kHeader) {
    constexpr std::string_view family = "# pocket-melody-parade store ";
    if (lines.front().substr(0, family.size()) == family) {
      return fail("unsupported store version \"" + std::string(lines.front()) + "\"");
    }
    return fail(std::string("not a store file (the first line is not \"") + FileStore::kHeader +
                "\")");
  }

  bool ended = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (ended) {
      if (!line.empty()) return fail(where + "text after the \"# end\" line");
      continue;
    }
    if (line.empty()) continue;
    if (line == FileStore::kFooter) {
      ended = true;
      continue;
    }
    if (line.front() == '#') continue;  // a note left by whoever mended the file
    const std::size_t equals = line.rfind('=');
    if (equals == std::string_view::npos) return fail(where + "not a key=value line");
    const std::string_view valueText = line.substr(equals + 1);
    std::string key;
    if (!unescapeKey(line.substr(0, equals), key)) return fail(where + "bad %XX escape in the key");
    if (key.empty()) return fail(where + "empty key");
    StoreValue value;
    if (!parseStoreValue(std::string(valueText), value)) {
      // One value that cannot be read (a number out of a float's range, a word) costs that key,
      // not every other choice the file holds.
      if (!leftOut.empty()) leftOut += "; ";
      leftOut += where + "the value of \"" + key + "\" is neither true, false nor a number";
      continue;
    }
    if (!values.emplace(std::move(key), value).second) return fail(where + "the key is repeated");
  }
  if (!ended) return fail("the file is truncated (no \"# end\" line)");
  return true;
}

namespace {

// The file a path names, following symbolic links (people keep settings in a dotfiles folder
// and link to them): writing beside the link's target keeps the link and updates the target.
// A link whose target is missing names that target. Links that lead round in a loop (or
// further than 40 hops) name no file: empty, with *loop set.
std::string fileBehind(const std::string& path, bool* loop) {
  *loop = false;
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    if (next.empty()) return path;
    if (next.front() != '/') next = directoryOf(current) + "/" + next;
    current = next;
  }
  *loop = true;
  return "";
}

}  // namespace

FileStore::FileStore(std::string path) : path_(std::move(path)) {
  bool loop = false;
  file_ = fileBehind(path_, &loop);
  if (loop) {
    // Nothing to read, and nowhere to write: replacing the link with a file would break what
    // the person who made the links meant. The settings live for this run only.
    refused_ = true;
    engine::warning(
        "store file %s: its symbolic links lead round in a loop; settings are not "
        "kept (mend the link)",
        path_.c_str());
    return;
  }
  removeLeftTemporaries();
  load();
}

// A temporary file left by a run that was killed during a flush is of no use to anyone: the
// plain files named like one are removed (an older build's "<file>.tmp" too). A link or a folder
// of that name is someone else's and is left alone, and so is a temporary that another toy
// sharing the store is writing this moment: its writer holds a lock on it from just after it is
// made until it is renamed over the file (see flush()), and one younger than
// kLeftTemporaryAge may be in the instant between its making and its lock. The lock is taken
// here before the unlink and held through it, on the very file the name stood for.
void FileStore::removeLeftTemporaries() {
  const std::string folder = directoryOf(file_);
  const std::size_t slash = file_.rfind('/');
  const std::string older = file_.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
  const std::string prefix = older + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entryName = entry->d_name;
    if (entryName == older || (entryName.size() == prefix.size() + kTemporarySuffix &&
                               entryName.compare(0, prefix.size(), prefix) == 0)) {
      left.push_back(folder + "/" + entryName);
    }
  }
  ::closedir(dir);
  for (const std::string& path : left) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // gone already, or a link
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::time(nullptr) - opened.st_mtime >= kLeftTemporaryAge &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);  // and with it the lock
  }
}

void FileStore::unreadable(const std::string& fault) {
  // What the file held is not lost: the next flush moves it aside before writing a new one,
  // unless an earlier damaged file is kept there already.
  keepAside_ = true;
  struct stat info {};
  if (::lstat((file_ + ".bad").c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      engine::warning(
          "store file %s: %s; starting with an empty store (%s still holds the first damaged "
          "file; this one is replaced)",
          path_.c_str(), fault.c_str(), (file_ + ".bad").c_str());
    } else {
      // A folder or a link someone made there is theirs: nothing is moved onto it.
      engine::warning(
          "store file %s: %s; starting with an empty store (%s is not a file the store kept, "
          "so this one is not kept aside: it is replaced)",
          path_.c_str(), fault.c_str(), (file_ + ".bad").c_str());
    }
    return;
  }
  engine::warning("store file %s: %s; starting with an empty store (the old file is kept as %s)",
                  path_.c_str(), fault.c_str(), (file_ + ".bad").c_str());
}

void FileStore::load() {
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      engine::warning("store file %s: cannot be read (%s); starting with an empty store",
                      path_.c_str(), errnoText(errno).c_str());
    }
    return;
  }
  std::string text;
  char buffer[4096];
  bool tooLarge = false;
  int readError = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      readError = errno;
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
  }
  ::close(fd);
  if (readError != 0) {
    engine::warning("store file %s: cannot be read (%s); starting with an empty store",
                    path_.c_str(), errnoText(readError).c_str());
    return;
  }
  if (tooLarge) {
    unreadable("too large to be a store file");
    return;
  }
  std::string error;
  std::string leftOut;
  if (!parseStoreFile(text, values_, error, leftOut)) {
    values_.clear();
    unreadable(error);
    return;
  }
  if (!leftOut.empty()) {
    engine::warning("store file %s: %s; that value is left out and the others are read",
                    path_.c_str(), leftOut.c_str());
  }
}

bool FileStore::getBoolForKey(const std::string& key, bool defaultValue) {
  return storedOr(values_, key, defaultValue, otherKind_);
}

void FileStore::setBoolForKey(const std::string& key, bool value) {
  values_[key] = value;
}

float FileStore::getFloatForKey(const std::string& key, float defaultValue) {
  return storedOr(values_, key, defaultValue, otherKind_);
}

void FileStore::setFloatForKey(const std::string& key, float value) {
  if (storableNumber(key, value)) values_[key] = value;
}

void FileStore::flush() {
  if (refused_) {
    lastFlushOk_ = false;
    return;
  }
  const std::string text = formatStoreFile(values_);
  // A failing disk is said once, not at every tap; every flush tries again, and the first that
  // succeeds says nothing more.
  const auto failed = [&](const char* step, int error) {
    if (lastFlushOk_) {
      engine::warning("store file %s: %s failed (%s); the file on disk is unchanged", path_.c_str(),
                      step, errnoText(error).c_str());
    }
    lastFlushOk_ = false;
  };

  // A name of its own, made afresh by this flush (never opened through a link, never a folder
  // or a file someone left there), in the file's own folder so that the rename stays on one
  // file system. It is locked until it has been renamed: another toy starting on this store
  // leaves a locked temporary alone. One that such a toy removed between its making and the
  // lock (it has no name left) is made anew.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = file_ + ".tmp.XXXXXX";
    fd = ::mkstemp(temporary.data());
    if (fd < 0) return failed("creating the temporary file", errno);
    struct stat info {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return failed("locking the temporary file", error);
    }
    if (info.st_nlink == 0) {
      ::close(fd);
      fd = -1;
      if (attempt == 8) return failed("creating the temporary file", ENOENT);
    }
  }
  ::fchmod(fd, 0644);  // what a file made by a plain open would have been given
  // Closing the descriptor lets the lock go: after the rename, or when the flush gives up.
  const auto abandon = [&](const char* step, int error) {
    ::unlink(temporary.c_str());
    ::close(fd);
    failed(step, error);
  };
  if (!writeAll(fd, text)) return abandon("writing", errno);
  if (::fsync(fd) != 0) return abandon("syncing", errno);
  if (keepAside_) {
    // One copy, the first: a file kept aside is not replaced by a later damaged one (whoever
    // mends it wants the file the trouble started with).
    const std::string aside = file_ + ".bad";
    struct stat info {};
    if (::lstat(aside.c_str(), &info) != 0 && ::rename(file_.c_str(), aside.c_str()) != 0 &&
        errno != ENOENT) {
      return abandon("keeping the unreadable file aside", errno);
    }
    keepAside_ = false;
  }
  if (::rename(temporary.c_str(), file_.c_str()) != 0) return abandon("replacing the file", errno);
  if (::close(fd) != 0) {
    // The data was synced before the rename: a close that reports a fault now loses nothing.
    engine::warning("store file %s: closing the new file failed (%s)", path_.c_str(),
                    errnoText(errno).c_str());
  }
  // The rename is only durable once the directory entry is on disk too.
  const int dir = ::open(directoryOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    const int error = errno;
    if (dir >= 0) ::close(dir);
    if (lastFlushOk_) {
      engine::warning(
          "store file %s: syncing its folder failed (%s); the new file may not survive "
          "a power loss",
          path_.c_str(), errnoText(error).c_str());
    }
    lastFlushOk_ = false;
    return;
  }
  ::close(dir);
  lastFlushOk_ = true;
}

}  // namespace engine
