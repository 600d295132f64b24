#pragma once

#include <utility>

#include "engine/Game.h"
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
  bool takesKey(const engine::GameKey& key) const override;
  void keyPressed(const engine::GameKey& key) override;
  bool keepsChildIn() const override;

  // The parent gate as the store held it at launch, kept here as the parents' corner changes
  // it, so that the toy asks the store nothing more while it is played. Unnamed: the store does
  // not name it (the toy as it always was).
  enum class Gate { Unnamed, On, Off };
  Gate gate = Gate::Unnamed;
  // The sum the question for grown-ups asked last: the next one is another.
  std::pair<int, int> lastQuestion{0, 0};
  // The running game's application object, or null (tests that build a scene on its own).
  static GameApplication* Current();
};
