/*
 * Picks the default store path from the environment, and creates the folders above a given file;
 * the first function only builds a path and touches no disk.
 */
#include "engine/desktop/StorePath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine::desktop {

std::string defaultStorePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data != nullptr && data[0] == '/') {
    base = data;  // the XDG rules ignore a relative XDG_DATA_HOME
  } else {
    const char* home = std::getenv("HOME");
    base =
        std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".local" / "share";
  }
  return (base / "pocket-melody-parade" / "store").string();
}

bool ensureParentFolder(const std::string& file, std::string* error) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // A bare name such as "store" has no parent part, so there is nothing to create.
  if (parent.empty()) return true;
  std::error_code code;
  // With an error code passed, folders that already exist count as success and filesystem failures
  // are reported without throwing.
  std::filesystem::create_directories(parent, code);
  if (code) {
    if (error != nullptr) *error = "cannot make \"" + parent.string() + "\": " + code.message();
    return false;
  }
  return true;
}

}  // namespace engine::desktop
