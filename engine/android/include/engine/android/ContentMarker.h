#pragma once

#include <string>

namespace engine::android {

// The marker left beside the content copied out of the app's package: it names the build of the
// app (its version code and update time) whose content is there, so that an update of the app
// copies its new content out again. Without a version (the VM did not say) the content is never
// taken as current: it is copied again, which is slow but never stale.
bool contentIsCurrent(const std::string& markerPath, const std::string& version);
// Writes the marker once every file is out; false when it cannot be written.
bool markContent(const std::string& markerPath, const std::string& version);

}  // namespace engine::android
