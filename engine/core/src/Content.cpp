/*
 * Resolves bare file names under one content root and remembers which of them are regular files.
 * The state is shared by the whole process, and an answer holds until the root changes, so a file
 * added or deleted after it was first asked about goes unnoticed.
 */
#include "engine/Content.h"

#include <sys/stat.h>

#include <unordered_map>

namespace engine {

namespace {

struct ContentState {
  std::string root = "content";
  std::unordered_map<std::string, bool> regular;  // file name -> a regular file under root
};

ContentState& state() {
  static ContentState content;
  return content;
}

}  // namespace

void setContentRoot(const std::string& directory) {
  ContentState& content = state();
  if (content.root == directory) return;
  content.root = directory;
  // The remembered answers belong to the old root.
  content.regular.clear();
}

const std::string& contentRoot() {
  return state().root;
}

std::string contentPath(const std::string& file) {
  const std::string& directory = state().root;
  // With an empty root the name is used as it stands, without a leading slash that would make it
  // absolute.
  if (directory.empty()) return file;
  if (directory.back() == '/') return directory + file;
  return directory + "/" + file;
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isContentFile(const std::string& file) {
  ContentState& content = state();
  auto found = content.regular.find(file);
  if (found != content.regular.end()) return found->second;
  const bool regular = !file.empty() && isRegularFile(contentPath(file));
  content.regular.emplace(file, regular);
  return regular;
}

namespace {
int density = 1;
}

void setPixelsPerPoint(float ratio) {
  // A ratio of 1.5 gives 2, while 1.4 gives 1.
  density = ratio >= 1.5f ? 2 : 1;
}

int pictureDensity() {
  return density;
}

}  // namespace engine
