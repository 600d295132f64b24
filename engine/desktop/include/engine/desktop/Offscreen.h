#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/Types.h"

namespace engine::desktop {

// Draws the scene exactly as the desktop window would, with SDL's software renderer onto a
// surface of windowPoints (one pixel a point), and writes it as a PNG. Needs no display.
// False with *error set (when error is not null) if the scene is null, the size is not
// positive or the file cannot be written.
bool renderSceneToPng(engine::Scene* scene, engine::Size windowPoints, const std::string& path,
                      std::string* error);

// The same drawing into memory: pixels row by row from the top-left, 0xAARRGGBB.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};
bool renderSceneToFrame(engine::Scene* scene, engine::Size windowPoints, Frame& frame,
                        std::string* error);

}  // namespace engine::desktop
