/*
 * Draws one scene in memory, without a window, and delivers it as a PNG file or as a frame of ARGB
 * pixels. Both ways share one drawing step, whose surface they own and must free.
 */
#include "engine/desktop/Offscreen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>

#include "engine/desktop/SceneRenderer.h"

namespace engine::desktop {

namespace {

bool fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what;
  return false;
}

// A surface of the window's size in points with the scene drawn on it; null on failure.
SDL_Surface* drawOffscreen(engine::Scene* scene, engine::Size windowPoints, std::string* error) {
  if (scene == nullptr) {
    fail(error, "no scene to draw");
    return nullptr;
  }
  const long width = std::lround(windowPoints.width);
  const long height = std::lround(windowPoints.height);
  // Checked after rounding, so a width of 0.4 becomes 0 and is refused. The upper limit bounds the
  // memory one surface can take.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    fail(error, "window size " + std::to_string(windowPoints.width) + " x " +
                    std::to_string(windowPoints.height) + " is not drawable");
    return nullptr;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
      0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) {
    fail(error, std::string("cannot make a surface: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (renderer == nullptr) {
    fail(error, std::string("cannot make a software renderer: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  {
    // The inner block ends the scene renderer's life before the SDL renderer it uses is destroyed.
    // The viewport fits the size in points to the whole pixels: a width of 799.6 is drawn on 800.
    SceneRenderer sceneRenderer(
        renderer,
        Viewport::fit(windowPoints, {static_cast<float>(width), static_cast<float>(height)}));
    sceneRenderer.drawScene(scene);
    // SDL may still hold queued commands; they must reach the surface before anyone reads it.
    SDL_RenderFlush(renderer);
  }
  SDL_DestroyRenderer(renderer);
  return surface;
}

}  // namespace

bool renderSceneToPng(engine::Scene* scene, engine::Size windowPoints, const std::string& path,
                      std::string* error) {
  // The reason for a failure is already in error by now, so false is enough.
  SDL_Surface* surface = drawOffscreen(scene, windowPoints, error);
  if (surface == nullptr) return false;
  const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  if (!saved) return fail(error, "cannot write \"" + path + "\": " + SDL_GetError());
  return true;
}

bool renderSceneToFrame(engine::Scene* scene, engine::Size windowPoints, Frame& frame,
                        std::string* error) {
  SDL_Surface* surface = drawOffscreen(scene, windowPoints, error);
  if (surface == nullptr) return false;
  frame.width = surface->w;
  frame.height = surface->h;
  frame.argb.resize(static_cast<std::size_t>(surface->w) * surface->h);
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    // The surface may pad its rows up to its pitch while the frame is packed, so each row is
    // copied by itself.
    std::memcpy(
        &frame.argb[static_cast<std::size_t>(y) * surface->w],
        static_cast<const char*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
        static_cast<std::size_t>(surface->w) * 4);
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace engine::desktop
