#pragma once

#include <string>

namespace engine {

// The folder that bare content file names (pictures and sounds) are resolved in.
void setContentRoot(const std::string& directory);
const std::string& contentRoot();
std::string contentPath(const std::string& file);

// Whether `file` is content: a regular file under the root. Anything else (missing, a folder,
// a FIFO or a device, which would block whoever opens it) is a missing file. Each name is
// looked up once per root, so a sound played a thousand times costs one look-up.
bool isContentFile(const std::string& file);
// The same for a full path, looked up afresh: for readers handed a path.
bool isRegularFile(const std::string& path);

}  // namespace engine
