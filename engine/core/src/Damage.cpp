/*
 * Finds the parts of the output that differ between two frames, so that a renderer can redraw only
 * those. update() records how each visible sprite is drawn, matches the records with the last
 * frame's by sprite address, and collects the old and new boxes of whatever changed; merge() then
 * joins boxes that lie close together. A result of false means the whole output has to be drawn,
 * because there is nothing to compare with, the output changed, or the damage is too large.
 */
#include "engine/Damage.h"

#include <algorithm>
#include <cmath>

#include "engine/DrawingOrder.h"

namespace engine {

namespace {

// Beyond its corners a sprite may touch this many pixels: a picture filtered as it is scaled,
// and the renderer's rounding of its rectangle.
constexpr float kBleed = 2.0f;
// Two boxes become one when that one is at most this many pixels more than the two.
constexpr long long kMergeSlack = 64 * 64;

// The sprite drawn just before counts too, so a change of drawing order alone is noticed. For two
// upright drawings only the whole-pixel rectangle and the opacity byte matter: opacities 0.5 and
// 0.501 both give 128 and are the same drawing. Otherwise the corners and the opacity must match
// exactly.
bool sameDrawing(const DamageTracker::Drawn& a, const DamageTracker::Drawn& b) {
  if (a.texture != b.texture || a.after != b.after) return false;
  if (a.upright && b.upright) {
    return *a.upright == *b.upright && opacityByte(a.opacity) == opacityByte(b.opacity);
  }
  return a.quad == b.quad && a.opacity == b.opacity;
}

}  // namespace

std::array<Vec2, 4> nodeQuadInPixels(const Node& node, const Viewport& viewport) {
  const AffineTransform toWorld = node.getNodeToWorldTransform();
  const Size size = node.getContentSize();
  // Bottom left, bottom right, top right, top left: uprightPixels() relies on this order.
  const std::array<Vec2, 4> corners{Vec2{0.0f, 0.0f}, Vec2{size.width, 0.0f},
                                    Vec2{size.width, size.height}, Vec2{0.0f, size.height}};
  std::array<Vec2, 4> quad;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    quad[i] = viewport.worldToPixel(toWorld.apply(corners[i]));
  }
  return quad;
}

// Gives the whole-pixel rectangle of a quad that is neither turned, skewed, mirrored nor
// collapsed, and nothing for the others.
std::optional<PixelRect> uprightPixels(const std::array<Vec2, 4>& quad) {
  const Vec2 u{quad[1].x - quad[0].x, quad[1].y - quad[0].y};
  const Vec2 v{quad[3].x - quad[0].x, quad[3].y - quad[0].y};
  const float lengthU = std::hypot(u.x, u.y);
  const float lengthV = std::hypot(v.x, v.y);
  if (lengthU < 1e-3f || lengthV < 1e-3f) return std::nullopt;
  // Pixel y runs downwards, so an upright picture has its left edge going up with a negative v.y.
  // A flip on either axis fails the sign tests.
  if (std::fabs(u.y) >= 1e-4f || std::fabs(v.x) >= 1e-4f || u.x <= 0.0f || v.y >= 0.0f) {
    return std::nullopt;
  }
  const float cx = (quad[0].x + quad[2].x) / 2.0f;
  const float cy = (quad[0].y + quad[2].y) / 2.0f;
  // The size is rounded on its own and then placed around the centre, so a sprite 10.4 pixels wide
  // stays 10 wide wherever it slides. Centred at 20.3 it starts at 15.3, which rounds to 15.
  const auto w = static_cast<int>(std::lround(lengthU));
  const auto h = static_cast<int>(std::lround(lengthV));
  return PixelRect{static_cast<int>(std::lround(cx - static_cast<float>(w) / 2.0f)),
                   static_cast<int>(std::lround(cy - static_cast<float>(h) / 2.0f)), w, h};
}

std::uint8_t opacityByte(float opacity) {
  // Adding 0.5 makes the cast round to nearest; full opacity gives 255.5, which the clamp brings
  // back to 255.
  return static_cast<std::uint8_t>(std::clamp(opacity * 255.0f + 0.5f, 0.0f, 255.0f));
}

PixelRect PixelRect::united(const PixelRect& other) const {
  // An empty box must not count, or its corner would stretch the result.
  if (empty()) return other;
  if (other.empty()) return *this;
  const int left = std::min(x, other.x);
  const int top = std::min(y, other.y);
  const int right = std::max(x + w, other.x + other.w);
  const int bottom = std::max(y + h, other.y + other.h);
  return {left, top, right - left, bottom - top};
}

PixelRect PixelRect::intersected(const PixelRect& other) const {
  const int left = std::max(x, other.x);
  const int top = std::max(y, other.y);
  const int right = std::min(x + w, other.x + other.w);
  const int bottom = std::min(y + h, other.y + other.h);
  // Boxes that only share an edge have no pixel in common and give an empty result.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

bool DamageTracker::update(Node& scene, const Viewport& viewport, Size outputPixels) {
  // The last frame's records move to last_, and the older ones are cleared for reuse, which keeps
  // both buffers' memory.
  std::swap(last_, now_);
  now_.clear();
  damage_.clear();
  const PixelRect output{0, 0, static_cast<int>(std::lround(outputPixels.width)),
                         static_cast<int>(std::lround(outputPixels.height))};
  const Sprite* previous = nullptr;
  // The corners as the renderer puts them: through each sprite's own node-to-world transform.
  forEachVisibleSprite<false>(scene, [&](Sprite& sprite, const AffineTransform&, float opacity) {
    Drawn drawn;
    drawn.sprite = &sprite;
    drawn.texture = sprite.getTexture();
    drawn.quad = nodeQuadInPixels(sprite, viewport);
    float left = drawn.quad[0].x;
    float top = drawn.quad[0].y;
    float right = left;
    float bottom = top;
    for (const Vec2& corner : drawn.quad) {
      left = std::min(left, corner.x);
      right = std::max(right, corner.x);
      top = std::min(top, corner.y);
      bottom = std::max(bottom, corner.y);
    }
    // A box beyond what an int holds is the whole output anyway.
    const auto clampEdge = [](float v) { return std::clamp(v, -1.0e6f, 1.0e6f); };
    // Rounded outwards so that partly covered pixels are included: a left edge at 10.5 less the
    // bleed is 8.5, giving 8.
    const int x0 = static_cast<int>(std::floor(clampEdge(left - kBleed)));
    const int y0 = static_cast<int>(std::floor(clampEdge(top - kBleed)));
    const int x1 = static_cast<int>(std::ceil(clampEdge(right + kBleed)));
    const int y1 = static_cast<int>(std::ceil(clampEdge(bottom + kBleed)));
    // A sprite wholly outside the output gets an empty box but is still recorded, so its return is
    // found as a change.
    drawn.box = PixelRect{x0, y0, x1 - x0, y1 - y0}.intersected(output);
    if (wholePixels_) {
      drawn.upright = uprightPixels(drawn.quad);
      // Drawn to whole pixels, it touches its rectangle and nothing else.
      if (drawn.upright) {
        const PixelRect& r = *drawn.upright;
        drawn.box = PixelRect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}.intersected(output);
      }
    }
    drawn.opacity = opacity;
    // Kept as an address for comparing. A newly inserted sprite also changes this for the one
    // drawn after it, which then counts as changed.
    drawn.after = previous;
    previous = &sprite;
    now_.push_back(drawn);
  });

  const bool sameOutput =
      output_.width == outputPixels.width && output_.height == outputPixels.height &&
      viewport_.offset.x == viewport.offset.x && viewport_.offset.y == viewport.offset.y &&
      viewport_.pixelsPerPoint == viewport.pixelsPerPoint;
  output_ = outputPixels;
  viewport_ = viewport;
  // This frame is already recorded, so the next one can be compared with it; the damage list stays
  // empty.
  if (!valid_ || !sameOutput) {
    valid_ = true;
    return false;
  }

  // The last frame's sprites by address, to find each sprite's last drawing.
  order_.resize(last_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Sorts indices and not the records, so that seen_ still lines up with last_.
  std::sort(order_.begin(), order_.end(),
            [this](std::size_t a, std::size_t b) { return last_[a].sprite < last_[b].sprite; });
  seen_.assign(last_.size(), 0);
  for (const Drawn& drawn : now_) {
    const auto found = std::lower_bound(
        order_.begin(), order_.end(), drawn.sprite,
        [this](std::size_t index, const Sprite* key) { return last_[index].sprite < key; });
    // lower_bound stops at the first address not below the key, which may belong to another
    // sprite.
    if (found == order_.end() || last_[*found].sprite != drawn.sprite) {
      damageBox(drawn.box);  // appeared
      continue;
    }
    const Drawn& before = last_[*found];
    if (!sameDrawing(drawn, before)) {
      // The old place has to be redrawn to uncover what was behind it, the new one to show the
      // sprite.
      damageBox(before.box);
      damageBox(drawn.box);
    }
    seen_[*found] = 1;
  }
  for (std::size_t i = 0; i < last_.size(); ++i) {
    if (seen_[i] == 0) damageBox(last_[i].box);  // went
  }
  merge();
  long long area = 0;
  for (const PixelRect& rect : damage_) area += rect.area();
  // Counted after merging, so that overlapping boxes do not add their shared pixels twice.
  return static_cast<double>(area) <= kWholeAbove * static_cast<double>(output.area());
}

void DamageTracker::damageBox(const PixelRect& box) {
  if (!box.empty()) damage_.push_back(box);
}

// Boxes that overlap, or that one box covers with little more, become one, until none does.
void DamageTracker::merge() {
  // The search starts over after each merge, since the grown box may now reach one already passed.
  // Each merge removes a box, so the loop ends.
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < damage_.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < damage_.size(); ++j) {
        // Two boxes of 100 by 100 with a gap of 100 between them need 30000 pixels together, more
        // than 20000 + 4096, and stay apart. Two of 10 by 10 with a gap of 40 need 600, within 200
        // + 4096, and are joined.
        const PixelRect both = damage_[i].united(damage_[j]);
        if (damage_[i].intersects(damage_[j]) ||
            both.area() <= damage_[i].area() + damage_[j].area() + kMergeSlack) {
          damage_[i] = both;
          damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
}

}  // namespace engine
