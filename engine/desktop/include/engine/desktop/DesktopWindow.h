#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Touch.h"
#include "engine/TouchTracker.h"
#include "engine/Types.h"
#include "engine/desktop/Offscreen.h"
#include "engine/desktop/SceneRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace engine::gles2 {
class Gles2Renderer;
}

namespace engine::desktop {

// The game's window: an SDL window with an SDL renderer (hardware where there is one,
// software otherwise), high-DPI aware. Sizes in points are what the game sees; pixels are
// what is drawn. The scene keeps the size in points it was laid out for; when the window is
// resized the picture is scaled uniformly to fit and centred (letterbox), and touches are
// mapped back through the same viewport, so a tap still lands where the picture is.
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
  Size windowPoints() const;  // the window's size in points now
  Size outputPixels() const;  // the renderer's output in pixels
  // The scene's size in points; the viewport is recomputed from the output's size.
  void setScenePoints(Size points);
  void refreshViewport();  // after a resize or a move to a screen of another density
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

  // Window point (mouse and touch coordinates) to a view point of the scene.
  Vec2 windowToView(Vec2 windowPoint) const;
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
  Size scenePoints_{1136.0f, 640.0f};
  std::unique_ptr<SceneRenderer> sceneRenderer_;
  Viewport viewport_;  // where the scene is drawn in the output, whichever renderer draws
  void* glContext_ = nullptr;
  std::unique_ptr<gles2::Gles2Renderer> glRenderer_;
  bool makeGlRenderer(std::string* error);
};

// Mouse and touch screen to the engine's touch events. The mouse is one finger (id 0) while
// its left button is down; with a touch screen every finger is a touch with the smallest free
// id, and each event carries all fingers that are down (the first finger down comes first),
// except began and ended, which carry the fingers that came down or went up. Touches go to
// the director's event dispatcher at once.
class TouchInput {
 public:
  // True when the event was a pointer event (handled or ignored on purpose).
  bool handle(const SDL_Event& event, const DesktopWindow& window);
  void tap(Vec2 viewPoint);  // began then ended at once, as a finger would
  bool mouseDown() const { return mouseDown_; }

 private:
  bool mouseDown_ = false;
  TouchTracker fingers_;  // by SDL finger id
};

}  // namespace engine::desktop
