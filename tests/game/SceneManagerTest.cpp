// Switching screens on the headless platform, with the game's own content: each switch empties
// the texture cache and builds the screen anew, nothing of a left screen runs on, and a screen
// that cannot be built leaves the running one in place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameApplication.h"
#include "GameStage.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "PlayArea.h"
#include "SceneManager.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using engine::headless::HeadlessPlatform;

template <class Screen>
Screen* running() {
  return pmp::test::runningScreen<Screen>();
}

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { stage.launch(); }

  template <class Screen>
  Screen* waitFor(double seconds = 10.0) {
    return stage.waitFor<Screen>(seconds);
  }

  // Taps the play button once the menu takes touches.
  void tapPlay(MainMenu* menu) {
    platform.advance(3.5);
    const engine::Vec2 play = menu->Bt_Play->getPosition();
    ASSERT_TRUE(menu->Bt_Play->getBoundingBox().contains(play));
    ASSERT_FALSE(menu->Bt_More->getBoundingBox().contains(play));
    stage.tapAt(menu->Bt_Play);
  }

  std::size_t countSince(std::size_t from, const std::string& ev,
                         std::initializer_list<std::pair<std::string, std::string>> match = {}) {
    return stage.countSince(from, ev, match);
  }

  pmp::test::GameStage stage;
  engine::headless::HeadlessPlatform& platform = stage.platform;
};

TEST_F(SceneManagerTest, EachSwitchEmptiesTheTextureCacheAndShowsTheNewScreenAtTheNextFrame) {
  MainMenu* menu = waitFor<MainMenu>();
  ASSERT_NE(menu, nullptr);
  tapPlay(menu);
  ASSERT_NE(waitFor<PlayArea>(), nullptr);
  platform.advance(1.0);
  SceneManager::OnMainMenu(stage.app.state());  // what the play area's back button does
  ASSERT_NE(waitFor<MainMenu>(), nullptr);

  // Every switch: cache emptied, then the replace request; the new screen shows at the next
  // frame, whole, with nothing in between.
  const auto& events = platform.trace().events();
  std::vector<std::string> switches;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].ev != "scene" || events[i].str("op") != "replace") continue;
    switches.push_back(events[i].str("layer"));
    ASSERT_GT(i, 0u);
    std::size_t purge = i;
    while (purge > 0 && events[purge].ev != "texture-cache") --purge;
    EXPECT_TRUE(events[purge].matches("texture-cache", {{"op", "remove-all"}}));
    // Only the new screen's own creation lies between the purge and the request.
    for (std::size_t j = purge + 1; j < i; ++j) EXPECT_NE(events[j].ev, "scene");
    std::size_t shown = i + 1;
    while (shown < events.size() && events[shown].ev != "scene-shown") ++shown;
    ASSERT_LT(shown, events.size());
    EXPECT_EQ(events[shown].str("layer"), events[i].str("layer"));
    EXPECT_EQ(events[shown].frame, events[i].frame + 1);
  }
  const std::vector<std::string> expected = {"MainMenu", "PlayArea", "MainMenu"};
  EXPECT_EQ(switches, expected);
  EXPECT_EQ(platform.trace().count("texture-cache"), expected.size());
}

// Two fingers on a button that changes the screen, both before the next frame: the screen is
// built once and the host asked once; the scene being replaced takes no more touches.
TEST_F(SceneManagerTest, TwoTapsBeforeTheSwitchShowsBuildTheNextScreenOnce) {
  MainMenu* menu = waitFor<MainMenu>();
  ASSERT_NE(menu, nullptr);
  const std::size_t from = platform.trace().events().size();
  tapPlay(menu);
  const engine::Vec2 play = menu->Bt_Play->getPosition();
  platform.tap({play.x, 640.0f - play.y});
  EXPECT_EQ(countSince(from, "scene", {{"op", "replace"}, {"layer", "PlayArea"}}), 1u);
  EXPECT_EQ(countSince(from, "log", {{"text", "Static IntertialCall"}}), 1u);
  PlayArea* area = waitFor<PlayArea>();
  ASSERT_NE(area, nullptr);

  // The same for the play area's back button, once the fan-out is open.
  platform.tap({58, 640.0f - 545});
  platform.advance(1.5);
  const std::size_t back = platform.trace().events().size();
  platform.tap({158, 640.0f - 545});
  platform.tap({158, 640.0f - 545});
  EXPECT_EQ(countSince(back, "scene", {{"op", "replace"}, {"layer", "MainMenu"}}), 1u);
  EXPECT_EQ(countSince(back, "log", {{"text", "Static IntertialCall"}}), 1u);
  EXPECT_EQ(countSince(back, "store", {{"op", "flush"}}), 1u);
  ASSERT_NE(waitFor<MainMenu>(), nullptr);
}

TEST_F(SceneManagerTest, ComingBackStartsTheMenuAnew) {
  MainMenu* first = waitFor<MainMenu>();
  ASSERT_NE(first, nullptr);
  tapPlay(first);
  ASSERT_NE(waitFor<PlayArea>(), nullptr);
  SceneManager::OnMainMenu(stage.app.state());
  MainMenu* again = waitFor<MainMenu>();
  ASSERT_NE(again, nullptr);
  const std::size_t from = platform.trace().events().size();
  const double shownAt = platform.time();

  // The initial state: controls outside or invisible, touches off, no stars yet.
  EXPECT_FALSE(again->touchListener->isEnabled());
  EXPECT_EQ(again->Bt_Play->getScaleX(), 0.0f);
  EXPECT_GT(again->Title->getPositionY(), 640.0f);
  EXPECT_EQ(again->getChildren().size(), 6u);

  // The same entrance from its start: the stars at 1.0 s, the welcome at 3.4 s.
  platform.advance(0.95);
  EXPECT_EQ(again->getChildren().size(), 6u);
  platform.advance(0.1);
  EXPECT_EQ(again->getChildren().size(), 11u);
  platform.advance(2.5);
  const auto welcome = platform.trace().find(
      "audio", {{"op", "play-effect"}, {"file", "HelloFriendWellcomeourTinyTunes.mp3"}});
  ASSERT_FALSE(welcome.empty());
  EXPECT_NEAR(welcome.back()->t - shownAt, 3.4, 2.0 / 60);
  EXPECT_EQ(countSince(from, "audio", {{"file", "JumpSound_1.mp3"}}), 3u);
  EXPECT_TRUE(again->touchListener->isEnabled());
}

// The menu is left in the middle of its entrance: its pending sounds, its listener switch, its
// stars and its moves must never run again.
TEST_F(SceneManagerTest, NothingOfALeftMenuRunsAfterTheSwitch) {
  MainMenu* menu = waitFor<MainMenu>();
  ASSERT_NE(menu, nullptr);
  platform.advance(2.0);
  SceneManager::OnPlayArea(stage.app.state());
  platform.frames(1);
  ASSERT_NE(running<PlayArea>(), nullptr);
  const std::size_t from = platform.trace().events().size();
  platform.advance(10.0);
  for (const char* file :
       {"JumpSound_1.mp3", "TitleDrop.mp3", "HelloFriendWellcomeourTinyTunes.mp3"}) {
    EXPECT_EQ(countSince(from, "audio", {{"file", file}}), 0u) << file;
  }
  EXPECT_EQ(countSince(from, "touch-listener", {{"layer", "MainMenu"}}), 0u);
  EXPECT_EQ(countSince(from, "scene"), 0u);
}

// The same for the loading screen: switched away before its 2.5 s, its timer never fires.
TEST_F(SceneManagerTest, NothingOfALeftLoadingScreenRunsAfterTheSwitch) {
  platform.advance(1.0);
  SceneManager::OnMainMenu(stage.app.state());
  ASSERT_NE(waitFor<MainMenu>(), nullptr);
  platform.advance(10.0);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}}), 1u);
  EXPECT_EQ(platform.trace().count("texture-cache"), 1u);
}

TEST_F(SceneManagerTest, AMenuThatCannotBeBuiltLeavesTheLoadingScreenWhichTriesAgain) {
  platform.advance(2.4);
  engine::Layer::failNextInitsForTesting(1);
  platform.advance(0.2);
  EXPECT_EQ(platform.trace().count(
                "warning", {{"text", "MainMenu could not be created; the running scene stays"}}),
            1u);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}}), 0u);
  EXPECT_NE(running<LoadingScreen>(), nullptr);
  // Its timer repeats: the next firing, 2.5 s later, brings the menu.
  platform.advance(2.3);
  EXPECT_EQ(running<MainMenu>(), nullptr);
  EXPECT_NE(waitFor<MainMenu>(0.3), nullptr);
}

TEST_F(SceneManagerTest, APlayAreaThatCannotBeBuiltLeavesTheMenuRunning) {
  MainMenu* menu = waitFor<MainMenu>();
  ASSERT_NE(menu, nullptr);
  engine::Layer::failNextInitsForTesting(1);
  tapPlay(menu);
  EXPECT_EQ(platform.trace().count(
                "warning", {{"text", "PlayArea could not be created; the running scene stays"}}),
            1u);
  platform.advance(1.0);
  EXPECT_EQ(running<MainMenu>(), menu);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}, {"layer", "PlayArea"}}), 0u);
  // The menu goes on: its stars keep coming, and the button works the next time.
  EXPECT_GT(menu->getChildren().size(), 6u);
  tapPlay(menu);
  EXPECT_NE(waitFor<PlayArea>(1.0), nullptr);
}

TEST_F(SceneManagerTest, GoWithoutALayerKeepsTheRunningScene) {
  platform.frames(1);
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  SceneManager::go(nullptr);
  EXPECT_EQ(
      platform.trace().count("warning", {{"text",
                                          "SceneManager::go was given no layer; the running scene "
                                          "stays"}}),
      1u);
  platform.frames(1);
  EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), scene);
  EXPECT_EQ(engine::Director::getInstance()->getNextScene(), nullptr);
}

}  // namespace
