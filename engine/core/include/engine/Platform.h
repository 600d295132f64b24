#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Touch.h"
#include "engine/Types.h"

namespace engine {

class AudioEngine;
class EngineObserver;
class KeyValueStore;
class Renderer;

// Everything a platform provides to the engine. One object per process; the engine takes
// every service from it when an Engine is made on it, and gives them back when that Engine
// goes. engine/PLATFORMS.md says how to add a platform; the headless platform
// (engine/headless) is the smallest complete one.
//
// The platform owns the loop: it reads its clock, calls Engine::frame() at the animation
// interval (FramePacer paces it from any clock), and hands input to Engine::touch() and
// Engine::key() as it arrives. The services must outlive the Engine made on them.
class Platform {
 public:
  virtual ~Platform() = default;

  // The window (or canvas, or device screen) the game lays itself out for, in points.
  virtual Size viewSize() const = 0;
  // Where the game's bare content names (pictures, sounds) are found.
  virtual std::string contentRoot() const = 0;
  // Draws frames; null: nothing is drawn (no display).
  virtual Renderer* renderer() = 0;
  virtual AudioEngine& audio() = 0;
  virtual KeyValueStore& store() = 0;
  // The log sink and the engine's reports (scenes requested and shown, listeners, ...).
  virtual EngineObserver& observer() = 0;
  // The host loads the game's library: on a device the Java VM runs JNI_OnLoad; elsewhere the
  // platform does what stands in for it (the stand-in VM, or a plain call of the entry point
  // without a VM). Afterwards an Application is registered, or the launch warns and stops.
  virtual void loadGame() = 0;
  // A platform that hands the toy to a child (the device, the web page): the game starts
  // guarded there at a first run. Elsewhere (the simulator, the desktop) a parent plays.
  virtual bool handsToChild() const { return false; }
  // The seed of the game's chance (the questions for grown-ups): fresh on every run, except
  // where runs must repeat (the simulator), which gives a fixed one.
  virtual std::uint32_t randomSeed() const;
  // The game asks to leave the app (the system's back key on the main menu, past the parent
  // gate); a platform without a system to go back to stays.
  virtual void leave() {}
};

// A key of a keyboard, in the toy's own words: the row that plays the instrument (1..11 from
// the left of the home row) and the key that goes back. Each platform maps its key codes here.
struct GameKey {
  enum class Kind { Row, Back };
  Kind kind = Kind::Row;
  int index = 0;  // 1..11 for Row
};

// The engine running on one platform. Making one installs the platform's services (the only
// place that does); destroying it ends the scenes, resets the frame loop and uninstalls them.
// One at a time per process.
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

  // One frame of dt seconds when the animation runs (it does nothing in the background). True
  // when the frame drew, so that the platform presents only then.
  bool frame(double dt);
  bool animating() const;
  float animationInterval() const;
  // Nothing moves (see Director::isIdle): a platform called back by its display may stop
  // asking for frames until the next input, until it is shown again or resized.
  bool idle() const;

  // Input, as it arrives, between frames. View points: origin top left, in points.
  void touch(TouchPhase phase, const std::vector<Vec2>& viewPoints);  // ids 0, 1, ... in order
  void touch(TouchPhase phase, const std::vector<Touch>& touches);    // ids of the platform's
  void tap(Vec2 viewPoint);  // began then ended, no frame between
  // The key: what the game does with it itself, else its tap, when the running scene has
  // something under that key.
  void key(GameKey key);
  std::optional<Vec2> keyTapPoint(GameKey key) const;
  // Whether key() does anything with the key (else it is the system's: the back key leaves).
  bool wantsKey(GameKey key) const;
  // Whether the game keeps the child in (its parent gate is on): a page asks for full screen.
  bool keepsChildIn() const;

  void background();  // the application's background hook
  void foreground();
  // The view is shown anew (resized, exposed): the next frame draws.
  void redraw();

 private:
  Platform& platform_;
  bool launched_ = false;
  std::vector<Touch> touches_;  // kept so that a steady stream of touches allocates nothing
};

// Paces frames from any clock: the delta of each frame (never more than a few intervals after
// a stall, so that a dragged window or a busy machine never becomes a jump), and when the next
// one is due. Seconds on the platform's own clock; the first frame is due one interval after
// start.
class FramePacer {
 public:
  static constexpr double kMostIntervalsPerFrame = 3.0;
  // How early a display's callback may come and still be the frame that is due.
  static constexpr double kEarlyCallback = 0.002;
  void start(double now);
  // The delta of a frame that starts now.
  double frameDelta(double now, double interval);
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
};

}  // namespace engine
