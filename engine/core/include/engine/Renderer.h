#pragma once

#include "engine/Types.h"
#include "engine/Viewport.h"

namespace engine {

class Scene;

// Draws a frame of the running scene; the headless platform's draws nothing.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void drawScene(Scene* scene) = 0;
  // Where the scene lands in the output, and the output's size in pixels: the engine's fit,
  // handed over whenever the output changes (a renderer without an output ignores it).
  virtual void setViewport(const Viewport& /*viewport*/, Size /*outputPixels*/) {}
  // What the output shows is lost or stale: a renderer that redraws only what changed draws
  // the next frame whole.
  virtual void invalidate() {}
};

}  // namespace engine
