#pragma once

#include "GameScene.h"
#include "engine/Game.h"

// Switches between the main screens; every switch builds the target screen anew, handed the
// game's state.
class SceneManager {
 public:
  SceneManager() = delete;
  static void OnMainMenu(const std::shared_ptr<GameState>& game);
  static void OnPlayArea(const std::shared_ptr<GameState>& game);
  static void go(engine::Layer* layer);
};
