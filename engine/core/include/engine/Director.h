#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ActionManager.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/Types.h"
#include "engine/Window.h"

namespace engine {

class Scene;

// The frame loop and everything a scene runs on. One per process.
//
// A frame (runFrame): the pending scene swap takes effect (the old scene exits, its actions,
// timers and listener stop, it is released; the new one enters), then timers and then actions
// advance by the frame's delta, then the renderer draws (once there is a running scene; it is
// never handed null) if anything on screen changed since it last drew, then the autorelease
// pool is drained.
class Director {
 public:
  static Director* getInstance();

  WindowTitle* getWindowTitle() const { return view_; }
  void setWindowTitle(WindowTitle* view);  // retained

  Size getWinSize() const { return winSize_; }     // window size in points
  void setWinSize(Size size) { winSize_ = size; }  // the platform's
  // The whole output in world points: the window's rect, or more where the scene is fitted
  // inside a screen's insets or letterboxed (a background drawn out to the edges covers it).
  Rect getVisibleRect() const {
    return visible_.width() > 0.0f ? visible_ : Rect{0.0f, 0.0f, winSize_.width, winSize_.height};
  }
  void setVisibleRect(Rect rect) { visible_ = rect; }  // the engine's, at each fit

  void setDisplayStats(bool on);
  bool isDisplayStats() const { return displayStats_; }
  void setAnimationInterval(float seconds);
  float getAnimationInterval() const { return interval_; }
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animating_; }

  void runWithScene(Scene* scene);  // the first scene; shown at the next frame
  void replaceScene(Scene* scene);  // at once, no transition: swapped at the next frame
  Scene* getRunningScene() const { return running_; }
  Scene* getNextScene() const { return next_; }

  // View point (top-left origin) to world point (bottom-left origin).
  Vec2 convertToGL(Vec2 viewPoint) const { return {viewPoint.x, winSize_.height - viewPoint.y}; }

  TextureCache* getTextureCache() { return &textures_; }
  void purgeTextureCache();  // empties the texture cache; reported to the observer
  Scheduler* getScheduler() { return &scheduler_; }
  ActionManager* getActionManager() { return &actions_; }
  EventDispatcher* getEventDispatcher() { return &events_; }

  void setRenderer(Renderer* renderer) {  // not owned
    renderer_ = renderer;
    redrawWanted_ = true;
  }
  Renderer* getRenderer() const { return renderer_; }
  // Something outside the scene changed what the screen shows (a resize, an exposure): the
  // next frame draws even if nothing in the scene moved.
  void requestRedraw() { redrawWanted_ = true; }
  // Nothing moves: no scene waits to come on screen, no action or timer runs, and what is on
  // screen was drawn. A platform called back by its display may stop asking for frames until
  // the next input or change (a still toy costs a tablet no battery, and a browser delivers a
  // touch at once to a page without a frame loop).
  bool isIdle() const;
  // Whether the last frame drew (a frame in which nothing on screen changed draws nothing, and
  // the platform then presents nothing).
  bool lastFrameDrew() const { return lastFrameDrew_; }

  // --- driven by the platform ---
  void runFrame(double dt);  // one frame, whatever isAnimating() says (the platform decides)
  // The same, with the time that really passed on the platform's clock since the last frame
  // (more than dt when frames come slower than dt's bound): the timers on the clock count it.
  void runFrame(double dt, double clockDt);
  // Frames begun so far. A frame is counted as it starts, so everything that runs inside frame k
  // (scene swap, timers, actions, drawing) sees k; the first frame is 1, and between frames
  // the count is that of the last frame run.
  std::uint64_t getFrameCount() const { return frames_; }
  // Ends the running and pending scenes, drops every action, timer and listener, drains the
  // pool and restores the defaults: the state of a fresh process (tests, end of a run).
  void reset();

 private:
  Director() = default;
  void swapScene();

  WindowTitle* view_ = nullptr;
  Size winSize_{1136.0f, 640.0f};
  Rect visible_;  // empty: the window's rect
  bool displayStats_ = false;
  float interval_ = 1.0f / 60.0f;
  bool animating_ = true;
  Scene* running_ = nullptr;
  Scene* next_ = nullptr;
  TextureCache textures_;
  Scheduler scheduler_;
  ActionManager actions_;
  EventDispatcher events_;
  Renderer* renderer_ = nullptr;
  bool redrawWanted_ = true;
  bool lastFrameDrew_ = false;
  std::uint64_t drawnRevision_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace engine
