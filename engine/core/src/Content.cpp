#include "engine/Content.h"

namespace engine {

namespace {

std::string& root() {
  static std::string directory = "content";
  return directory;
}

}  // namespace

void setContentRoot(const std::string& directory) {
  root() = directory;
}

const std::string& contentRoot() {
  return root();
}

std::string contentPath(const std::string& file) {
  const std::string& directory = root();
  if (directory.empty()) return file;
  if (directory.back() == '/') return directory + file;
  return directory + "/" + file;
}

}  // namespace engine
