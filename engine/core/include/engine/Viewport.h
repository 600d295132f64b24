#pragma once

#include "engine/Types.h"

namespace engine {

// Where the scene's points land in the output's pixels. The scene keeps the window size it
// was laid out for; a differently shaped output shows it scaled uniformly and centred, with
// bars (letterbox). On a high-DPI screen pixelsPerPoint is above 1.
// The edges of an output that the system covers or cuts (a camera cutout, the system's bars),
// in output pixels: the scene is fitted inside them, its background drawn out to the edges.
struct Insets {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  friend bool operator==(const Insets&, const Insets&) = default;
  // What of an output of `pixels` lies inside (at least a pixel each way).
  Size inside(Size pixels) const;
};

struct Viewport {
  Size points{1136.0f, 640.0f};  // the scene's window size in points
  float pixelsPerPoint = 1.0f;
  Vec2 offset;  // pixels from the output's top-left corner to the scene's

  // The scene fitted into the output, inside `safe`.
  static Viewport fit(Size scenePoints, Size outputPixels, Insets safe = {});
  // The whole output in world points (origin bottom left): the scene's rect, out to the
  // output's edges beyond the insets and the letterbox's bars.
  Rect outputInWorld(Size outputPixels) const;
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
