#pragma once

#include <string>
#include <vector>

#include "GameScene.h"
#include "GrownUps.h"
#include "engine/Game.h"

// The title screen: Santa walks in, the controls slide, pop and drop into place, a welcome voice
// plays and only then do taps count. Three tap targets: more games, play, and Santa's laugh.
// Once in place the controls wobble, and bursts of stars come about every second.
class MainMenu : public GameScene {
 public:
  explicit MainMenu(std::shared_ptr<GameState> game);
  ~MainMenu() override;
  bool init() override;
  void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

  static MainMenu* create(std::shared_ptr<GameState> game) {
    return engine::createZeroFilled<MainMenu>(std::move(game));
  }
  // A main menu on its own (no game running), with a state of its own.
  static MainMenu* create() {
    return engine::createZeroFilled<MainMenu>(std::shared_ptr<GameState>());
  }

  GrownUps* grownUps() override { return &grownUpPanels; }
  // Here the back key would leave the app: behind the parent gate.
  bool backLeavesApp() const override { return true; }
  std::vector<engine::Rect> ControlBoxes() const override;
  // Every picture the menu shows (its lock's too): decoded ahead while the loading screen shows.
  static std::vector<std::string> Pictures();

  void TouchOnSprite();
  engine::Vec2 GetPositionMin(engine::Vec2 p) const;
  engine::Vec2 GetPositionMinPhone(engine::Vec2 p) const;
  void TouchEnable(bool on);
  void CallSound(const std::string& file);

  void BubbleAdd();
  void StarAnimation_1();
  void StarAnimation_2();

  engine::Vec2 touchPoint;
  engine::Sprite* BG = nullptr;
  engine::Sprite* Santa = nullptr;
  engine::Sprite* Shadow = nullptr;
  engine::Sprite* Bt_More = nullptr;
  engine::Sprite* Bt_Play = nullptr;
  engine::Sprite* Title = nullptr;
  engine::TouchListener* touchListener = nullptr;
  // The parents' lock, the question and the corner over this scene.
  GrownUps grownUpPanels{*this};

 private:
  void placeSprites();
  void startEntrance();
  void burstStars(int burst);  // index into the star table: 0 for StarAnimation_1, 1 for _2
};
