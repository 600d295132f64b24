// A page fetches the menu's content and the rest after the game has started: the loading screen
// stays until the menu's has arrived, a tap on Play (or on the lock, or on a button the parent
// gate guards) waits for the rest and goes on as soon as it has come, and a screen that needs
// nothing more goes at once.

#include <gtest/gtest.h>

#include <string>

#include "ParentsCorner.h"
#include "WholeGame.h"

namespace {

using whole_game::Game;

std::string Running(Game& game) {
  return game.Layer() != nullptr ? game.Layer()->getName() : std::string();
}

TEST(ContentArrival, TheLoadingScreenStaysUntilTheMenusContentHasCome) {
  engine::headless::HeadlessPlatform platform;
  GameApplication app;
  platform.setArrived("menu", false);
  platform.setArrived("rest", false);
  platform.launch();
  platform.advance(6.0);
  EXPECT_EQ(platform.trace().count("scene-shown", {{"layer", "MainMenu"}}), 0u);
  platform.setArrived("menu", true);
  platform.advance(0.3);
  EXPECT_EQ(platform.trace().count("scene-shown", {{"layer", "MainMenu"}}), 1u)
      << "within a tenth of a second or two of its arrival";
}

TEST(ContentArrival, PlayTappedBeforeTheRestHasComeGoesOnOnceItHas) {
  Game game;
  game.platform.setArrived("rest", false);
  game.Tap("Bt_Play");
  game.platform.advance(3.0);
  EXPECT_EQ(Running(game), "MainMenu") << "no play area without its pictures";
  game.Tap("Bt_Play");  // a second impatient tap waits with the first
  game.platform.advance(1.0);
  EXPECT_EQ(game.platform.trace().count("scene-shown", {{"layer", "PlayArea"}}), 0u);
  game.platform.setArrived("rest", true);
  game.platform.advance(1.0);
  ASSERT_EQ(Running(game), "PlayArea");
  EXPECT_EQ(game.platform.trace().count("scene-shown", {{"layer", "PlayArea"}}), 1u);
  game.platform.trace().clear();
  game.Tap("Key_3");
  EXPECT_EQ(game.platform.trace().count("audio",
                                        {{"op", "play-effect"}, {"file", "piano_white_key3.mp3"}}),
            1u)
      << "its keys sound";
}

TEST(ContentArrival, TheGateAndTheCornerComeOnceTheirPicturesHave) {
  for (bool gate : {true, false}) {
    Game game({{"ParentGate", gate}});
    game.platform.setArrived("rest", false);
    game.HoldLock(ParentsCorner::kHold + 0.1);
    game.platform.advance(1.0);
    EXPECT_EQ(game.Find("ParentGate"), nullptr);
    EXPECT_EQ(game.Find("ParentsCorner"), nullptr);
    game.platform.setArrived("rest", true);
    game.platform.advance(0.3);
    if (gate) {
      EXPECT_EQ(game.Gate("open").size(), 1u) << "the question, then the corner";
      game.Answer();
    }
    EXPECT_NE(game.Find("ParentsCorner"), nullptr) << (gate ? "gate on" : "gate off");
  }
}

// Where everything is there (the desktop, the device, the simulator), nothing waits.
TEST(ContentArrival, WithEverythingThereNothingWaits) {
  Game game;
  game.Tap("Bt_Play");
  game.platform.advance(0.1);
  EXPECT_EQ(game.platform.trace().count("scene-shown", {{"layer", "PlayArea"}}), 1u);
}

}  // namespace
