#pragma once

#include "engine/Game.h"

// Switches between the main screens; every switch builds the target screen anew.
class SceneManager {
 public:
  SceneManager() = delete;
  static void OnMainMenu();
  static void OnPlayArea();
  static void go(engine::Layer* layer);
};
