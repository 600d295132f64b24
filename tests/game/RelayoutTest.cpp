// A window that takes another size while the toy runs (split screen, a free-form window on a
// tablet): the screen is built anew for it, as if the toy had started at that size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameApplication.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using engine::headless::HeadlessPlatform;

engine::Node* layer() {
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  return scene != nullptr ? scene->getLayer() : nullptr;
}

// Where the named nodes stand in the world, in order: their boxes, or only their places (as a
// rect of no size) for buttons that wobble as the menu idles.
std::vector<engine::Rect> boxes(const std::vector<std::string>& names, bool placesOnly = false) {
  std::vector<engine::Rect> out;
  for (const std::string& name : names) {
    engine::Node* node = layer()->findNamed(name);
    if (node == nullptr) {
      ADD_FAILURE() << "no " << name;
      continue;
    }
    if (placesOnly) {
      const engine::Vec2 at = node->getParent()->convertToWorldSpace(node->getPosition());
      out.push_back({at.x, at.y, at.x, at.y});
      continue;
    }
    const engine::Rect box = node->getBoundingBox();
    const engine::Vec2 low = node->getParent()->convertToWorldSpace({box.minX, box.minY});
    const engine::Vec2 high = node->getParent()->convertToWorldSpace({box.maxX, box.maxY});
    out.push_back({low.x, low.y, high.x, high.y});
  }
  return out;
}

void expectSame(const std::vector<engine::Rect>& a, const std::vector<engine::Rect>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].minX, b[i].minX, 0.01f) << i;
    EXPECT_NEAR(a[i].minY, b[i].minY, 0.01f) << i;
    EXPECT_NEAR(a[i].maxX, b[i].maxX, 0.01f) << i;
    EXPECT_NEAR(a[i].maxY, b[i].maxY, 0.01f) << i;
  }
}

// The play button's place, at any window size (the menu is on screen).
void tapPlay(HeadlessPlatform& platform) {
  const std::vector<engine::Rect> play = boxes({"Bt_Play"});
  ASSERT_EQ(play.size(), 1u);
  const float height = engine::Director::getInstance()->getWinSize().height;
  platform.tap({(play[0].minX + play[0].maxX) / 2, height - (play[0].minY + play[0].maxY) / 2});
}

TEST(Relayout, AScreenResizedWhileItRunsIsBuiltAnewForItsSize) {
  const std::vector<std::string> keys = {"Key_1", "Key_5", "Key_10", "Bt_Setting"};
  const std::vector<std::string> menu = {"Bt_Play", "Bt_More"};
  struct Shape {
    const char* name;
    float width;
    float height;
  };
  for (const Shape to : {Shape{"split screen", 700, 640}, Shape{"a tablet", 960, 600}}) {
    SCOPED_TRACE(to.name);
    // Started at that size: where everything stands.
    std::vector<engine::Rect> menuThere;
    std::vector<engine::Rect> keysThere;
    {
      HeadlessPlatform platform;
      GameApplication app;
      platform.setWindowSize(to.width, to.height);
      platform.launch();
      platform.advance(9.0);
      menuThere = boxes(menu, true);
      tapPlay(platform);
      platform.advance(1.0);
      keysThere = boxes(keys);
    }
    engine::Director::getInstance()->reset();
    HeadlessPlatform platform;
    GameApplication app;
    platform.launch();
    platform.advance(9.0);
    // The menu, resized: the next frame shows a menu laid out for the new size.
    platform.resizeWindow(to.width, to.height);
    platform.advance(9.0);
    ASSERT_EQ(layer()->getName(), "MainMenu");
    expectSame(boxes(menu, true), menuThere);
    // The play area built after it is laid out for it too, and one resized back and forth is
    // built for the size it ends at.
    tapPlay(platform);
    platform.advance(1.0);
    ASSERT_EQ(layer()->getName(), "PlayArea");
    expectSame(boxes(keys), keysThere);
    platform.resizeWindow(1136, 640);
    platform.resizeWindow(to.width, to.height);
    platform.advance(1.0);
    ASSERT_EQ(layer()->getName(), "PlayArea");
    expectSame(boxes(keys), keysThere);
    engine::Director::getInstance()->reset();
  }
}

}  // namespace
