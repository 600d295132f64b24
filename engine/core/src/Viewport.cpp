/*
 * Scales a scene equally on both axes to fit the output and centres it: 100 by 100 points in 300
 * by 200 pixels gives scale 2 and offset 50, 0.
 */
#include "engine/Viewport.h"

#include <algorithm>

namespace engine {

Viewport Viewport::fit(Size scenePoints, Size outputPixels) {
  Viewport viewport;
  viewport.points = scenePoints;
  // Keeps the divisions below from dividing by zero.
  if (scenePoints.width <= 0.0f || scenePoints.height <= 0.0f) return viewport;
  viewport.pixelsPerPoint =
      std::min(outputPixels.width / scenePoints.width, outputPixels.height / scenePoints.height);
  viewport.offset = {(outputPixels.width - scenePoints.width * viewport.pixelsPerPoint) / 2.0f,
                     (outputPixels.height - scenePoints.height * viewport.pixelsPerPoint) / 2.0f};
  return viewport;
}

}  // namespace engine
