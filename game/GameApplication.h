#pragma once

#include "engine/Engine.h"
#include "engine/Platform.h"

// The one application object of the process: the engine starts, pauses and resumes the game
// through it. The host glue creates it when the library is loaded and never destroys it.
class GameApplication : public engine::Application {
 public:
  GameApplication() = default;
  ~GameApplication() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void initGLContextAttrs() override;
  std::vector<std::string> soundsToPreload() const override;
  std::optional<engine::Vec2> keyTapPoint(const engine::GameKey& key) const override;
};
