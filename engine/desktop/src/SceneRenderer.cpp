#include "engine/desktop/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/DrawingOrder.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/desktop/PictureCache.h"

namespace engine::desktop {

namespace {

std::atomic<std::uint64_t> nextRendererId{1};

class UploadedTexture;

}  // namespace

// The textures of one SceneRenderer that hold their pictures' only pixels: those of live
// sprites, and those parked when their sprites went (pictures decoded ahead, which the next
// scene to show them takes up again as they are: no copy back to the picture cache when a scene
// goes, and no upload when it comes back).
struct UploadedPictures {
  std::set<UploadedTexture*> holding;
  struct Parked {
    SDL_Texture* texture;
    bool opaque;
  };
  std::map<std::string, Parked> parked;
};

namespace {

// A picture uploaded to one SDL renderer. SDL frees a renderer's textures with the renderer,
// so the texture is only destroyed here while the SceneRenderer that made it is alive. On SDL's
// software renderer the texture holds the picture's only copy of its pixels (a streaming
// texture, whose pixels can be read back): the picture cache gives it up at the upload and gets
// it back when the texture goes.
class UploadedTexture : public engine::TextureBackendData {
 public:
  UploadedTexture(SDL_Texture* texture, std::uint64_t rendererId,
                  const std::shared_ptr<UploadedPictures>& alive, bool opaque, std::string path,
                  bool holdsPixels)
      : texture_(texture),
        rendererId_(rendererId),
        alive_(alive),
        opaque_(opaque),
        path_(std::move(path)),
        holdsPixels_(holdsPixels) {
    if (holdsPixels_) alive->holding.insert(this);
  }
  // The renderer goes first: the pixels go back to the picture cache while it can read them.
  void releasePixels() {
    if (!holdsPixels_) return;
    giveBack();
    holdsPixels_ = false;
  }
  bool opaque() const { return opaque_; }

  // The picture scaled to the size it is drawn at, so that drawing it is a plain copy of its
  // pixels, which is the same whether the whole output is drawn or only a part of it (a scaled
  // copy clipped to a part samples the picture at other places). The copy is made again only
  // when the size changes, into a texture kept from frame to frame (grown when a larger size
  // comes, never shrunk): a picture that wobbles makes no allocation of its own. Null when the
  // picture cannot be scaled (the caller draws it as it is); `source` is the copy's part.
  SDL_Texture* scaledTo(SDL_Renderer* renderer, int largest, int w, int h, SDL_Rect& source) {
    source = {0, 0, w, h};
    if (holds(w, h, source)) return scaled_;
    if (w <= 0 || h <= 0) return nullptr;
    if (largest > 0 && (w > largest || h > largest)) return nullptr;
    Pixels picture(*this);
    if (picture.surface == nullptr || !roomFor(renderer, w, h)) return nullptr;
    void* bytes = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaled_, &source, &bytes, &pitch) != 0) return nullptr;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormatFrom(bytes, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
    int stretched = -1;
    if (out != nullptr) {
      SDL_SetSurfaceBlendMode(picture.surface, SDL_BLENDMODE_NONE);
      stretched = SDL_SoftStretchLinear(picture.surface, nullptr, out, nullptr);
      SDL_SetSurfaceBlendMode(picture.surface, opaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_FreeSurface(out);
    }
    SDL_UnlockTexture(scaled_);
    if (stretched != 0) {
      scaledW_ = 0;
      scaledH_ = 0;
      return nullptr;
    }
    scaledW_ = w;
    scaledH_ = h;
    window_ = {0, 0, w, h};
    return scaled_;
  }
  // Only the part `window` (in the scaled picture's own pixels) of the picture scaled to w x h:
  // for a picture drawn far larger than the output (a background covering a very wide window),
  // whose whole scaled copy would hold mostly rows that never show. Each pixel is the picture
  // sampled bilinearly at its place in the whole w x h scaling, so that any window of it holds
  // the same pixels there (a damaged part redrawn is the part drawn whole). Kept until the size
  // or the window changes. Null when it cannot be made; `source` is the copy's part.
  SDL_Texture* scaledWindow(SDL_Renderer* renderer, int w, int h, const SDL_Rect& window,
                            SDL_Rect& source) {
    source = {0, 0, window.w, window.h};
    if (holds(w, h, window)) return scaled_;
    if (window.w <= 0 || window.h <= 0) return nullptr;
    Pixels picture(*this);  // ARGB8888, as the picture cache and the upload keep every picture
    if (picture.surface == nullptr || !roomFor(renderer, window.w, window.h)) return nullptr;
    SDL_Surface* from = picture.surface;
    void* bytes = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaled_, &source, &bytes, &pitch) != 0) return nullptr;
    if (SDL_MUSTLOCK(from)) SDL_LockSurface(from);
    // Where each column and row of the window samples the picture, in 1/256ths of a pixel
    // (whole numbers: the same pixels on every machine).
    const int srcW = from->w;
    const int srcH = from->h;
    const auto place = [](int at, int size, int scaled) {
      const double exact =
          std::clamp((at + 0.5) * size / static_cast<double>(scaled) - 0.5, 0.0, size - 1.0);
      return static_cast<int>(std::lround(exact * 256.0));
    };
    std::vector<int> columns(static_cast<std::size_t>(window.w));
    for (int x = 0; x < window.w; ++x) columns[x] = place(window.x + x, srcW, w);
    for (int y = 0; y < window.h; ++y) {
      const int sy = place(window.y + y, srcH, h);
      const int y0 = sy >> 8;
      const int y1 = std::min(y0 + 1, srcH - 1);
      const Uint32 fy = static_cast<Uint32>(sy & 0xff);
      const auto* row0 = reinterpret_cast<const Uint32*>(
          static_cast<const Uint8*>(from->pixels) + static_cast<std::ptrdiff_t>(y0) * from->pitch);
      const auto* row1 = reinterpret_cast<const Uint32*>(
          static_cast<const Uint8*>(from->pixels) + static_cast<std::ptrdiff_t>(y1) * from->pitch);
      auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(bytes) +
                                            static_cast<std::ptrdiff_t>(y) * pitch);
      for (int x = 0; x < window.w; ++x) {
        const int sx = columns[static_cast<std::size_t>(x)];
        const int x0 = sx >> 8;
        const int x1 = std::min(x0 + 1, srcW - 1);
        const Uint32 fx = static_cast<Uint32>(sx & 0xff);
        const Uint32 a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
        Uint32 pixel = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const Uint32 top = ((a >> shift) & 0xff) * (256 - fx) + ((b >> shift) & 0xff) * fx;
          const Uint32 bottom = ((c >> shift) & 0xff) * (256 - fx) + ((d >> shift) & 0xff) * fx;
          pixel |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
        }
        out[x] = pixel;
      }
    }
    if (SDL_MUSTLOCK(from)) SDL_UnlockSurface(from);
    SDL_UnlockTexture(scaled_);
    scaledW_ = w;
    scaledH_ = h;
    window_ = window;
    return scaled_;
  }
  ~UploadedTexture() override {
    dropScaled();
    if (const std::shared_ptr<UploadedPictures> alive = alive_.lock()) {
      if (holdsPixels_) {
        alive->holding.erase(this);
        if (PictureCache::instance().keepsGivenBack(path_) &&
            alive->parked.emplace(path_, UploadedPictures::Parked{texture_, opaque_}).second) {
          return;
        }
        giveBack();
      }
      SDL_DestroyTexture(texture_);
    }
  }
  SDL_Texture* texture() const { return texture_; }
  bool belongsTo(std::uint64_t rendererId) const {
    return rendererId_ == rendererId && !alive_.expired();
  }

 private:
  // The picture's pixels as a surface for as long as it lives: the texture's own (read back)
  // where it holds them, else the picture cache's.
  struct Pixels {
    explicit Pixels(UploadedTexture& t) : Pixels(t.holdsPixels_ ? t.texture_ : nullptr) {
      if (!t.holdsPixels_) surface = PictureCache::instance().get(t.path_);
    }
    // A readable (streaming) texture's own pixels; none from null.
    explicit Pixels(SDL_Texture* readable) : texture(readable) {
      if (texture == nullptr) return;
      void* bytes = nullptr;
      int pitch = 0;
      int w = 0;
      int h = 0;
      if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 ||
          SDL_LockTexture(texture, nullptr, &bytes, &pitch) != 0) {
        texture = nullptr;
        return;
      }
      owned = SDL_CreateRGBSurfaceWithFormatFrom(bytes, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
      surface = owned;
    }
    ~Pixels() {
      if (owned != nullptr) SDL_FreeSurface(owned);
      if (texture != nullptr) SDL_UnlockTexture(texture);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    SDL_Texture* texture = nullptr;
    SDL_Surface* owned = nullptr;
    SDL_Surface* surface = nullptr;
  };

  // The pixels back to the picture cache, as the picture was decoded; a picture the cache would
  // let go at once (shown once: the loading screen) is not copied for it.
  void giveBack() { givePixelsBack(texture_, path_, opaque_); }

 public:
  static void givePixelsBack(SDL_Texture* texture, const std::string& path, bool opaque) {
    PictureCache& cache = PictureCache::instance();
    if (!cache.keepsGivenBack(path)) {
      cache.giveBack(path, nullptr);
      return;
    }
    SDL_Surface* copy = nullptr;
    {
      const Pixels picture(texture);
      if (picture.surface != nullptr) {
        copy = SDL_ConvertSurfaceFormat(picture.surface, SDL_PIXELFORMAT_ARGB8888, 0);
      }
    }
    if (copy != nullptr) {
      SDL_SetSurfaceBlendMode(copy, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    cache.giveBack(path, copy);
  }

 private:
  SDL_Texture* texture_;
  std::uint64_t rendererId_;
  std::weak_ptr<UploadedPictures> alive_;
  bool opaque_;
  std::string path_;
  bool holdsPixels_;
  SDL_Texture* scaled_ = nullptr;
  int scaledW_ = 0;  // the size the picture is scaled to
  int scaledH_ = 0;
  SDL_Rect window_{0, 0, 0, 0};  // the part of it the copy holds now, in its top left corner
  int capacityW_ = 0;            // the kept texture's size
  int capacityH_ = 0;

  // Whether the kept copy is `window` of the picture scaled to w x h.
  bool holds(int w, int h, const SDL_Rect& window) const {
    return scaled_ != nullptr && scaledW_ == w && scaledH_ == h && window_.x == window.x &&
           window_.y == window.y && window_.w == window.w && window_.h == window.h;
  }

  // The kept texture at least w x h (grown when a larger size comes, never shrunk).
  bool roomFor(SDL_Renderer* renderer, int w, int h) {
    if (scaled_ != nullptr && capacityW_ >= w && capacityH_ >= h) return true;
    const int wide = std::max(capacityW_, w);
    const int high = std::max(capacityH_, h);
    dropScaled();
    scaled_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                wide, high);
    if (scaled_ == nullptr) return false;
    capacityW_ = wide;
    capacityH_ = high;
    return true;
  }

  void dropScaled() {
    if (scaled_ != nullptr && !alive_.expired()) SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
  }
};

// The picture's pixels in a streaming texture, whose pixels can be read back; null on failure.
SDL_Texture* readableCopy(SDL_Renderer* renderer, const SDL_Surface* pixels) {
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, pixels->w, pixels->h);
  if (texture != nullptr &&
      SDL_UpdateTexture(texture, nullptr, pixels->pixels, pixels->pitch) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  return texture;
}

bool opaqueTexture(const Texture& texture) {
  const auto* mine = dynamic_cast<const UploadedTexture*>(texture.backend.get());
  return mine != nullptr && mine->opaque();
}

// A sprite that paints every pixel of the box with its own opaque pixels: an opaque picture at
// full opacity, copied upright to whole pixels without blending, whose rectangle holds the box.
bool coversOpaquely(const DamageTracker::Drawn& drawn, const PixelRect& box) {
  const Texture* texture = drawn.texture;
  if (texture == nullptr || !drawn.upright || opacityByte(drawn.opacity) != 255 ||
      !opaqueTexture(*texture)) {
    return false;
  }
  return drawn.upright->intersected(box) == box;
}

}  // namespace

SceneRenderer::~SceneRenderer() {
  // Each picture whose only pixels a texture here holds goes back to the picture cache (the
  // textures themselves go with the SDL renderer, after this).
  const std::set<UploadedTexture*> holding = alive_->holding;
  for (UploadedTexture* texture : holding) texture->releasePixels();
  // A parked texture goes as soon as its copy is made: one picture twice at a time, at most.
  for (const auto& [path, parked] : alive_->parked) {
    UploadedTexture::givePixelsBack(parked.texture, path, parked.opaque);
    SDL_DestroyTexture(parked.texture);
  }
  alive_->parked.clear();
}

void SceneRenderer::setViewport(const Viewport& viewport, Size outputPixels) {
  viewport_ = viewport;
  output_ = outputPixels;
  damage_.invalidate();
}

void SceneRenderer::setDamageDrawing(bool on) {
  damageDrawing_ = on;
  damage_.invalidate();
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Viewport viewport)
    : renderer_(renderer),
      viewport_(viewport),
      id_(nextRendererId++),
      alive_(std::make_shared<UploadedPictures>()) {
  damage_.setWholePixels(true);  // upright pictures are drawn to whole pixels
  SDL_RendererInfo info{};
  if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0) {
    const int wide = info.max_texture_width;
    const int high = info.max_texture_height;
    largestTexture_ = wide > 0 && high > 0 ? std::min(wide, high) : std::max(wide, high);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
}

void SceneRenderer::drawScene(engine::Scene* scene) {
  spritesDrawn_ = 0;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (scene == nullptr) {
    SDL_RenderClear(renderer_);
    drewWhole_ = true;
    return;
  }
  // One walk: each sprite's corners from its node-to-world transform, the one the hit tests
  // use, and (with damage drawing) what changed since the last frame.
  if (!damageDrawing_) damage_.invalidate();  // drawn whole: nothing to compare
  const bool partly = damage_.update(*scene, viewport_, output_);
  drewWhole_ = !partly;
  if (!partly) {
    SDL_RenderClear(renderer_);
    for (const DamageTracker::Drawn& drawn : damage_.drawn()) drawSprite(drawn);
    return;
  }
  // Each damaged box drawn again, clipped to it, from the last sprite that covers it whole
  // with opaque pixels (a background: what lies under it cannot show), or cleared first.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const std::vector<DamageTracker::Drawn>& drawn = damage_.drawn();
  for (const PixelRect& box : damage_.damage()) {
    const SDL_Rect clip{box.x, box.y, box.w, box.h};
    SDL_RenderSetClipRect(renderer_, &clip);
    std::size_t first = drawn.size();
    while (first > 0 && !coversOpaquely(drawn[first - 1], box)) --first;
    if (first == 0) {
      SDL_RenderFillRect(renderer_, &clip);
    } else {
      --first;
    }
    for (std::size_t i = first; i < drawn.size(); ++i) {
      if (drawn[i].box.intersects(box)) drawSprite(drawn[i]);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SceneRenderer::drawSprite(const DamageTracker::Drawn& drawn) {
  Texture* texture = drawn.sprite->getTexture();
  if (texture == nullptr || !texture->valid() || drawn.opacity <= 0.0f) return;
  SDL_Texture* uploaded = textureFor(*texture);
  if (uploaded == nullptr) return;

  const std::array<Vec2, 4>& quad = drawn.quad;
  const Uint8 alpha = opacityByte(drawn.opacity);
  // An opaque picture at full opacity is copied without blending: the same pixels, cheaper.
  const SDL_BlendMode blend =
      opaqueTexture(*texture) && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;

  // (The damage tracker worked out where an upright picture lands: setWholePixels.)
  if (const std::optional<PixelRect>& upright = drawn.upright) {
    // Upright (most of what the game draws): a copy to whole pixels, from a copy scaled to its
    // size when it is drawn at another size than its own; a plain copy of pixels either way,
    // which SDL's software renderer does as a clipped blit.
    const SDL_Rect pixels{upright->x, upright->y, upright->w, upright->h};
    SDL_Texture* source = uploaded;
    SDL_Rect part{0, 0, texture->getPixelsWide(), texture->getPixelsHigh()};
    SDL_Rect target = pixels;
    if (upright->w != part.w || upright->h != part.h) {
      auto* mine = static_cast<UploadedTexture*>(texture->backend.get());
      // A picture drawn far larger than the output: only what can show is scaled.
      int outW = 0;
      int outH = 0;
      if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0) outW = outH = 0;
      const double area = static_cast<double>(upright->w) * upright->h;
      const double screen = static_cast<double>(outW) * outH;
      if (screen > 0 && area > kWholeCopyScreens * screen) {
        const SDL_Rect out{0, 0, outW, outH};
        SDL_Rect shown{};
        if (!SDL_IntersectRect(&pixels, &out, &shown)) return;
        const SDL_Rect window{shown.x - pixels.x, shown.y - pixels.y, shown.w, shown.h};
        if (SDL_Texture* scaled =
                mine->scaledWindow(renderer_, upright->w, upright->h, window, part)) {
          source = scaled;
          target = shown;
        }
      } else if (SDL_Texture* scaled =
                     mine->scaledTo(renderer_, largestTexture_, upright->w, upright->h, part)) {
        source = scaled;
      }  // else SDL scales the picture itself
    }
    SDL_SetTextureAlphaMod(source, alpha);
    SDL_SetTextureBlendMode(source, blend);
    SDL_RenderCopy(renderer_, source, source == uploaded ? nullptr : &part, &target);
    ++spritesDrawn_;
    return;
  }

  // Sides along the picture's width (u) and height (v), in output pixels.
  const Vec2 u{quad[1].x - quad[0].x, quad[1].y - quad[0].y};
  const Vec2 v{quad[3].x - quad[0].x, quad[3].y - quad[0].y};
  const float lengthU = std::hypot(u.x, u.y);
  const float lengthV = std::hypot(v.x, v.y);
  if (lengthU < 1e-3f || lengthV < 1e-3f) return;  // scaled to nothing
  const float cosine = (u.x * v.x + u.y * v.y) / (lengthU * lengthV);
  const bool alongAxes = (std::fabs(u.y) < 1e-4f && std::fabs(v.x) < 1e-4f) ||
                         (std::fabs(u.x) < 1e-4f && std::fabs(v.y) < 1e-4f);
  if (std::fabs(cosine) < 1e-4f && alongAxes) {
    // Turned by quarter turns or mirrored: SDL's turning copy, a clipped blit of the turned
    // picture. (Its triangles take such a quad for a plain blit and lose the turn.)
    const float cx = (quad[0].x + quad[2].x) / 2.0f;
    const float cy = (quad[0].y + quad[2].y) / 2.0f;
    const SDL_FRect target{cx - lengthU / 2.0f, cy - lengthV / 2.0f, lengthU, lengthV};
    const double degrees = std::atan2(u.y, u.x) * 180.0 / 3.14159265358979323846;
    // The picture's rows run down the screen when v points up the screen (v.y < 0) once u is
    // turned to the x axis; otherwise the picture is mirrored.
    const float turnedVy = (-u.y * v.x + u.x * v.y) / lengthU;
    const auto flip = turnedVy > 0.0f ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    SDL_SetTextureAlphaMod(uploaded, alpha);
    SDL_SetTextureBlendMode(uploaded, blend);
    SDL_RenderCopyExF(renderer_, uploaded, nullptr, &target, degrees, nullptr, flip);
  } else {
    // Turned by other angles, or skewed by a turned parent with uneven scales: two textured
    // triangles, which put the corners where the transform says (SDL's software copy with
    // rotation lands a few pixels off at the corners).
    static constexpr SDL_FPoint kTexCoords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const SDL_Color color{255, 255, 255, alpha};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
      vertices[i].position = {quad[i].x, quad[i].y};
      vertices[i].color = color;
      vertices[i].tex_coord = kTexCoords[i];
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureAlphaMod(uploaded, 255);
    SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, uploaded, vertices, 4, kIndices, 6);
  }
  ++spritesDrawn_;
}

SDL_Texture* SceneRenderer::textureFor(Texture& texture) {
  if (auto* mine = dynamic_cast<UploadedTexture*>(texture.backend.get());
      mine != nullptr && mine->belongsTo(id_)) {
    return mine->texture();
  }
  texture.backend.reset();
  const std::string& path = texture.getPath();
  // On the software renderer the texture takes the picture's pixels: the cache gives them up,
  // or a texture parked when the picture's last sprite went has them still.
  if (software_) {
    if (auto parked = alive_->parked.find(path); parked != alive_->parked.end()) {
      const UploadedPictures::Parked kept = parked->second;
      alive_->parked.erase(parked);
      texture.backend =
          std::make_unique<UploadedTexture>(kept.texture, id_, alive_, kept.opaque, path, true);
      return kept.texture;
    }
  }
  PictureCache& cache = PictureCache::instance();
  SDL_Surface* pixels = software_ ? cache.take(path) : cache.get(path);
  if (pixels == nullptr) return nullptr;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(pixels, &mode);
  SDL_Texture* uploaded =
      software_ ? readableCopy(renderer_, pixels) : SDL_CreateTextureFromSurface(renderer_, pixels);
  if (software_) {
    if (uploaded == nullptr) {
      cache.giveBack(path, pixels);
      return nullptr;
    }
    SDL_FreeSurface(pixels);
  }
  if (uploaded == nullptr) return nullptr;
  SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(uploaded, SDL_ScaleModeLinear);
  texture.backend = std::make_unique<UploadedTexture>(uploaded, id_, alive_,
                                                      mode == SDL_BLENDMODE_NONE, path, software_);
  return uploaded;
}

}  // namespace engine::desktop
