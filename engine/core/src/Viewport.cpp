/*
 * Scales a scene uniformly to fit the output inside its insets, centres it there, and maps the
 * full output back to world coordinates.
 */
#include "engine/Viewport.h"

#include <algorithm>

namespace engine {

Size Insets::inside(Size pixels) const {
  // The one-pixel floor keeps the scale in fit positive when insets exceed the output.
  return {std::max(pixels.width - left - right, 1.0f),
          std::max(pixels.height - top - bottom, 1.0f)};
}

Viewport Viewport::fit(Size scenePoints, Size outputPixels, Insets safe) {
  Viewport viewport;
  viewport.points = scenePoints;
  if (scenePoints.width <= 0.0f || scenePoints.height <= 0.0f) return viewport;
  const Size inside = safe.inside(outputPixels);
  // The smaller ratio fits both axes: 100x200 points in 300x400 pixels without insets gives min(3,
  // 2) = 2, with 50 pixels spare left and right.
  viewport.pixelsPerPoint =
      std::min(inside.width / scenePoints.width, inside.height / scenePoints.height);
  viewport.offset = {
      safe.left + (inside.width - scenePoints.width * viewport.pixelsPerPoint) / 2.0f,
      safe.top + (inside.height - scenePoints.height * viewport.pixelsPerPoint) / 2.0f};
  return viewport;
}

Rect Viewport::outputInWorld(Size outputPixels) const {
  const Vec2 topLeft = pixelToView({0.0f, 0.0f});
  const Vec2 bottomRight = pixelToView({outputPixels.width, outputPixels.height});
  // Flipping y swaps the edges, so the output's bottom becomes minY.
  return {topLeft.x, points.height - bottomRight.y, bottomRight.x, points.height - topLeft.y};
}

}  // namespace engine
