/*
 * Fills a plain folder with the package's assets, so that code which needs real files can open
 * them by path. The paths come from the list kept under kAssetList or, when that cannot be read,
 * from the source's own listing. One bad asset does not stop the rest: its fault joins the others
 * in one text and the result turns false.
 */
#include "engine/android/AssetCopy.h"

#include <sys/stat.h>

#include <cerrno>

#include <fstream>
#include <sstream>

namespace engine::android {

namespace {

// Refuses an absolute path and any empty, "." or ".." part, so "a/../b" is turned down although it
// would end up inside.
bool staysInside(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

// The folders of `path` under `folder`, made one by one.
bool makeFoldersFor(const std::string& folder, const std::string& path) {
  // For "a/b/c.txt" this makes a, then a/b; what follows the last slash is the file's own name.
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string made = folder + "/" + path.substr(0, slash);
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

void addFault(std::string& fault, const std::string& text) {
  if (!fault.empty()) fault += "; ";
  fault += text;
}

}  // namespace

bool copyAssets(AssetSource& source, const std::string& folder, std::string& fault) {
  std::vector<std::string> paths;
  std::string list;
  if (source.read(kAssetList, list)) {
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) paths.push_back(line);
    }
  } else {
    paths = source.list("");
  }
  // EEXIST is no failure, so a second copy into the same folder works. The parent must exist
  // already.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    addFault(fault, "cannot make the content folder " + folder);
    return false;
  }
  bool ok = true;
  for (const std::string& path : paths) {
    if (path == kAssetList) continue;
    if (!staysInside(path)) {
      addFault(fault, "asset \"" + path + "\" would leave the content folder: not copied");
      ok = false;
      continue;
    }
    std::string bytes;
    if (!source.read(path, bytes)) {
      addFault(fault, "asset " + path + " is listed but not in the package");
      ok = false;
      continue;
    }
    if (!makeFoldersFor(folder, path)) {
      addFault(fault, "cannot make the folder for " + folder + "/" + path);
      ok = false;
      continue;
    }
    std::ofstream out(folder + "/" + path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      addFault(fault, "cannot write " + folder + "/" + path);
      ok = false;
    }
  }
  return ok;
}

}  // namespace engine::android
