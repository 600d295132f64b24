#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
  // Decodes these pictures on a worker thread, so that the first visit of a scene only uploads
  // them. A picture the worker cannot read is left for get() to report.
  void preload(std::vector<std::string> paths);
  // A renderer that keeps the pixels in its own texture takes the picture out of the cache
  // (one copy of the pixels, not two); when that texture goes it gives a preloaded picture
  // back (the next visit of its scene decodes nothing), and drops one decoded on demand.
  SDL_Surface* take(const std::string& path);  // null where get() would be; the caller owns it
  // Whether it keeps a picture given back (one decoded ahead); another is let go.
  bool keepsGivenBack(const std::string& path);
  void giveBack(const std::string& path, SDL_Surface* surface);  // takes ownership
  void waitForPreload();
  std::size_t size();
  bool holds(const std::string& path);  // decoded and here now
  // Pictures decoded so far, by get() and by the worker together: each picture once.
  std::size_t decodeCount() {
    std::lock_guard lock(mutex_);
    return decodes_;
  }
  void clear();
  ~PictureCache();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::map<std::string, SDL_Surface*> surfaces_;  // null: unreadable, already warned
  std::set<std::string> decoding_;                // being decoded now, by get() or the worker
  std::set<std::string> preloaded_;               // asked for by preload(): kept
  std::set<std::string> taken_;                   // held by a renderer's texture now
  std::size_t decodes_ = 0;
  std::thread preloader_;
};

}  // namespace engine::desktop
