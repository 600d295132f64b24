#pragma once

#include <vector>

#include "engine/Game.h"

// The first screen of every launch: a full-screen picture with the title, shown for 2.5 s before
// it hands over to the main menu. It has no controls; a touch is only logged.
class LoadingScreen : public engine::Layer {
 public:
  LoadingScreen();
  ~LoadingScreen() override;
  bool init() override;
  void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

  // A new scene holding a new loading screen. Should the layer fail to build, the scene stays
  // empty (and the failure is logged) so that the launch still has a scene to run.
  static engine::Scene* createScene();
  static LoadingScreen* create() { return engine::createZeroFilled<LoadingScreen>(); }

  void CallMainMenu();
  void TouchOnSprite();
  engine::Vec2 GetPositionMin(engine::Vec2 p) const;

  engine::Size winSize;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float scaleMin = 0.0f;
  engine::Sprite* BG = nullptr;
  engine::Sprite* Title = nullptr;
  engine::TouchListener* touchListener = nullptr;
};
