#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Damage.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine/Viewport.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine::desktop {

using engine::DamageTracker;
using engine::PixelRect;
using engine::Viewport;

using engine::nodeQuadInPixels;

// Draws the scene graph with an SDL renderer: every visible sprite in drawing order, with its
// opacity multiplied through the parent chain. Pictures are uploaded once per renderer and kept
// in the texture's backend slot; their decoded pixels stay in the process-wide picture cache.
// The SDL renderer is not owned and must outlive this object.
struct UploadedPictures;

class SceneRenderer : public engine::Renderer {
 public:
  SceneRenderer(SDL_Renderer* renderer, Viewport viewport);
  ~SceneRenderer() override;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void setViewport(const Viewport& viewport, Size outputPixels) override;
  const Viewport& viewport() const { return viewport_; }
  // Draws the frame; the caller presents. Whole, or (with damage drawing) only what changed.
  void drawScene(engine::Scene* scene) override;
  void invalidate() override { damage_.invalidate(); }
  std::uint64_t spritesDrawn() const { return spritesDrawn_; }  // in the last drawScene

  // Redraw only the damage (DamageTracker) of each frame: for an output that keeps what was
  // drawn on it (a software surface). Off: every frame is drawn whole.
  void setDamageDrawing(bool on);
  // What the last drawScene drew: the whole output (true), or redrawn() only.
  bool drewWhole() const { return drewWhole_; }
  const std::vector<PixelRect>& redrawn() const { return damage_.damage(); }
  // The largest texture the SDL renderer makes, in pixels a side (0: no limit, SDL's software
  // renderer): a scaled copy of a picture is kept up to it.
  int largestTexture() const { return largestTexture_; }

  // A picture drawn larger than this many outputs is scaled only where it shows.
  static constexpr double kWholeCopyScreens = 4.0;

 private:
  void drawSprite(const DamageTracker::Drawn& drawn);
  SDL_Texture* textureFor(Texture& texture);

  SDL_Renderer* renderer_;
  Viewport viewport_;
  Size output_{1136.0f, 640.0f};
  DamageTracker damage_;
  bool damageDrawing_ = false;
  bool drewWhole_ = true;
  std::uint64_t id_;
  // Textures uploaded here check it before freeing themselves; those that hold a picture's
  // pixels are listed in it, to give them back before the renderer goes.
  std::shared_ptr<UploadedPictures> alive_;
  std::uint64_t spritesDrawn_ = 0;
  int largestTexture_ = 0;
  bool software_ = false;  // SDL's software renderer: its textures hold the pictures' pixels
};

}  // namespace engine::desktop
