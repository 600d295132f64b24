#pragma once

#include <memory>

#include "GameScene.h"
#include "Settings.h"
#include "engine/Game.h"
#include "engine/Platform.h"

// The one application object of the process: the engine starts, pauses and resumes the game
// through it. The host glue creates it when the library is loaded and never destroys it.
class GameApplication : public engine::Application {
 public:
  // `choices`: a platform's own options for a parent, written at launch.
  explicit GameApplication(ParentsChoices choices = {}) : choices_(choices) {}
  ~GameApplication() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void initGLContextAttrs() override;
  std::vector<std::string> soundsToPreload() const override;
  // All but the grown-ups' panels (opened now and then, by a parent) and the loading screen
  // (shown once, first).
  bool decodesAhead(const std::string& file) const override;
  // The main menu's while the loading screen shows; the play area's once it has gone.
  bool decodesAheadFirst(const std::string& picture) const override;
  std::optional<engine::Vec2> keyTapPoint(const engine::GameKey& key) const override;
  bool takesKey(const engine::GameKey& key) const override;
  void keyPressed(const engine::GameKey& key) override;
  bool keepsChildIn() const override;
  // The screen that runs (or is about to) built anew for the window's new size.
  void layoutChanged() override;

  // The game's state for this run (from the launch on), handed to every scene.
  const std::shared_ptr<GameState>& state() const { return state_; }

 private:
  ParentsChoices choices_;
  std::shared_ptr<GameState> state_;
};
