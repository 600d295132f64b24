// The floor of the animated main menu: a plain SDL program that draws the menu's own pictures
// whole, every frame, the way the player's software path draws a frame whole (the same SDL
// software renderer, a picture drawn at another size copied from a scaled copy of it, turned
// pictures as two textured triangles), and nothing else: no scene graph, no actions, no
// damage tracking.
//
// What it draws is the menu itself: at start, before the window opens, the game runs headless
// and every frame of ten seconds of its main menu (its wobbles, the walking Santa, the bursts
// of stars) is written down as the list of pictures drawn, with their corners and opacity; the
// window then draws that list over and over at 60 frames a second.
//
//   menu_floor --size WxH --seconds S
//   menu_floor --size WxH --shot FILE.png   (the first frame written down, drawn once, saved)
#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "GameApplication.h"
#include "engine/Damage.h"
#include "engine/DrawingOrder.h"
#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

struct Drawing {
  std::string path;
  std::array<engine::Vec2, 4> quad;  // bottom-left, bottom-right, top-right, top-left
  Uint8 alpha = 255;
};
using Frame = std::vector<Drawing>;

// Writes down what each frame draws, as the player's renderer would draw it.
class Recorder : public engine::Renderer {
 public:
  void drawScene(engine::Scene* scene) override {
    Frame frame;
    engine::forEachVisibleSprite<false>(
        *scene, [&](engine::Sprite& sprite, const engine::AffineTransform&, float opacity) {
          const engine::Texture* texture = sprite.getTexture();
          if (texture == nullptr || !texture->valid() || opacity <= 0.0f) return;
          Drawing drawing;
          drawing.path = texture->getPath();
          const engine::AffineTransform toWorld = sprite.getNodeToWorldTransform();
          const engine::Size size = sprite.getContentSize();
          const std::array<engine::Vec2, 4> corners{engine::Vec2{0, 0}, engine::Vec2{size.width, 0},
                                                    engine::Vec2{size.width, size.height},
                                                    engine::Vec2{0, size.height}};
          for (std::size_t i = 0; i < 4; ++i) {
            drawing.quad[i] = viewport_.worldToPixel(toWorld.apply(corners[i]));
          }
          drawing.alpha = static_cast<Uint8>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
          frame.push_back(std::move(drawing));
        });
    frames.push_back(std::move(frame));
  }
  void setViewport(const engine::Viewport& viewport, engine::Size) override {
    viewport_ = viewport;
  }
  std::vector<Frame> frames;

 private:
  engine::Viewport viewport_;
};

std::vector<Frame> recordMenu(int width, int height) {
  Recorder recorder;
  {
    engine::headless::HeadlessPlatform platform;
    platform.trace().setKeepEvents(false);
    platform.setWindowSize(static_cast<float>(width), static_cast<float>(height));
    GameApplication application;
    platform.launch();
    platform.advance(8.0);  // the loading screen and the menu's entrance
    platform.useRenderer(&recorder);
    recorder.frames.clear();
    for (int i = 0; i < 600; ++i) platform.frames(1);
    platform.useRenderer(nullptr);
  }
  return std::move(recorder.frames);
}

// A picture uploaded once, with its scaled copy of the size it was last drawn at.
struct Picture {
  SDL_Surface* pixels = nullptr;
  SDL_Texture* texture = nullptr;
  bool opaque = false;
  SDL_Texture* scaled = nullptr;
  int scaledW = 0;
  int scaledH = 0;
};

void draw(SDL_Renderer* renderer, Picture& picture, const Drawing& d) {
  const engine::Vec2 u{d.quad[1].x - d.quad[0].x, d.quad[1].y - d.quad[0].y};
  const engine::Vec2 v{d.quad[3].x - d.quad[0].x, d.quad[3].y - d.quad[0].y};
  const float lengthU = std::hypot(u.x, u.y);
  const float lengthV = std::hypot(v.x, v.y);
  if (lengthU < 1e-3f || lengthV < 1e-3f) return;
  const SDL_BlendMode blend =
      picture.opaque && d.alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  const bool upright = std::fabs(u.y) < 1e-4f && std::fabs(v.x) < 1e-4f && u.x > 0 && v.y < 0;
  const bool alongAxes = (std::fabs(u.y) < 1e-4f && std::fabs(v.x) < 1e-4f) ||
                         (std::fabs(u.x) < 1e-4f && std::fabs(v.y) < 1e-4f);
  if (!upright && alongAxes) {
    // Turned by quarter turns or mirrored: SDL's turning copy, as the player's.
    const float cx = (d.quad[0].x + d.quad[2].x) / 2.0f;
    const float cy = (d.quad[0].y + d.quad[2].y) / 2.0f;
    const SDL_FRect target{cx - lengthU / 2.0f, cy - lengthV / 2.0f, lengthU, lengthV};
    const double degrees = std::atan2(u.y, u.x) * 180.0 / 3.14159265358979323846;
    const float turnedVy = (-u.y * v.x + u.x * v.y) / lengthU;
    SDL_SetTextureAlphaMod(picture.texture, d.alpha);
    SDL_SetTextureBlendMode(picture.texture, blend);
    SDL_RenderCopyExF(renderer, picture.texture, nullptr, &target, degrees, nullptr,
                      turnedVy > 0.0f ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    return;
  }
  if (!upright) {
    static constexpr SDL_FPoint kTexCoords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
      vertices[i].position = {d.quad[i].x, d.quad[i].y};
      vertices[i].color = {255, 255, 255, d.alpha};
      vertices[i].tex_coord = kTexCoords[i];
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureAlphaMod(picture.texture, 255);
    SDL_SetTextureBlendMode(picture.texture, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, picture.texture, vertices, 4, kIndices, 6);
    return;
  }
  const int w = static_cast<int>(std::lround(lengthU));
  const int h = static_cast<int>(std::lround(lengthV));
  const float cx = (d.quad[0].x + d.quad[2].x) / 2.0f;
  const float cy = (d.quad[0].y + d.quad[2].y) / 2.0f;
  const SDL_Rect target{static_cast<int>(std::lround(cx - static_cast<float>(w) / 2.0f)),
                        static_cast<int>(std::lround(cy - static_cast<float>(h) / 2.0f)), w, h};
  SDL_Texture* source = picture.texture;
  if (w != picture.pixels->w || h != picture.pixels->h) {
    if (picture.scaled == nullptr || picture.scaledW != w || picture.scaledH != h) {
      if (picture.scaled != nullptr) SDL_DestroyTexture(picture.scaled);
      SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_SetSurfaceBlendMode(picture.pixels, SDL_BLENDMODE_NONE);
      SDL_SoftStretchLinear(picture.pixels, nullptr, out, nullptr);
      picture.scaled = SDL_CreateTextureFromSurface(renderer, out);
      SDL_FreeSurface(out);
      picture.scaledW = w;
      picture.scaledH = h;
    }
    source = picture.scaled;
  }
  SDL_SetTextureAlphaMod(source, d.alpha);
  SDL_SetTextureBlendMode(source, blend);
  SDL_RenderCopy(renderer, source, nullptr, &target);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1136;
  int height = 640;
  double seconds = 20.0;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--shot" && i + 1 < argc) {
      shot = argv[++i];
    }
  }
  const std::vector<Frame> frames = recordMenu(width, height);
  if (frames.empty()) {
    std::fprintf(stderr, "menu_floor: the menu drew nothing\n");
    return 1;
  }

  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "menu_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("menu floor", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "menu_floor: %s\n", SDL_GetError());
    return 1;
  }
  std::map<std::string, Picture> pictures;
  for (const Frame& frame : frames) {
    for (const Drawing& d : frame) {
      if (pictures.count(d.path) != 0) continue;
      Picture picture;
      SDL_Surface* loaded = IMG_Load(d.path.c_str());
      if (loaded == nullptr) {
        std::fprintf(stderr, "menu_floor: %s\n", IMG_GetError());
        return 1;
      }
      picture.pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(loaded);
      picture.opaque = d.path.size() > 4 && d.path.substr(d.path.size() - 4) == ".jpg";
      picture.texture = SDL_CreateTextureFromSurface(renderer, picture.pixels);
      SDL_SetTextureScaleMode(picture.texture, SDL_ScaleModeLinear);
      pictures[d.path] = picture;
    }
  }

  const auto interval = std::chrono::duration<double>(1.0 / 60.0);
  const auto start = std::chrono::steady_clock::now();
  auto deadline = start;
  for (std::size_t n = 0;; ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Drawing& d : frames[n % frames.size()]) draw(renderer, pictures[d.path], d);
    if (!shot.empty()) {
      SDL_Surface* out =
          SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch);
      const int saved = IMG_SavePNG(out, shot.c_str());
      SDL_FreeSurface(out);
      if (saved != 0) std::fprintf(stderr, "menu_floor: cannot write %s\n", shot.c_str());
      break;
    }
    SDL_RenderPresent(renderer);
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) break;
    deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
    std::this_thread::sleep_until(deadline);
  }
  for (auto& [path, picture] : pictures) {
    if (picture.scaled != nullptr) SDL_DestroyTexture(picture.scaled);
    SDL_DestroyTexture(picture.texture);
    SDL_FreeSurface(picture.pixels);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
