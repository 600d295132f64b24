#pragma once

#include <vector>

#include "GameScene.h"
#include "engine/Game.h"

// The first screen of every launch: a full-screen picture with the title, shown for 2.5 s before
// it hands over to the main menu. It has no controls; a touch is only logged.
class LoadingScreen : public GameScene {
 public:
  explicit LoadingScreen(std::shared_ptr<GameState> game);
  ~LoadingScreen() override;
  bool init() override;
  void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

  // A new scene holding a new loading screen. Should the layer fail to build, the scene stays
  // empty (and the failure is logged) so that the launch still has a scene to run.
  static engine::Scene* createScene(const std::shared_ptr<GameState>& game);
  static LoadingScreen* create(std::shared_ptr<GameState> game) {
    return engine::createZeroFilled<LoadingScreen>(std::move(game));
  }
  // A loading screen on its own (no game running), with a state of its own.
  static LoadingScreen* create() {
    return engine::createZeroFilled<LoadingScreen>(std::shared_ptr<GameState>());
  }

  void CallMainMenu();
  void TouchOnSprite();
  engine::Vec2 GetPositionMin(engine::Vec2 p) const;

  engine::Sprite* BG = nullptr;
  engine::Sprite* Title = nullptr;
  engine::TouchListener* touchListener = nullptr;
};
