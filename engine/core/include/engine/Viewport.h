#pragma once

#include "engine/Types.h"

namespace engine {

// Where the scene's points land in the output's pixels. The scene keeps the window size it
// was laid out for; a differently shaped output shows it scaled uniformly and centred, with
// bars (letterbox). On a high-DPI screen pixelsPerPoint is above 1.
struct Viewport {
  Size points{1136.0f, 640.0f};  // the scene's window size in points
  float pixelsPerPoint = 1.0f;
  Vec2 offset;  // pixels from the output's top-left corner to the scene's

  static Viewport fit(Size scenePoints, Size outputPixels);
  // World point (origin bottom left, points) to output pixel (origin top left).
  Vec2 worldToPixel(Vec2 world) const {
    return {offset.x + world.x * pixelsPerPoint,
            offset.y + (points.height - world.y) * pixelsPerPoint};
  }
  // Output pixel to view point (origin top left, points): where a touch lands in the scene.
  Vec2 pixelToView(Vec2 pixel) const {
    return {(pixel.x - offset.x) / pixelsPerPoint, (pixel.y - offset.y) / pixelsPerPoint};
  }
};

}  // namespace engine
