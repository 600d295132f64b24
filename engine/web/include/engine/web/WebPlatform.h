#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace engine::web {

// The toy in a web page (emscripten): the frame loop on the browser's animation frames at the
// game's interval, WebGL through the shared OpenGL ES 2.0 renderer, pointer and touch input
// (every finger one touch, the mouse one finger), the keyboard row, no scrolling, zooming or
// selection under a child's hands, the canvas fitted to the window at the device's pixel ratio
// and letterboxed, Web Audio (the notes decoded before the first key can be struck, each effect
// a buffer source started in the same task as its touch), the store in the page's local
// storage, the game's requests to its host handed to the page (its hooks, or share through
// the browser's share sheet), the log in the console, and with ?trace the protocol's trace in
// window.pocketMelody.
class WebPlatform {
 public:
  // loadGame creates the application, as the host's library load does.
  explicit WebPlatform(std::function<void()> loadGame);
  ~WebPlatform();
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;
  bool start();  // launches the game and hands the frames to the browser

  // The page's options, from its address (index.html?NAME): whether one is given; and one
  // that is a level from 0 to 1, or nothing (absent, or no such number).
  static bool pageOption(const char* name);
  static std::optional<float> pageLevel(const char* name);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::web
