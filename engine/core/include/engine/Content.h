#pragma once

#include <string>

namespace engine {

// The folder that bare content file names (pictures and sounds) are resolved in.
void setContentRoot(const std::string& directory);
const std::string& contentRoot();
std::string contentPath(const std::string& file);

}  // namespace engine
