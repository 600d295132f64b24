#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Touch.h"
#include "engine/Types.h"
#include "engine/desktop/Offscreen.h"
#include "engine/desktop/SceneRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace engine {
class Engine;
}

namespace engine::gles2 {
class Gles2Renderer;
}

namespace engine::desktop {

// The game's window: an SDL window with an SDL renderer (hardware where there is one,
// software otherwise), high-DPI aware. Sizes in points are what the game sees; pixels are
// what is drawn. Where the scene lands in the pixels (the letterbox of a resized window) is
// the engine's fit, handed to whichever renderer draws.
//
// Without a display the same class draws into a memory surface with the software renderer
// (openOffscreen), for scripted runs and screenshots.
class DesktopWindow {
 public:
  struct Options {
    Size points{1136.0f, 640.0f};
    bool fullscreen = false;
    // Draw with the OpenGL ES 2.0 renderer (an SDL GL ES context) instead of SDL's renderer.
    bool gles2 = false;
  };
  DesktopWindow();
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Starts SDL's video and opens the window; false with *error when there is no display.
  bool open(const std::string& title, const Options& options, std::string* error);
  // A window-less drawing surface of `points` pixels; false with *error on failure.
  bool openOffscreen(Size points, std::string* error);
  bool isOffscreen() const { return surface_ != nullptr; }
  SDL_Window* sdlWindow() const { return window_; }  // null off-screen

  // The size a fullscreen window will have, in points, before it is opened.
  static bool desktopSizeInPoints(Size& points, std::string* error);

  void setTitle(const std::string& title);
  Size windowPoints() const;                                  // the window's size in points now
  Size outputPixels() const;                                  // the renderer's output in pixels
  SceneRenderer& sceneRenderer() { return *sceneRenderer_; }  // SDL's renderer only
  // Whichever renderer draws this window: SDL's, or OpenGL ES 2.0.
  engine::Renderer& drawing();
  bool usesGles2() const { return glContext_ != nullptr; }
  bool vsync() const { return vsync_; }
  // Frames every `interval` seconds: true when the display's vertical sync does the pacing (it
  // refreshes at that rate and the renderer waits for it); otherwise vsync is turned off and
  // the caller paces frames by the clock.
  bool pacedByDisplay(float interval);
  void stopWaitingForDisplay();  // presents return at once (a script run as fast as it can)
  std::string describe() const;  // video driver, renderer, sizes

  // Window point (mouse and touch coordinates) to the output's pixel under it.
  Vec2 windowToPixel(Vec2 windowPoint) const;
  // What has been drawn since the last present(), row by row from the top; call before
  // present().
  bool readFrame(Frame& frame, std::string* error);
  // Writes what has been drawn since the last present() as a PNG; call before present().
  bool saveScreenshot(const std::string& path, std::string* error);
  void present();

 private:
  bool makeRenderer(std::string* error);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool videoStarted_ = false;
  bool vsync_ = false;
  bool software_ = false;        // SDL's software renderer: it draws only what changed
  std::vector<SDL_Rect> rects_;  // scratch: the boxes a present puts on screen
  Size scenePoints_{1136.0f, 640.0f};
  std::unique_ptr<SceneRenderer> sceneRenderer_;
  void* glContext_ = nullptr;
  std::unique_ptr<gles2::Gles2Renderer> glRenderer_;
  bool makeGlRenderer(std::string* error);
};

// SDL's mouse and touch screen events, reported to the engine at the output's pixels: the
// left button as the mouse (the engine makes it a finger), and each finger of a touch screen
// by SDL's id for it.
class TouchInput {
 public:
  // True when the event was a pointer event (handled or ignored on purpose).
  bool handle(const SDL_Event& event, const DesktopWindow& window, Engine& engine);
};

}  // namespace engine::desktop
