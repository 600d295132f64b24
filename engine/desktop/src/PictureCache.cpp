#include "engine/desktop/PictureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/Log.h"

namespace engine::desktop {

namespace {

SDL_Surface* decode(const std::string& path) {
  SDL_Surface* decoded = IMG_Load(path.c_str());
  if (decoded == nullptr) return nullptr;
  // One pixel layout for every picture: the software renderer blends it without converting.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (converted == nullptr) return nullptr;
  // A picture with no transparent pixel (a background) needs no blending: drawn at full
  // opacity it is copied, which is several times cheaper and gives the same pixels.
  bool opaque = true;
  for (int y = 0; y < converted->h && opaque; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(converted->pixels) +
                                        static_cast<std::ptrdiff_t>(y) * converted->pitch);
    for (int x = 0; x < converted->w; ++x) {
      if ((row[x] >> 24) != 0xFF) {
        opaque = false;
        break;
      }
    }
  }
  SDL_SetSurfaceBlendMode(converted, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return converted;
}

}  // namespace

PictureCache& PictureCache::instance() {
  static PictureCache cache;
  return cache;
}

SDL_Surface* PictureCache::get(const std::string& path) {
  std::unique_lock lock(mutex_);
  // A picture the worker is decoding right now is waited for, not decoded a second time.
  done_.wait(lock, [&] { return decoding_.count(path) == 0; });
  auto found = surfaces_.find(path);
  if (found != surfaces_.end()) return found->second;
  decoding_.insert(path);
  lock.unlock();
  SDL_Surface* converted = decode(path);
  if (converted == nullptr) {
    engine::warning("cannot decode picture \"%s\": %s", path.c_str(), IMG_GetError());
  }
  lock.lock();
  ++decodes_;
  decoding_.erase(path);
  auto [place, added] = surfaces_.emplace(path, converted);
  if (!added) SDL_FreeSurface(converted);
  done_.notify_all();
  return place->second;
}

SDL_Surface* PictureCache::take(const std::string& path) {
  if (get(path) == nullptr) return nullptr;
  std::lock_guard lock(mutex_);
  auto found = surfaces_.find(path);
  if (found == surfaces_.end() || found->second == nullptr) return nullptr;
  SDL_Surface* taken = found->second;
  surfaces_.erase(found);
  taken_.insert(path);
  return taken;
}

bool PictureCache::keepsGivenBack(const std::string& path) {
  std::lock_guard lock(mutex_);
  return preloaded_.count(path) != 0;
}

void PictureCache::giveBack(const std::string& path, SDL_Surface* surface) {
  std::lock_guard lock(mutex_);
  taken_.erase(path);  // a picture let go (null) is no longer held by a texture either
  if (surface == nullptr) return;
  if (preloaded_.count(path) == 0 || !surfaces_.emplace(path, surface).second) {
    SDL_FreeSurface(surface);
  }
}

void PictureCache::preload(std::vector<std::string> paths) {
  waitForPreload();
  {
    std::lock_guard lock(mutex_);
    preloaded_.insert(paths.begin(), paths.end());
  }
  preloader_ = std::thread([this, paths = std::move(paths)] {
    for (const std::string& path : paths) {
      {
        std::lock_guard lock(mutex_);
        // Decoded already, being decoded by whoever asked for it first, or held by a texture.
        if (surfaces_.count(path) != 0 || decoding_.count(path) != 0 || taken_.count(path) != 0) {
          continue;
        }
        decoding_.insert(path);
      }
      SDL_Surface* converted = decode(path);
      std::lock_guard lock(mutex_);
      decoding_.erase(path);
      // One that cannot be read is left for get() to report.
      if (converted != nullptr && !surfaces_.emplace(path, converted).second) {
        SDL_FreeSurface(converted);
      }
      ++decodes_;
      done_.notify_all();
    }
  });
}

void PictureCache::waitForPreload() {
  if (preloader_.joinable()) preloader_.join();
}

bool PictureCache::holds(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = surfaces_.find(path);
  return found != surfaces_.end() && found->second != nullptr;
}

std::size_t PictureCache::size() {
  std::lock_guard lock(mutex_);
  return surfaces_.size();
}

void PictureCache::clear() {
  waitForPreload();
  std::lock_guard lock(mutex_);
  for (auto& [path, surface] : surfaces_) SDL_FreeSurface(surface);
  surfaces_.clear();
  preloaded_.clear();
  taken_.clear();
}

PictureCache::~PictureCache() {
  clear();
}

}  // namespace engine::desktop
