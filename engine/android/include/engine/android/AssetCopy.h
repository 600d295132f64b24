#pragma once

#include <string>
#include <vector>

namespace engine::android {

// The package's assets as the first-start copy sees them. A device's asset manager lists only
// the files at a folder's top, never its folders, so the copy goes by the list of every asset
// written into the package at build time (kAssetList: one path a line, "2x/Key_1.png").
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The files directly in `folder` ("" for the top), as a device lists them.
  virtual std::vector<std::string> list(const std::string& folder) = 0;
  // The whole asset at `path`; false when there is none.
  virtual bool read(const std::string& path, std::string& bytes) = 0;
};

constexpr const char* kAssetList = "asset-list.txt";

// Copies every asset the list names into `folder` (made if need be) and the folders it needs;
// without a list (an older package), the files a device lists at the top. A path that would leave
// `folder` (absolute, or with a "..") is refused. False, with what went wrong in `fault`, when any
// asset is missing or cannot be written; the others are copied all the same.
bool copyAssets(AssetSource& source, const std::string& folder, std::string& fault);

}  // namespace engine::android
