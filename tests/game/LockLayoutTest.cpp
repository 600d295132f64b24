// The parents' lock's ring and hint at every window shape the toy lays out for: on the screen,
// and over none of the scene's controls (the menu's buttons and Santa; the play area's buttons,
// cards, keys and play back's card), whether the settings fan out or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameApplication.h"
#include "GameScene.h"
#include "GrownUps.h"
#include "ParentsCorner.h"
#include "PlayArea.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

using engine::headless::HeadlessPlatform;

GameScene* scene() {
  engine::Scene* running = engine::Director::getInstance()->getRunningScene();
  return running != nullptr ? dynamic_cast<GameScene*>(running->getLayer()) : nullptr;
}

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size size = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect{0, 0, size.width, size.height});
}

engine::Vec2 viewCentre(const engine::Node* node) {
  const engine::Rect box = worldBox(node);
  return {(box.minX + box.maxX) / 2,
          engine::Director::getInstance()->getWinSize().height - (box.minY + box.maxY) / 2};
}

// What the lock shows, checked where the scene stands now: the ring's dots (as the hold fills
// them) and the hint (after a short tap).
void expectLockClear(HeadlessPlatform& platform, const std::string& where) {
  SCOPED_TRACE(where);
  GameScene* layer = scene();
  ASSERT_NE(layer, nullptr);
  const engine::Size win = engine::Director::getInstance()->getWinSize();
  const engine::Rect screen{0, 0, win.width, win.height};
  const std::vector<engine::Rect> controls = layer->ControlBoxes();
  ASSERT_FALSE(controls.empty());
  const engine::Node* lock = layer->findNamed("Bt_Parents");
  ASSERT_NE(lock, nullptr);
  const auto onScreenAndClear = [&](const engine::Node* node, bool overLock) {
    const engine::Rect box = worldBox(node);
    EXPECT_GE(box.minX, screen.minX - 0.01f) << node->getName();
    EXPECT_GE(box.minY, screen.minY - 0.01f) << node->getName();
    EXPECT_LE(box.maxX, screen.maxX + 0.01f) << node->getName();
    EXPECT_LE(box.maxY, screen.maxY + 0.01f) << node->getName();
    for (const engine::Rect& control : controls) {
      EXPECT_FALSE(box.overlaps(control))
          << node->getName() << " covers a control at " << control.minX << "," << control.minY;
    }
    if (!overLock) {
      EXPECT_FALSE(box.overlaps(worldBox(lock))) << node->getName();
    }
  };
  for (int dot = 1; dot <= 12; ++dot) {
    const engine::Node* ring = layer->findNamed("Bt_Parents_Ring_" + std::to_string(dot));
    ASSERT_NE(ring, nullptr);
    onScreenAndClear(ring, true);
  }
  platform.tap(viewCentre(lock));
  platform.advance(0.5);
  const engine::Node* hint = layer->findNamed("Bt_Parents_Hint");
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->isVisible());
  onScreenAndClear(hint, false);
  platform.advance(3.0);  // the hint goes
}

TEST(LockLayout, TheRingAndTheHintAreOnScreenAndOverNoControlAtEveryShape) {
  struct Shape {
    float width;
    float height;
  };
  for (const Shape shape :
       {Shape{1136, 640}, Shape{1024, 768}, Shape{960, 600}, Shape{2400, 1080}, Shape{844, 390}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(shape.width)) + "x" +
                 std::to_string(static_cast<int>(shape.height)));
    engine::Director::getInstance()->reset();
    HeadlessPlatform platform;
    GameApplication app;
    platform.setWindowSize(shape.width, shape.height);
    platform.preset("ParentGate", false);  // the lock shows and opens without a question
    platform.preset("PlayBack", true);
    platform.launch();
    platform.advance(9.0);
    expectLockClear(platform, "the main menu");
    platform.tap(viewCentre(scene()->findNamed("Bt_Play")));
    platform.advance(1.0);
    auto* area = dynamic_cast<PlayArea*>(scene());
    ASSERT_NE(area, nullptr);
    expectLockClear(platform, "the play area");
    // A tune of four strikes, and play back's card comes under the lock.
    for (int key = 1; key <= 4; ++key) {
      platform.tap(viewCentre(area->KeyAt(key)));
      platform.advance(0.3);
    }
    platform.advance(3.5);
    ASSERT_NE(area->playBack.Card(), nullptr);
    ASSERT_TRUE(area->playBack.Card()->isVisible());
    expectLockClear(platform, "the play area with play back's card");
    platform.tap(viewCentre(area->Bt_Setting));
    platform.advance(1.5);
    expectLockClear(platform, "the play area with the settings fanned out");
  }
  engine::Director::getInstance()->reset();
}

}  // namespace
