#pragma once

#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Size {
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const Size&, const Size&) = default;
};

// An axis-aligned box. contains() includes the edges: a touch on the border is a hit.
struct Rect {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
  bool contains(Vec2 p) const { return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY; }
  // Whether the two share more than an edge.
  bool overlaps(const Rect& o) const {
    return minX < o.maxX && o.minX < maxX && minY < o.maxY && o.minY < maxY;
  }
  float width() const { return maxX - minX; }
  float height() const { return maxY - minY; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this after inner: (this * inner)(p) == this(inner(p)).
  AffineTransform after(const AffineTransform& inner) const;
  AffineTransform inverse() const;
  // The axis-aligned box around the four transformed corners of r.
  Rect apply(const Rect& r) const;
};

}  // namespace engine
