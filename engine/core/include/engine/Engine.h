#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/GameKey.h"
#include "engine/Platform.h"
#include "engine/Touch.h"
#include "engine/TouchTracker.h"
#include "engine/Types.h"
#include "engine/Viewport.h"

namespace engine {

class Scene;

// Paces frames from any clock: the delta of each frame (never more than a few intervals after
// a stall, so that a dragged window or a busy machine never becomes a jump), and when the next
// one is due. Seconds on the platform's own clock; the first frame is due one interval after
// start. The Engine paces with it; it is public for its tests.
class FramePacer {
 public:
  static constexpr double kMostIntervalsPerFrame = 3.0;
  // How early a display's callback may come and still be the frame that is due.
  static constexpr double kEarlyCallback = 0.002;
  void start(double now);
  // The delta of a frame that starts now.
  double frameDelta(double now, double interval);
  // The time that really passed before the frame frameDelta last gave (not bounded).
  double lastElapsed() const { return elapsed_; }
  // For a platform that waits for its frames itself: when the frame after the one due now is
  // due; after a stall the schedule starts again from now rather than racing to catch up.
  double nextDeadline(double now, double interval);
  // For a display that calls back at its own rate (the browser's animation frames, the
  // choreographer): whether the callback now is a frame of the game's, so that a display
  // faster than the interval skips some; after a stall the schedule catches up for at most
  // two intervals.
  bool frameDue(double now, double interval);

 private:
  double last_ = 0.0;
  double deadline_ = 0.0;
  double elapsed_ = 0.0;
};

// The engine running on one platform, and the only way from a platform into it. Making one
// installs the platform's services (the only place that does); destroying it ends the scenes,
// resets the frame loop and uninstalls them. One at a time per process.
//
// The platform reports and the engine decides: when a frame runs and its delta (from a
// display's callbacks or a clock), whether it drew and so is presented, when the display's
// callbacks may stop (nothing moves) and when they are wanted again, when the work the first
// frame did not need may start, where the scene lands in the output (the fit) and so where a
// pointer lands in the scene, and how a mouse becomes a finger.
class Engine {
 public:
  explicit Engine(Platform& platform);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Platform& platform() { return platform_; }

  // The host loads the library and the engine starts the application: the sounds it wants
  // ready are handed to the audio service, then context attributes, then launch finished.
  void launch();
  bool launched() const { return launched_; }

  // --- frames ---
  struct FrameResult {
    bool present = false;   // the frame drew: put it on screen, then call presented()
    bool callAgain = true;  // false: nothing moves; stop asking for callbacks until asked
  };
  // A display called back at `now` (seconds on its clock, any origin): the game's frame when
  // one is due (a display faster than the game's interval skips some). A callback long after
  // the last, or before it (a clock started afresh), starts the pacing again.
  FrameResult displayFrame(double now);
  // A platform that keeps time itself: the frame at `now`, its delta from the last one.
  FrameResult clockFrame(double now);
  // When the frame after this one is due, for a platform that waits for it itself.
  double nextFrameAt(double now);
  // One frame of exactly dt seconds (a script, a virtual clock). True when the frame drew.
  bool frame(double dt);
  // The same, `clockDt` seconds after the last frame on the platform's clock (the timers on the
  // clock count those).
  bool frame(double dt, double clockDt);
  // The frame that drew is on screen.
  void presented();
  bool animating() const;
  float animationInterval() const;
  // Nothing moves (see Director::isIdle).
  bool idle() const;

  // --- the output ---
  // The output is this many pixels (a new window, surface or canvas size): the scene keeps the
  // size it was laid out for and is fitted in, letterboxed, inside the output's safe insets
  // (a screen's cutout and system bars); the next frame draws.
  void resized(Size outputPixels, Insets safe = {});
  // The platform's view itself took another size after launch (platform.viewSize() changed, a
  // window resized in split screen): fitted at once, and the game lays itself out anew for it
  // (Application::layoutChanged); before launch, or at the same size, as resized().
  void viewResized(Size outputPixels, Insets safe = {});
  // The user chose other languages (platform.languages() changed while the game runs): the
  // game reads them anew, for what it shows next.
  void languagesChanged();
  const Viewport& viewport() const { return viewport_; }
  Vec2 pixelToView(Vec2 pixel) const { return viewport_.pixelToView(pixel); }
  Vec2 viewToPixel(Vec2 view) const;  // a view point (top left origin) to its output pixel
  // The platform's renderer came or went (a surface made or lost): the engine draws with
  // whatever platform.renderer() is now.
  void rendererChanged();
  // Draws the running scene now, whatever changed (a screenshot of what is on screen).
  void drawNow();
  Scene* runningScene() const;

  // --- input, as it arrives, between frames ---
  // View points: origin top left, in points.
  void touch(TouchPhase phase, const std::vector<Vec2>& viewPoints);  // ids 0, 1, ... in order
  void touch(TouchPhase phase, const std::vector<Touch>& touches);    // ids of the platform's
  void tap(Vec2 viewPoint);  // began then ended, no frame between
  // Fingers of a touch screen by the platform's own id for them, at output pixels: each is a
  // touch with the smallest free id (TouchTracker).
  void fingerDown(long long id, Vec2 pixel);
  void fingersMoved(const std::vector<std::pair<long long, Vec2>>& pixels);
  void fingerUp(long long id, Vec2 pixel);
  // The mouse's main button is one finger while it is down; moves without it are nothing.
  enum class MouseAction { Down, Move, Up };
  void mouse(MouseAction action, Vec2 pixel);
  // The key: what the game does with it itself, else its tap, when the running scene has
  // something under that key.
  void key(GameKey key);
  std::optional<Vec2> keyTapPoint(GameKey key) const;
  // Whether key() does anything with the key (else it is the system's: the back key leaves).
  bool wantsKey(GameKey key) const;
  // Whether the game keeps the child in (its parent gate is on): a page asks for full screen.
  bool keepsChildIn() const;

  // --- the app ---
  void background();  // hidden: the application's background hook
  void foreground();  // shown again: its foreground hook, a fresh picture, frames paced afresh
  // The view is shown anew (exposed, the window back in front): the next frame draws.
  void redraw();

 private:
  void installServices();
  // Something happened that may move the scene: frames again if they had stopped.
  void wake();
  void dispatch(const std::optional<TouchTracker::Event>& event);

  Platform& platform_;
  bool launched_ = false;
  std::vector<Touch> touches_;  // kept so that a steady stream of touches allocates nothing
  FramePacer pacer_;
  bool paced_ = false;         // the pacer has started on the platform's clock
  double lastCallback_ = 0.0;  // the last display callback's time
  bool callbacksStopped_ = false;
  bool firstFrameShown_ = false;
  Viewport viewport_;
  Size outputPixels_;
  TouchTracker fingers_;
  bool mouseDown_ = false;
};

}  // namespace engine
