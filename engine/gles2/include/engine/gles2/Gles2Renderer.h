#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Damage.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine/Viewport.h"

namespace engine::gles2 {

// A decoded picture: rows from the top, 4 bytes a pixel in the order R, G, B, A.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};
// Decodes the picture at a content path; false when it cannot (the sprite is not drawn).
using PictureSource = std::function<bool(const std::string& path, Rgba& picture)>;

// The scene drawn with OpenGL ES 2.0, the one graphics interface that phones, tablets and
// browsers (WebGL 1) all have: every visible sprite in the engine's drawing order, through the
// engine's one transform, with its opacity multiplied down the parent chain. Consecutive
// sprites of one picture go in one draw call. A picture is uploaded once, when it is first
// drawn, and its texture is deleted when the game empties the texture cache.
//
// The GL context must be current on the calling thread for every call, the destructor too.
class Gles2Renderer : public engine::Renderer {
 public:
  explicit Gles2Renderer(PictureSource source);
  ~Gles2Renderer() override;
  Gles2Renderer(const Gles2Renderer&) = delete;
  Gles2Renderer& operator=(const Gles2Renderer&) = delete;

  // Compiles the shaders; false with *error when the context cannot.
  bool init(std::string* error);
  // The context was lost and a new one is current (a device's GPU was reset): the shaders are
  // compiled in the new one and every picture is uploaded again when next drawn.
  bool contextRenewed(std::string* error);
  // Where the scene goes in the output (letterboxed), and the output's size in pixels.
  void setViewport(const Viewport& viewport, Size outputPixels) override;
  // Draws the frame; the platform presents. Whole, or, where the buffer drawn into still holds
  // an earlier frame (setBufferAge), only what changed since, under a scissor.
  void drawScene(Scene* scene) override;
  void invalidate() override;
  // How many frames ago the buffer about to be drawn into was drawn, as EGL's buffer age says:
  // 0, its contents are undefined (the frame is drawn whole: the default, as after a swap that
  // does not preserve); 1, it holds the last frame; n, the frame n - 1 frames before that.
  void setBufferAge(int age) {
    bufferAge_ = age;
    if (age > 0) tracking_ = true;
  }
  bool drewWhole() const { return drewWhole_; }  // the last drawScene
  // The box the last drawScene drew under its scissor, when not whole (output pixels, from the
  // top left; empty when nothing changed).
  const PixelRect& scissored() const { return scissored_; }

  std::size_t drawCalls() const { return drawCalls_; }        // in the last drawScene
  std::size_t spritesDrawn() const { return spritesDrawn_; }  // in the last drawScene
  std::size_t uploads() const { return uploads_; }            // pictures uploaded so far

 private:
  void addSprite(Sprite& sprite, const AffineTransform& world, float alpha);
  unsigned textureFor(Texture& texture);
  void flush();

  PictureSource source_;
  Viewport viewport_;
  Size output_{1136.0f, 640.0f};
  unsigned program_ = 0;
  unsigned vertexBuffer_ = 0;
  unsigned indexBuffer_ = 0;
  int positionAttribute_ = -1;
  int texCoordAttribute_ = -1;
  int alphaAttribute_ = -1;
  int samplerUniform_ = -1;
  std::vector<float> vertices_;  // the batch being filled: x, y, u, v, alpha per corner
  unsigned batchTexture_ = 0;
  std::size_t drawCalls_ = 0;
  std::size_t spritesDrawn_ = 0;
  std::size_t uploads_ = 0;
  std::uint64_t id_;
  std::shared_ptr<int> alive_;  // textures made here check it before deleting themselves
  // What the frames before changed, for a buffer older than the last frame: a frame drawn
  // whole, or the box around what it changed (empty: nothing).
  struct Drawing {
    bool whole = true;
    PixelRect changed;
  };
  static constexpr int kHistory = 3;
  DamageTracker damage_;
  std::array<Drawing, kHistory> history_;  // the newest first
  int frames_ = 0;                         // how many of them are known
  PixelRect scissored_;
  int bufferAge_ = 0;
  bool tracking_ = false;  // a buffer has ever been known to keep a frame: damage is tracked
  bool drewWhole_ = true;
};

}  // namespace engine::gles2
