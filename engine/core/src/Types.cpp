#include <algorithm>

#include "engine/Types.h"

namespace engine {

AffineTransform AffineTransform::after(const AffineTransform& inner) const {
  AffineTransform r;
  r.a = a * inner.a + c * inner.b;
  r.b = b * inner.a + d * inner.b;
  r.c = a * inner.c + c * inner.d;
  r.d = b * inner.c + d * inner.d;
  r.tx = a * inner.tx + c * inner.ty + tx;
  r.ty = b * inner.tx + d * inner.ty + ty;
  return r;
}

AffineTransform AffineTransform::inverse() const {
  // Worked in double: hit tests near a box edge must not flip because of rounding.
  const double da = a, db = b, dc = c, dd = d, dtx = tx, dty = ty;
  const double det = da * dd - db * dc;
  // A node squashed to nothing (scale 0) has no inside; leave points where they are rather
  // than fill them with infinities.
  if (det == 0.0) return AffineTransform{};
  AffineTransform r;
  r.a = static_cast<float>(dd / det);
  r.b = static_cast<float>(-db / det);
  r.c = static_cast<float>(-dc / det);
  r.d = static_cast<float>(da / det);
  r.tx = static_cast<float>((dc * dty - dd * dtx) / det);
  r.ty = static_cast<float>((db * dtx - da * dty) / det);
  return r;
}

Rect AffineTransform::apply(const Rect& r) const {
  const Vec2 corners[4] = {apply(Vec2{r.minX, r.minY}), apply(Vec2{r.maxX, r.minY}),
                           apply(Vec2{r.minX, r.maxY}), apply(Vec2{r.maxX, r.maxY})};
  Rect out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Vec2& p : corners) {
    out.minX = std::min(out.minX, p.x);
    out.minY = std::min(out.minY, p.y);
    out.maxX = std::max(out.maxX, p.x);
    out.maxY = std::max(out.maxY, p.y);
  }
  return out;
}

}  // namespace engine
