#include "engine/desktop/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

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
  UploadedTexture(SDL_Texture* texture, std::uint64_t rendererId, std::weak_ptr<int> alive)
      : texture_(texture), rendererId_(rendererId), alive_(std::move(alive)) {}
  ~UploadedTexture() override {
    if (!alive_.expired()) SDL_DestroyTexture(texture_);
  }
  SDL_Texture* texture() const { return texture_; }
  bool belongsTo(std::uint64_t rendererId) const {
    return rendererId_ == rendererId && !alive_.expired();
  }

 private:
  SDL_Texture* texture_;
  std::uint64_t rendererId_;
  std::weak_ptr<int> alive_;
};

Uint8 toByte(float unit) {
  return static_cast<Uint8>(std::clamp(unit * 255.0f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

Viewport Viewport::fit(Size scenePoints, Size outputPixels) {
  Viewport viewport;
  viewport.points = scenePoints;
  if (scenePoints.width <= 0.0f || scenePoints.height <= 0.0f) return viewport;
  viewport.pixelsPerPoint =
      std::min(outputPixels.width / scenePoints.width, outputPixels.height / scenePoints.height);
  viewport.offset = {(outputPixels.width - scenePoints.width * viewport.pixelsPerPoint) / 2.0f,
                     (outputPixels.height - scenePoints.height * viewport.pixelsPerPoint) / 2.0f};
  return viewport;
}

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
  if (scene != nullptr) drawNode(scene, 1.0f);
}

void SceneRenderer::drawNode(Node* node, float parentOpacity) {
  if (!node->isVisible()) return;
  const float opacity = parentOpacity * static_cast<float>(node->getOpacity()) / 255.0f;
  // Children below z-order 0 are drawn behind their parent, the others in front of it.
  const auto& children = node->getChildren();
  std::size_t next = 0;
  for (; next < children.size() && children[next]->getLocalZOrder() < 0; ++next) {
    drawNode(children[next], opacity);
  }
  if (auto* sprite = dynamic_cast<Sprite*>(node)) drawSprite(*sprite, opacity);
  for (; next < children.size(); ++next) drawNode(children[next], opacity);
}

void SceneRenderer::drawSprite(Sprite& sprite, float opacity) {
  Texture* texture = sprite.getTexture();
  if (texture == nullptr || !texture->valid() || opacity <= 0.0f) return;
  SDL_Texture* uploaded = textureFor(*texture);
  if (uploaded == nullptr) return;

  const std::array<Vec2, 4> quad = nodeQuadInPixels(sprite, viewport_);
  // Content (0, 0) is the picture's bottom-left corner; SDL's texture rows run top-down.
  static constexpr SDL_FPoint kTexCoords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const SDL_Color color{255, 255, 255, toByte(opacity)};
  SDL_Vertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    vertices[i].position = {quad[i].x, quad[i].y};
    vertices[i].color = color;
    vertices[i].tex_coord = kTexCoords[i];
  }
  static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, uploaded, vertices, 4, kIndices, 6);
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
  SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(uploaded, SDL_ScaleModeLinear);
  texture.backend = std::make_unique<UploadedTexture>(uploaded, id_, alive_);
  return uploaded;
}

}  // namespace engine::desktop
