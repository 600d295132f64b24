#include "engine/desktop/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/DrawingOrder.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/desktop/PictureCache.h"

namespace engine::desktop {

namespace {

std::atomic<std::uint64_t> nextRendererId{1};

// A picture uploaded to one SDL renderer. SDL frees a renderer's textures with the renderer,
// so the texture is only destroyed here while the SceneRenderer that made it is alive.
class UploadedTexture : public engine::TextureBackendData {
 public:
  UploadedTexture(SDL_Texture* texture, std::uint64_t rendererId, std::weak_ptr<int> alive,
                  bool opaque)
      : texture_(texture), rendererId_(rendererId), alive_(std::move(alive)), opaque_(opaque) {}
  bool opaque() const { return opaque_; }

  // A copy of the picture already scaled to the size it is drawn at, for a picture drawn at
  // one size frame after frame (a background stretched to the window): copying it costs a
  // fraction of scaling it again every frame. Made once the size has held for two draws.
  SDL_Texture* scaledTo(SDL_Renderer* renderer, SDL_Surface* pixels, int w, int h) {
    if (scaled_ != nullptr && scaledW_ == w && scaledH_ == h) return scaled_;
    const bool steady = lastW_ == w && lastH_ == h;
    lastW_ = w;
    lastH_ = h;
    if (!steady || pixels == nullptr || w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out == nullptr) return nullptr;
    SDL_SetSurfaceBlendMode(pixels, SDL_BLENDMODE_NONE);
    const int stretched = SDL_SoftStretchLinear(pixels, nullptr, out, nullptr);
    SDL_SetSurfaceBlendMode(pixels, opaque_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_Texture* made = stretched == 0 ? SDL_CreateTextureFromSurface(renderer, out) : nullptr;
    SDL_FreeSurface(out);
    if (made == nullptr) return nullptr;
    dropScaled();
    scaled_ = made;
    scaledW_ = w;
    scaledH_ = h;
    return scaled_;
  }
  ~UploadedTexture() override {
    if (!alive_.expired()) SDL_DestroyTexture(texture_);
    dropScaled();
  }
  SDL_Texture* texture() const { return texture_; }
  bool belongsTo(std::uint64_t rendererId) const {
    return rendererId_ == rendererId && !alive_.expired();
  }

 private:
  SDL_Texture* texture_;
  std::uint64_t rendererId_;
  std::weak_ptr<int> alive_;
  bool opaque_;
  SDL_Texture* scaled_ = nullptr;
  int scaledW_ = 0;
  int scaledH_ = 0;
  int lastW_ = 0;
  int lastH_ = 0;

  void dropScaled() {
    if (scaled_ != nullptr && !alive_.expired()) SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
  }
};

bool opaqueTexture(const Texture& texture) {
  const auto* mine = dynamic_cast<const UploadedTexture*>(texture.backend.get());
  return mine != nullptr && mine->opaque();
}

Uint8 toByte(float unit) {
  return static_cast<Uint8>(std::clamp(unit * 255.0f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

std::array<Vec2, 4> nodeQuadInPixels(const Node& node, const Viewport& viewport) {
  const AffineTransform toWorld = node.getNodeToWorldTransform();
  const Size size = node.getContentSize();
  const std::array<Vec2, 4> corners{Vec2{0.0f, 0.0f}, Vec2{size.width, 0.0f},
                                    Vec2{size.width, size.height}, Vec2{0.0f, size.height}};
  std::array<Vec2, 4> quad;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    quad[i] = viewport.worldToPixel(toWorld.apply(corners[i]));
  }
  return quad;
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Viewport viewport)
    : renderer_(renderer),
      viewport_(viewport),
      id_(nextRendererId++),
      alive_(std::make_shared<int>(0)) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::drawScene(engine::Scene* scene) {
  spritesDrawn_ = 0;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (scene == nullptr) return;
  // Each sprite's corners come from its node-to-world transform, the one the hit tests use, so
  // the walk computes none.
  forEachVisibleSprite<false>(*scene, [this](Sprite& sprite, const AffineTransform&,
                                             float opacity) { drawSprite(sprite, opacity); });
}

void SceneRenderer::drawSprite(Sprite& sprite, float opacity) {
  Texture* texture = sprite.getTexture();
  if (texture == nullptr || !texture->valid() || opacity <= 0.0f) return;
  SDL_Texture* uploaded = textureFor(*texture);
  if (uploaded == nullptr) return;

  const std::array<Vec2, 4> quad = nodeQuadInPixels(sprite, viewport_);
  const Uint8 alpha = toByte(opacity);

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
    // A rectangle along the axes (most of what the game draws), perhaps turned by quarter
    // turns or mirrored: a copy, which SDL's software renderer does as a clipped blit. (Its
    // triangles take such a quad for a plain blit and lose the turn.)
    const float cx = (quad[0].x + quad[2].x) / 2.0f;
    const float cy = (quad[0].y + quad[2].y) / 2.0f;
    const SDL_FRect target{cx - lengthU / 2.0f, cy - lengthV / 2.0f, lengthU, lengthV};
    const double degrees = std::atan2(u.y, u.x) * 180.0 / 3.14159265358979323846;
    // The picture's rows run down the screen when v points up the screen (v.y < 0) once u is
    // turned to the x axis; otherwise the picture is mirrored.
    const float turnedVy = (-u.y * v.x + u.x * v.y) / lengthU;
    const auto flip = turnedVy > 0.0f ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    SDL_SetTextureAlphaMod(uploaded, alpha);
    // An opaque picture at full opacity is copied without blending: the same pixels, cheaper.
    SDL_SetTextureBlendMode(uploaded, opaqueTexture(*texture) && alpha == 255
                                          ? SDL_BLENDMODE_NONE
                                          : SDL_BLENDMODE_BLEND);
    if (std::fabs(degrees) < 1e-4 && flip == SDL_FLIP_NONE) {
      // Drawn at another size than its own, the picture is copied from a scaled copy.
      const int w = static_cast<int>(std::lround(lengthU));
      const int h = static_cast<int>(std::lround(lengthV));
      auto* mine = static_cast<UploadedTexture*>(texture->backend.get());
      SDL_Texture* scaled = nullptr;
      if (w != texture->getPixelsWide() || h != texture->getPixelsHigh()) {
        scaled = mine->scaledTo(renderer_, PictureCache::instance().get(texture->getPath()), w, h);
      }
      if (scaled != nullptr) {
        SDL_SetTextureAlphaMod(scaled, alpha);
        SDL_SetTextureBlendMode(scaled, opaqueTexture(*texture) && alpha == 255
                                            ? SDL_BLENDMODE_NONE
                                            : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyF(renderer_, scaled, nullptr, &target);
      } else {
        SDL_RenderCopyF(renderer_, uploaded, nullptr, &target);
      }
    } else {
      SDL_RenderCopyExF(renderer_, uploaded, nullptr, &target, degrees, nullptr, flip);
    }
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
  SDL_Surface* pixels = PictureCache::instance().get(texture.getPath());
  if (pixels == nullptr) return nullptr;
  SDL_Texture* uploaded = SDL_CreateTextureFromSurface(renderer_, pixels);
  if (uploaded == nullptr) return nullptr;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(pixels, &mode);
  SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(uploaded, SDL_ScaleModeLinear);
  texture.backend =
      std::make_unique<UploadedTexture>(uploaded, id_, alive_, mode == SDL_BLENDMODE_NONE);
  return uploaded;
}

}  // namespace engine::desktop
