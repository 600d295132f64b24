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

// The screen's pixels per point, as the platform says it: from 1.5 on, a picture is taken from
// the content's 2x/ folder (drawn at twice the size) where it is there. Sizes in points (a
// sprite's content size, the layout, hit boxes) stay the same.
void setPixelsPerPoint(float ratio);
int pictureDensity();  // 2 where double-size pictures are taken, else 1
// The folder of the double-size pictures, under the content root.
constexpr const char* kDoubleSizeFolder = "2x/";

}  // namespace engine
