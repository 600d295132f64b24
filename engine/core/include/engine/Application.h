#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

struct GameKey;

// The game's application object. Constructing one registers it as the process-wide instance;
// the platform then calls initGLContextAttrs(), creates nothing itself, and calls
// applicationDidFinishLaunching() once.
class Application {
 public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application();
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void setAnimationInterval(float seconds);  // forwards to the director
  virtual void initGLContextAttrs() {}

  // What the game asks of every platform, so that no platform needs to know the game:
  // the short sounds to have decoded before the first touch (the notes first) ...
  virtual std::vector<std::string> soundsToPreload() const { return {}; }
  // ... and the view point that a key of the keyboard taps in the running scene, if any.
  virtual std::optional<Vec2> keyTapPoint(const GameKey& key) const;

  static Application* getInstance();  // null before one is made
};

}  // namespace engine
