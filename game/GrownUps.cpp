#include "GrownUps.h"

#include <utility>
#include <vector>

#include "DesignSpace.h"

namespace {
constexpr int kLockOrder = 900;  // over the scene, under the grown-ups' panels
constexpr float kHoldGrowth = 1.3f;
constexpr const char* kHoldTimer = "ParentsHold";
}  // namespace

engine::Sprite* GrownUps::AddLock(engine::Vec2 designPoint) {
  if (!scene_.settings().GateChosen()) return nullptr;
  engine::Sprite* lock = engine::Sprite::create("Bt_Parents.png");
  lock->setName("Bt_Parents");
  lock->setPosition(design::positionMin(designPoint, scene_.scaleX, scene_.scaleY));
  lock->setScale(scene_.scaleMin);
  scene_.addChild(lock, kLockOrder);
  ListenToLock(lock);
  return lock;
}

// The lock's hold: a finger that comes down on it and stays 2 s asks the question; lifting it,
// or sliding off, before then does nothing. The lock grows while held, so a parent sees that
// holding is the way in.
void GrownUps::ListenToLock(engine::Sprite* lock) {
  const float scale = scene_.scaleMin;
  engine::TouchListener* listener = engine::TouchListener::create();
  const auto onLock = [lock](const std::vector<engine::Touch*>& touches) {
    if (touches.empty() || touches.front() == nullptr) return false;
    const engine::Vec2 world = design::firstTouchWorld(touches);
    return lock->getBoundingBox().contains(lock->getParent()->convertToNodeSpace(world));
  };
  const auto release = [lock, scale] {
    lock->unschedule(kHoldTimer);
    lock->stopAllActions();
    lock->setScale(scale);
  };
  listener->onTouchesBegan = [=, this](const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!onLock(touches)) return;
    release();
    lock->runAction(engine::scaleTo(ParentsCorner::kHold, scale * kHoldGrowth));
    // The parent's 2 s are the clock's, however slowly frames come.
    lock->scheduleOnceOnClock(
        [=, this](float) {
          release();
          // A question that came over the lock (the back key's) ended the hold: the finger
          // under it belongs to that question now.
          if (question_ != nullptr) return;
          Guard(ParentGate::For::Corner, [this] { OpenCorner(); });
        },
        ParentsCorner::kHold, kHoldTimer);
  };
  listener->onTouchesMoved = [=](const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!onLock(touches)) release();
  };
  listener->onTouchesEnded = [=](const std::vector<engine::Touch*>&, engine::Event*) { release(); };
  listener->onTouchesCancelled = listener->onTouchesEnded;
  engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
      listener, lock);
}

void GrownUps::Guard(ParentGate::For what, std::function<void()> call) {
  if (!scene_.settings().GateOn()) {
    call();
    return;
  }
  Ask(what, std::move(call));
}

ParentGate* GrownUps::Ask(ParentGate::For what, std::function<void()> onPass) {
  if (question_ != nullptr) question_->Replaced();
  ParentGate* gate = engine::createZeroFilled<ParentGate>(scene_.game(), what, std::move(onPass));
  if (gate == nullptr) return nullptr;
  gate->onClosed = [this] { question_ = nullptr; };
  question_ = gate;
  scene_.addChild(gate, GrownUpPanel::kTopmost);
  gate->Ask();
  return gate;
}

ParentsCorner* GrownUps::OpenCorner() {
  if (corner_ != nullptr) return corner_;
  Settings& settings = scene_.settings();
  // Switching the gate off asks the question once more, over the corner.
  ParentsCorner* corner = engine::createZeroFilled<ParentsCorner>(settings, [this, &settings] {
    Ask(ParentGate::For::Corner, [this, &settings] {
      settings.SetGateOn(false);
      if (corner_ != nullptr) corner_->Show();
    });
  });
  if (corner == nullptr) return nullptr;
  corner->onLeft = [this] { corner_ = nullptr; };
  corner_ = corner;
  scene_.addChild(corner, GrownUpPanel::kTopmost);
  engine::report("parents-corner", {{"op", std::string("open")}});
  return corner;
}

void GrownUps::Back() {
  if (question_ != nullptr) {
    question_->Back();
  } else if (corner_ != nullptr) {
    corner_->Leave();
  }
}
