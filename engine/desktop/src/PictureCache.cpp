#include "engine/desktop/PictureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/Log.h"

namespace engine::desktop {

PictureCache& PictureCache::instance() {
  static PictureCache cache;
  return cache;
}

SDL_Surface* PictureCache::get(const std::string& path) {
  auto found = surfaces_.find(path);
  if (found != surfaces_.end()) return found->second;
  SDL_Surface* decoded = IMG_Load(path.c_str());
  SDL_Surface* converted = nullptr;
  if (decoded != nullptr) {
    // One pixel layout for every picture: the software renderer blends it without converting.
    converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
  }
  if (converted == nullptr) {
    engine::warning("cannot decode picture \"%s\": %s", path.c_str(), SDL_GetError());
  } else {
    SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_BLEND);
  }
  surfaces_.emplace(path, converted);
  return converted;
}

void PictureCache::clear() {
  for (auto& [path, surface] : surfaces_) SDL_FreeSurface(surface);
  surfaces_.clear();
}

PictureCache::~PictureCache() {
  clear();
}

}  // namespace engine::desktop
