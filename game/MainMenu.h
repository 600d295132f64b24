#pragma once

#include <string>
#include <vector>

#include "engine/Game.h"

// The title screen: Santa walks in, the controls slide, pop and drop into place, a welcome voice
// plays and only then do taps count. Three tap targets: more games, play, and Santa's laugh.
// Once in place the controls wobble, and bursts of stars come about every second.
class MainMenu : public engine::Layer {
 public:
  MainMenu();
  ~MainMenu() override;
  bool init() override;
  void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

  static MainMenu* create() { return engine::createZeroFilled<MainMenu>(); }

  void TouchOnSprite();
  engine::Vec2 GetPositionMin(engine::Vec2 p) const;
  engine::Vec2 GetPositionMinPhone(engine::Vec2 p) const;
  void TouchEnable(bool on);
  void CallSound(const std::string& file);

  void BubbleAdd();
  void StarAnimation_1();
  void StarAnimation_2();

  engine::Size winSize;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float scaleMin = 0.0f;
  float scaleMax = 0.0f;
  engine::Vec2 touchPoint;
  engine::Sprite* BG = nullptr;
  engine::Sprite* Santa = nullptr;
  engine::Sprite* Shadow = nullptr;
  engine::Sprite* Bt_More = nullptr;
  engine::Sprite* Bt_Play = nullptr;
  engine::Sprite* Title = nullptr;
  engine::TouchListener* touchListener = nullptr;

 private:
  void placeSprites();
  void startEntrance();
  void burstStars(int burst);  // index into the star table: 0 for StarAnimation_1, 1 for _2
};
