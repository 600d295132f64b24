/*
 * Checks the path from a desktop key to its effect in the game: a scancode becomes a game key, the
 * game gives that key a view point, and a touch there must do what a finger would. The tests share
 * the Director singleton, so a scene is shown only after a reset, and the point must be asked for
 * while that scene is running.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "GameApplication.h"
#include "MainMenu.h"
#include "PlayArea.h"
#include "engine/Game.h"
#include "engine/desktop/Keys.h"

namespace {

// The view point a key taps in the running scene: the desktop's key, as the game places it.
std::optional<engine::Vec2> keyboardTapPoint(int scancode, engine::Scene* running) {
  const auto key = engine::desktop::gameKeyFor(scancode);
  // The scene serves only for this check and is not passed on; the game works out the point
  // without it.
  if (!key || running != engine::Director::getInstance()->getRunningScene()) return std::nullopt;
  const GameApplication game;
  return game.keyTapPoint(*key);
}

class Keyboard : public ::testing::Test {
 protected:
  // Also called by hand inside tests that show more than one scene, to start each from a clean
  // Director.
  void SetUp() override {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setWinSize({1136, 640});
    engine::setContentRoot(PMP_CONTENT_DIR);
  }
  void TearDown() override { engine::Director::getInstance()->reset(); }

  engine::Scene* show(engine::Layer* layer) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    engine::Director::getInstance()->runWithScene(scene);
    // A frame of no length lets the scene run once without moving its animations on.
    engine::Director::getInstance()->runFrame(0.0);
    return scene;
  }
  static void tap(engine::Vec2 view) {
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Both phases carry the same touch id and place, with no frame between them, so this is a
    // press without any drag.
    const std::vector<engine::Touch> touch{engine::Touch(0, view)};
    dispatcher->dispatchTouches(engine::TouchPhase::Began, touch);
    dispatcher->dispatchTouches(engine::TouchPhase::Ended, touch);
  }
};

// Each key of the row lights its own key of the instrument when its tap point is tapped.
TEST_F(Keyboard, RowStrikesKeysOneToElevenInOrder) {
  // Scancodes name positions on the keyboard, not letters, so the row stays in place under other
  // layouts.
  const SDL_Scancode row[] = {SDL_SCANCODE_A,         SDL_SCANCODE_S,         SDL_SCANCODE_D,
                              SDL_SCANCODE_F,         SDL_SCANCODE_G,         SDL_SCANCODE_H,
                              SDL_SCANCODE_J,         SDL_SCANCODE_K,         SDL_SCANCODE_L,
                              SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE};
  for (int n = 1; n <= 11; ++n) {
    // A fresh scene for each key, so that a light still lit by the previous strike cannot spoil
    // the check that all others are dark.
    SetUp();
    engine::Scene* scene = show(PlayArea::create());
    const auto point = keyboardTapPoint(row[n - 1], scene);
    ASSERT_TRUE(point.has_value()) << "key " << n;
    tap(*point);
    engine::Director::getInstance()->runFrame(1.0 / 60);
    for (int other = 1; other <= 11; ++other) {
      const engine::Node* light = scene->findNamed("Light_Key_" + std::to_string(other));
      ASSERT_NE(light, nullptr);
      EXPECT_EQ(light->isVisible(), other == n) << "key " << n << ", light " << other;
    }
  }
}

// With the settings closed the back button lies under the settings button: Escape taps there
// and the settings fan out, the back button travelling to its place.
TEST_F(Keyboard, EscapeTapsWhereTheBackButtonIs) {
  engine::Scene* scene = show(PlayArea::create());
  engine::Node* back = scene->findNamed("Bt_Back");
  ASSERT_NE(back, nullptr);
  const auto point = keyboardTapPoint(SDL_SCANCODE_ESCAPE, scene);
  ASSERT_TRUE(point.has_value());
  EXPECT_FLOAT_EQ(point->x, back->getPositionX());
  // Nodes measure y from the bottom and view points from the top of the 640 high view: a node at
  // 40 is tapped at 600.
  EXPECT_FLOAT_EQ(point->y, 640.0f - back->getPositionY());
  // Kept before the tap, since the node itself moves during the half second of frames below.
  const float closedX = back->getPositionX();
  tap(*point);
  for (int i = 0; i < 30; ++i) engine::Director::getInstance()->runFrame(1.0 / 60);
  EXPECT_GT(back->getPositionX(), closedX + 50.0f);
}

TEST_F(Keyboard, OtherKeysAndOtherScenesTapNothing) {
  engine::Scene* play = show(PlayArea::create());
  EXPECT_FALSE(keyboardTapPoint(SDL_SCANCODE_Z, play).has_value());
  EXPECT_FALSE(keyboardTapPoint(SDL_SCANCODE_RETURN, play).has_value());
  // The play area is still running here, so a null scene fails the comparison although A is a
  // known key.
  EXPECT_FALSE(keyboardTapPoint(SDL_SCANCODE_A, nullptr).has_value());
  SetUp();
  engine::Scene* menu = show(MainMenu::create());
  // The scene matches this time, so the refusal comes from the game: it has no tap point for these
  // keys on the menu.
  EXPECT_FALSE(keyboardTapPoint(SDL_SCANCODE_A, menu).has_value());
  EXPECT_FALSE(keyboardTapPoint(SDL_SCANCODE_ESCAPE, menu).has_value());
}

}  // namespace
