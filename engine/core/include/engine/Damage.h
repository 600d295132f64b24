#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Types.h"
#include "engine/Viewport.h"

namespace engine {

// A rectangle of output pixels: x, y from the top left, w x h.
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  long long area() const { return static_cast<long long>(w) * h; }
  bool empty() const { return w <= 0 || h <= 0; }
  bool intersects(const PixelRect& other) const {
    return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
  }
  PixelRect united(const PixelRect& other) const;
  PixelRect intersected(const PixelRect& other) const;
  bool operator==(const PixelRect&) const = default;
};

// The four corners of a node's content rectangle on the output, through the core's
// node-to-world transform (the one the hit tests use): bottom-left, bottom-right, top-right,
// top-left of the picture.
std::array<Vec2, 4> nodeQuadInPixels(const Node& node, const Viewport& viewport);

// Where an upright picture (neither turned nor mirrored) lands at whole pixels, for a renderer
// that draws such pictures to whole pixels: its size rounded, its centre rounded; nothing for
// any other corners (bottom-left, bottom-right, top-right, top-left, on the output).
std::optional<PixelRect> uprightPixels(const std::array<Vec2, 4>& quad);
// An opacity of 0 to 1 as the byte a renderer blends with.
std::uint8_t opacityByte(float opacity);

// What changed on the output between two drawings of a scene, found from the drawing-order
// walk: every visible sprite that moved, was scaled, turned, faded, changed picture, appeared
// or went, or now follows another sprite than before, damages the boxes (in output pixels) it
// covered before and covers now. The boxes are merged where one box costs less to redraw than
// two, and a frame whose damage covers most of the output is drawn whole.
//
// A renderer that keeps what it drew (a software surface, a preserved GL buffer) redraws only
// the damage: clearing it and drawing, clipped to it, every sprite over it, in order.
class DamageTracker {
 public:
  struct Drawn {
    const Sprite* sprite = nullptr;
    const Texture* texture = nullptr;
    std::array<Vec2, 4> quad;  // the corners on the output, as the renderer draws them
    float opacity = 1.0f;
    const Sprite* after = nullptr;     // the sprite drawn before it
    PixelRect box;                     // every pixel the sprite may touch
    std::optional<PixelRect> upright;  // where it lands at whole pixels, when it is upright
  };

  // The renderer draws upright pictures to whole pixels (uprightPixels) with whole opacity
  // bytes: a sprite that moved, grew or faded by less than that drew the same pixels, and
  // damages nothing.
  void setWholePixels(bool on) { wholePixels_ = on; }

  // The walk of this frame. False: draw the output whole (the first frame, after
  // invalidate(), a new output, or damage over most of it); true: redraw damage() only
  // (nothing, when nothing changed).
  bool update(Node& scene, const Viewport& viewport, Size outputPixels);
  const std::vector<PixelRect>& damage() const { return damage_; }
  // This frame's sprites, in drawing order, with their boxes.
  const std::vector<Drawn>& drawn() const { return now_; }
  // What the output shows is lost or stale (resized, exposed, another surface): the next frame
  // is drawn whole.
  void invalidate() { valid_ = false; }

  // Above this share of the output, the frame is drawn whole.
  static constexpr double kWholeAbove = 0.6;

 private:
  void damageBox(const PixelRect& box);
  void merge();

  std::vector<Drawn> last_;
  std::vector<Drawn> now_;
  std::vector<PixelRect> damage_;
  std::vector<std::size_t> order_;  // scratch: the last frame's entries by sprite
  std::vector<char> seen_;          // scratch: which of them this frame drew again
  Size output_;
  Viewport viewport_;
  bool valid_ = false;
  bool wholePixels_ = false;
};

}  // namespace engine
