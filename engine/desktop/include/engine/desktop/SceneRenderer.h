#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine::desktop {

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

// The four corners of a node's content rectangle on the output, through the core's
// node-to-world transform (the one the hit tests use): bottom-left, bottom-right, top-right,
// top-left of the picture.
std::array<Vec2, 4> nodeQuadInPixels(const Node& node, const Viewport& viewport);

// Draws the scene graph with an SDL renderer: every visible sprite in drawing order, with its
// opacity multiplied through the parent chain. Pictures are uploaded once per renderer and kept
// in the texture's backend slot; their decoded pixels stay in the process-wide picture cache.
// The SDL renderer is not owned and must outlive this object.
class SceneRenderer : public engine::Renderer {
 public:
  SceneRenderer(SDL_Renderer* renderer, Viewport viewport);
  ~SceneRenderer() override;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void setViewport(const Viewport& viewport) { viewport_ = viewport; }
  const Viewport& viewport() const { return viewport_; }
  void drawScene(engine::Scene* scene) override;  // clears, draws; the caller presents
  std::uint64_t spritesDrawn() const { return spritesDrawn_; }  // in the last drawScene

 private:
  void drawNode(Node* node, float parentOpacity);
  void drawSprite(Sprite& sprite, float opacity);
  SDL_Texture* textureFor(Texture& texture);

  SDL_Renderer* renderer_;
  Viewport viewport_;
  std::uint64_t id_;
  std::shared_ptr<int> alive_;  // textures uploaded here check it before freeing themselves
  std::uint64_t spritesDrawn_ = 0;
};

}  // namespace engine::desktop
