// The loading screen on the headless platform: its layout on different windows, the one
// hand-over to the main menu at 2.5 s, and touches that are only logged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameApplication.h"
#include "LoadingScreen.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using engine::headless::HeadlessPlatform;

LoadingScreen* runningLoadingScreen() {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  return scene == nullptr ? nullptr : dynamic_cast<LoadingScreen*>(scene->getLayer());
}

struct WindowCase {
  float width;
  float height;
};

class LoadingScreenLayoutTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LoadingScreenLayoutTest, BackgroundStretchedOverTheWindowAndTitleCentred) {
  const WindowCase window = GetParam();
  HeadlessPlatform platform;
  GameApplication app;
  platform.setWindowSize(window.width, window.height);
  platform.launch();
  platform.frames(1);
  LoadingScreen* screen = runningLoadingScreen();
  ASSERT_NE(screen, nullptr);

  const float sx = window.width / 1136.0f;
  const float sy = window.height / 640.0f;
  const float smin = sx < sy ? sx : sy;
  EXPECT_EQ(screen->getName(), "LoadingScreen");
  EXPECT_FLOAT_EQ(screen->scaleX, sx);
  EXPECT_FLOAT_EQ(screen->scaleY, sy);
  EXPECT_FLOAT_EQ(screen->scaleMin, smin);

  const std::vector<engine::Node*>& children = screen->getChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], screen->BG);
  EXPECT_EQ(children[1], screen->Title);

  EXPECT_EQ(screen->BG->getName(), "BG");
  EXPECT_EQ(screen->BG->getPictureFile(), "Lodding.jpg");
  EXPECT_FLOAT_EQ(screen->BG->getScaleX(), sx);
  EXPECT_FLOAT_EQ(screen->BG->getScaleY(), sy);
  EXPECT_FLOAT_EQ(screen->BG->getPositionX(), window.width / 2);
  EXPECT_FLOAT_EQ(screen->BG->getPositionY(), window.height / 2);

  EXPECT_EQ(screen->Title->getName(), "Title");
  EXPECT_EQ(screen->Title->getPictureFile(), "Load_ttle.png");
  EXPECT_FLOAT_EQ(screen->Title->getScaleX(), smin);
  EXPECT_FLOAT_EQ(screen->Title->getScaleY(), smin);
  EXPECT_FLOAT_EQ(screen->Title->getPositionX(), window.width / 2);
  EXPECT_FLOAT_EQ(screen->Title->getPositionY(), window.height / 2);
}

// The design size: all factors 1. 4:3: stretched more vertically, the title scaled by scaleX.
// Wider than 16:9: the title scaled by scaleY.
INSTANTIATE_TEST_SUITE_P(Windows, LoadingScreenLayoutTest,
                         ::testing::Values(WindowCase{1136, 640}, WindowCase{1024, 768},
                                           WindowCase{2400, 1080}));

TEST(LoadingScreen, OnTheDesignWindowNothingIsScaled) {
  HeadlessPlatform platform;
  GameApplication app;
  platform.launch();
  platform.frames(1);
  LoadingScreen* screen = runningLoadingScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->BG->getScaleX(), 1.0f);
  EXPECT_EQ(screen->BG->getScaleY(), 1.0f);
  EXPECT_EQ(screen->Title->getPosition(), (engine::Vec2{568.0f, 320.0f}));
}

// The frame in which the menu is asked for, and how many times it is, over `seconds`, tapping
// every few frames until the menu is on screen when `tapping`.
struct HandOver {
  std::uint64_t frame = 0;
  std::size_t requests = 0;
  std::size_t touchLines = 0;
  std::size_t taps = 0;
};

HandOver runLoadingScreen(bool tapping) {
  HeadlessPlatform platform;
  GameApplication app;
  platform.launch();
  HandOver result;
  std::vector<std::string> expectedLines;
  while (platform.time() < 8.0) {
    if (tapping && runningLoadingScreen() != nullptr) {
      const float x = static_cast<float>(result.taps * 37 % 1136);
      const float y = static_cast<float>(result.taps * 53 % 640);
      platform.tap({x, y});
      // Once the menu is asked for, the loading screen takes no more touches.
      if (engine::Director::getInstance()->getNextScene() == nullptr) {
        expectedLines.push_back(engine::formatString("X=%f ,Y=%f", static_cast<double>(x),
                                                     static_cast<double>(640.0f - y)));
        ++result.taps;
      }
    }
    platform.frames(3);
  }
  const auto requests = platform.trace().find("scene", {{"op", "replace"}});
  result.requests = requests.size();
  if (!requests.empty()) {
    result.frame = requests.front()->frame;
    EXPECT_EQ(requests.front()->str("layer"), "MainMenu");
  }
  std::vector<std::string> lines;
  for (const auto* event : platform.trace().find("log")) {
    if (event->str("text").rfind("X=", 0) == 0) lines.push_back(event->str("text"));
  }
  EXPECT_EQ(lines, expectedLines);
  result.touchLines = lines.size();
  EXPECT_EQ(platform.trace().count("texture-cache", {{"op", "remove-all"}}), result.requests);
  return result;
}

TEST(LoadingScreen, HandsOverToTheMainMenuOnceAtTwoAndAHalfSecondsWhateverTheTouches) {
  const HandOver quiet = runLoadingScreen(false);
  const HandOver tapped = runLoadingScreen(true);
  EXPECT_EQ(quiet.requests, 1u);
  EXPECT_EQ(tapped.requests, 1u);
  // 2.5 s at 1/60 s a frame.
  EXPECT_EQ(quiet.frame, 150u);
  EXPECT_EQ(tapped.frame, quiet.frame);
  EXPECT_GT(tapped.taps, 40u);
  EXPECT_EQ(tapped.touchLines, tapped.taps);
  EXPECT_EQ(quiet.touchLines, 0u);
}

TEST(LoadingScreen, TouchesOnlyWriteTheirPositionInScreenCoordinates) {
  HeadlessPlatform platform;
  GameApplication app;
  platform.setWindowSize(1024, 768);
  platform.launch();
  platform.frames(1);
  const std::size_t from = platform.trace().events().size();
  platform.touch(engine::TouchPhase::Began, {{10.5f, 20.25f}, {500, 500}});
  platform.touch(engine::TouchPhase::Moved, {{30, 40}});
  platform.touch(engine::TouchPhase::Ended, {{30, 40}});
  const auto& events = platform.trace().events();
  ASSERT_EQ(events.size(), from + 1);
  EXPECT_EQ(events[from].ev, "log");
  EXPECT_EQ(events[from].str("text"), "X=10.500000 ,Y=747.750000");
}

// A loading screen that cannot be built does not leave the child on an empty screen: the
// launch warns and the main menu comes at the first frame.
TEST(LoadingScreen, ALayerThatFailsToBuildGoesOnToTheMainMenu) {
  HeadlessPlatform platform;
  GameApplication app;
  engine::Layer::failNextInitsForTesting(1);
  platform.launch();
  EXPECT_EQ(
      platform.trace().count(
          "warning", {{"text", "LoadingScreen could not be created; going on to the main menu"}}),
      1u);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "run"}}), 1u);
  EXPECT_EQ(platform.trace().count("audio", {{"op", "play-music"}}), 1u);
  platform.frames(2);
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->getLayer(), nullptr);
  EXPECT_EQ(scene->getLayer()->getName(), "MainMenu");
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}, {"layer", "MainMenu"}}), 1u);
  platform.advance(10.0);
  EXPECT_EQ(platform.trace().count("scene", {{"op", "replace"}}), 1u);
}

// Should the main menu fail too, the game tries again at the next hand-over.
TEST(LoadingScreen, WithoutALoadingScreenAFailedMainMenuIsTriedAgain) {
  HeadlessPlatform platform;
  GameApplication app;
  engine::Layer::failNextInitsForTesting(2);
  platform.launch();
  platform.frames(2);
  EXPECT_EQ(platform.trace().count(
                "warning", {{"text", "MainMenu could not be created; the running scene stays"}}),
            1u);
  platform.advance(2.5);
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->getLayer(), nullptr);
  EXPECT_EQ(scene->getLayer()->getName(), "MainMenu");
}

}  // namespace
