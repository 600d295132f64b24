#include "engine/desktop/PictureCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cctype>
#include <string>

#include "engine/Log.h"

namespace engine::desktop {

namespace {

// The largest picture read, per side: far beyond any screen's, so that a damaged or hostile
// header cannot make the cache reserve gigabytes.
constexpr png_uint_32 kLargestSide = 16384;

// A PNG read straight into the cache's one pixel layout (ARGB8888, the bytes B, G, R, A in
// memory on a little-endian machine): one buffer of the picture's size, with no second copy in
// another layout to convert from. Null with `error` set when libpng cannot read it.
SDL_Surface* decodePng(const std::string& path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = image.message;
    return nullptr;
  }
  if (image.width == 0 || image.height == 0 || image.width > kLargestSide ||
      image.height > kLargestSide) {
    error = "a picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels (at most " + std::to_string(kLargestSide) + " a side)";
    png_image_free(&image);
    return nullptr;
  }
  image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                     static_cast<int>(image.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) {
    error = SDL_GetError();
    png_image_free(&image);
    return nullptr;
  }
  const auto rowBytes = static_cast<png_int_32>(surface->pitch);
  if (png_image_finish_read(&image, nullptr, surface->pixels, rowBytes, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    SDL_FreeSurface(surface);
    return nullptr;
  }
  png_image_free(&image);
  return surface;
}

bool isPng(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "png";
}

// Any other picture (the loading screen's JPEG) through SDL_image, converted to that layout.
SDL_Surface* decodeOther(const std::string& path, std::string& error) {
  SDL_Surface* decoded = IMG_Load(path.c_str());
  if (decoded == nullptr) {
    error = IMG_GetError();
    return nullptr;
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (converted == nullptr) error = SDL_GetError();
  return converted;
}

SDL_Surface* decode(const std::string& path, std::string& error) {
  SDL_Surface* converted = isPng(path) ? decodePng(path, error) : decodeOther(path, error);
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
  std::string error;
  SDL_Surface* converted = decode(path, error);
  if (converted == nullptr) {
    engine::warning("cannot decode picture \"%s\": %s", path.c_str(), error.c_str());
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
      std::string error;
      SDL_Surface* converted = decode(path, error);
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
