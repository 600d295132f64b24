#pragma once

#include <string>

#include "engine/gles2/Gles2Renderer.h"

namespace engine::gles2 {

// Decodes a PNG or JPEG file into RGBA with stb_image (Debian's libstb-dev), for platforms
// without a picture decoder of their own (a device; a browser build). False, with one warning
// per file, when the file is missing, not a regular file or not a picture it reads.
bool decodePicture(const std::string& path, Rgba& picture);

}  // namespace engine::gles2
