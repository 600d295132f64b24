/*
 * Locates the content folder and lists the pictures and sounds in it. The listings share filesOf,
 * which looks at the folder's top level only and sorts by path, so the order does not depend on
 * the file system. The decode-ahead lists then narrow these by asking the application about each
 * bare file name; while there is no application, nothing is filtered out.
 */
#include "engine/desktop/ContentFolder.h"

#include <algorithm>
#include <filesystem>

#include "engine/Application.h"
#include "engine/Sprite.h"

#ifndef PMP_CONTENT_DIR
// Used only when the build defines no path; being relative, it is looked up from the working
// directory.
#define PMP_CONTENT_DIR "content"
#endif

namespace engine::desktop {

namespace {

// The regular files of `folder` whose extension is one of `extensions` and (for a limit above
// zero) smaller than `below` bytes, sorted.
std::vector<std::filesystem::path> filesOf(const std::string& folder,
                                           std::initializer_list<const char*> extensions,
                                           std::uintmax_t below = 0) {
  std::vector<std::filesystem::path> out;
  std::error_code code;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception, so the result is an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    const std::string extension = entry.path().extension().string();
    if (std::none_of(extensions.begin(), extensions.end(),
                     [&](const char* wanted) { return extension == wanted; }) ||
        !entry.is_regular_file(code)) {
      continue;
    }
    if (below > 0) {
      std::error_code sizeCode;
      const std::uintmax_t size = entry.file_size(sizeCode);
      // The limit is exclusive: with 150 * 1024, a file of 153599 bytes is kept and one of 153600
      // is not. A file whose size cannot be read is left out too.
      if (sizeCode || size >= below) continue;
    }
    out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string findContentFolder() {
  std::error_code code;
  // Linux's link to the running executable. Where it cannot be read, the loop is skipped and
  // PMP_CONTENT_DIR is the answer.
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", code).parent_path();
  for (; !code && !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "content", code)) return (dir / "content").string();
    if (dir == dir.root_path()) break;
  }
  return PMP_CONTENT_DIR;
}

bool checkContentFolder(const std::string& folder, std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) {
    error = "no content folder at \"" + folder + "\" (choose one with --content DIR)";
    return false;
  }
  if (contentPictures(folder).empty()) {
    error = "\"" + folder +
            "\" holds none of the game's pictures and sounds (choose the content folder with "
            "--content DIR)";
    return false;
  }
  return true;
}

std::vector<std::string> contentPictures(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& path : filesOf(folder, {".png", ".jpg", ".jpeg"})) out.push_back(path.string());
  return out;
}

std::vector<std::string> picturesToDecodeAhead(const std::string& folder, bool first) {
  std::vector<std::string> ahead;
  const Application* application = Application::getInstance();
  for (const std::string& path : contentPictures(folder)) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (application != nullptr && !application->decodesAhead(name)) continue;
    // Calls with first true and then false split the wanted pictures in two; without an
    // application both return the full list.
    if (application != nullptr && application->decodesAheadFirst(name) != first) continue;
    // PictureCache finds pictures by path, so this must be the path the Texture reports, which can
    // differ from the one listed.
    ahead.push_back(Texture::create(name)->getPath());
  }
  return ahead;
}

std::vector<std::string> soundsToDecodeAhead(const std::string& folder) {
  const Application* application = Application::getInstance();
  std::vector<std::string> ahead;
  for (std::string& name : contentShortSounds(folder)) {
    if (application == nullptr || application->decodesAhead(name)) ahead.push_back(std::move(name));
  }
  return ahead;
}

std::vector<std::string> contentShortSounds(const std::string& folder) {
  constexpr std::uintmax_t kShort = 150 * 1024;  // about ten seconds of compressed sound
  std::vector<std::string> out;
  for (const auto& path : filesOf(folder, {".mp3", ".mp4"}, kShort)) {
    out.push_back(path.filename().string());
  }
  return out;
}

}  // namespace engine::desktop
