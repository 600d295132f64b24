/*
 * Keeps a small file that records a content version: markContent replaces it with one line, and
 * contentIsCurrent compares the whole file with that same line.
 */
#include "engine/android/ContentMarker.h"

#include <fstream>
#include <sstream>

namespace engine::android {

namespace {
constexpr const char* kPrefix = "pocket-melody-parade content of ";
}

bool contentIsCurrent(const std::string& markerPath, const std::string& version) {
  if (version.empty()) return false;
  std::ifstream in(markerPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  // The whole text must match, so a cut-off or longer file counts as not current.
  return text.str() == std::string(kPrefix) + version + "\n";
}

bool markContent(const std::string& markerPath, const std::string& version) {
  if (version.empty()) return false;
  std::ofstream out(markerPath, std::ios::binary | std::ios::trunc);
  out << kPrefix << version << "\n";
  return static_cast<bool>(out);
}

}  // namespace engine::android
