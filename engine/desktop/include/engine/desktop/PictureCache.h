#pragma once

#include <map>
#include <string>

struct SDL_Surface;

namespace engine::desktop {

// Decoded pictures by file path, for the whole process: a texture-cache purge only drops the
// uploaded textures, so a scene that comes back re-uploads its pictures without decoding them.
class PictureCache {
 public:
  static PictureCache& instance();
  // The decoded picture (owned by the cache), or null when SDL_image cannot read it; that is
  // warned once per path.
  SDL_Surface* get(const std::string& path);
  std::size_t size() const { return surfaces_.size(); }
  void clear();
  ~PictureCache();

 private:
  std::map<std::string, SDL_Surface*> surfaces_;  // null: unreadable, already warned
};

}  // namespace engine::desktop
