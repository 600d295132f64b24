#include "ParentsCorner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "DesignSpace.h"
#include "ParentGate.h"

namespace {

// Panel positions, in design units from the screen's centre (scaled by scaleMin).
constexpr engine::Vec2 kSign{-262, 168};
constexpr engine::Vec2 kClose{250, 160};
constexpr float kIconX = -170;
constexpr float kSwitchX = -10;
constexpr float kRowY[3] = {66, -34, -134};  // playing along, the gate, the sound level
constexpr float kStepX = -70;
constexpr float kStepApart = 60;
constexpr float kStepSmallest = 0.6f;  // of the step picture's height; the last is whole
constexpr int kLockOrder = 900;        // over the scene, under the grown-ups' panels
constexpr float kHoldGrowth = 1.3f;
constexpr const char* kHoldTimer = "ParentsHold";
constexpr const char* kSwitchSound = "ClickOnButton.mp3";

const char* SwitchPicture(bool on) {
  return on ? "Corner_Switch_On.png" : "Corner_Switch_Off.png";
}

engine::KeyValueStore* Store() {
  return engine::KeyValueStore::getInstance();
}

// The lock's hold: a finger that comes down on it and stays 2 s asks the question; lifting it,
// or sliding off, before then does nothing. The lock grows while held, so a parent sees that
// holding is the way in.
class LockHold {
 public:
  static void Listen(engine::Sprite* lock, engine::Node* layer, float scale) {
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
    listener->onTouchesBegan = [=](const std::vector<engine::Touch*>& touches, engine::Event*) {
      if (!onLock(touches)) return;
      release();
      lock->runAction(engine::scaleTo(ParentsCorner::kHold, scale * kHoldGrowth));
      // The parent's 2 s are the clock's, however slowly frames come.
      lock->scheduleOnceOnClock(
          [=](float) {
            release();
            // A question that came over the lock (the back key's) ended the hold: the finger
            // under it belongs to that question now.
            if (ParentGate::Showing() != nullptr) return;
            ParentGate::Guard(layer, ParentGate::For::Corner,
                              [layer] { ParentsCorner::Open(layer); });
          },
          ParentsCorner::kHold, kHoldTimer);
    };
    listener->onTouchesMoved = [=](const std::vector<engine::Touch*>& touches, engine::Event*) {
      if (!onLock(touches)) release();
    };
    listener->onTouchesEnded = [=](const std::vector<engine::Touch*>&, engine::Event*) {
      release();
    };
    listener->onTouchesCancelled = listener->onTouchesEnded;
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, lock);
  }
};

}  // namespace

engine::Sprite* ParentsCorner::AddLock(engine::Node* layer, engine::Vec2 designPoint) {
  if (!ParentGate::IsChosen()) return nullptr;
  const design::Scales scales = design::scalesFor(engine::Director::getInstance()->getWinSize());
  engine::Sprite* lock = engine::Sprite::create("Bt_Parents.png");
  lock->setName("Bt_Parents");
  lock->setPosition(design::positionMin(designPoint, scales.scaleX, scales.scaleY));
  lock->setScale(scales.scaleMin);
  layer->addChild(lock, kLockOrder);
  LockHold::Listen(lock, layer, scales.scaleMin);
  return lock;
}

ParentsCorner* ParentsCorner::Open(engine::Node* layer) {
  if (ParentsCorner* open = Showing()) return open;
  ParentsCorner* corner = engine::createZeroFilled<ParentsCorner>();
  if (corner == nullptr) return nullptr;
  layer->addChild(corner, kTopmost);
  engine::report("parents-corner", {{"op", std::string("open")}});
  return corner;
}

ParentsCorner* ParentsCorner::Showing() {
  engine::Node* layer = design::runningLayer();
  return layer != nullptr ? dynamic_cast<ParentsCorner*>(layer->findNamed("ParentsCorner"))
                          : nullptr;
}

float ParentsCorner::StoredVolume() {
  const float level = Store()->getFloatForKey(kVolumeKey, kVolumeWhenAbsent);
  return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : kVolumeWhenAbsent;
}

void ParentsCorner::ApplyStoredVolume() {
  engine::AudioEngine::getInstance()->setVolume(StoredVolume());
}

ParentsCorner::ParentsCorner() {
  setName("ParentsCorner");
}

bool ParentsCorner::init() {
  if (!initPanel("Corner_Shade", "Corner_Panel")) return false;
  Corner_Sign = AddPicture("Gate_Sign.png", "Corner_Sign", kSign);
  Corner_Close = AddPicture("Corner_Close.png", "Corner_Close", kClose);
  Corner_PlayAlong = AddPicture("Corner_PlayAlong.png", "Corner_PlayAlong", {kIconX, kRowY[0]});
  Corner_PlayAlong_Switch =
      AddPicture(SwitchPicture(false), "Corner_PlayAlong_Switch", {kSwitchX, kRowY[0]});
  Corner_Gate = AddPicture("Corner_Gate.png", "Corner_Gate", {kIconX, kRowY[1]});
  Corner_Gate_Switch = AddPicture(SwitchPicture(false), "Corner_Gate_Switch", {kSwitchX, kRowY[1]});
  Corner_Volume = AddPicture("Corner_Volume.png", "Corner_Volume", {kIconX, kRowY[2]});
  for (int step = 0; step < kVolumeSteps; ++step) {
    engine::Sprite* bar =
        AddPicture("Corner_Bar_Off.png", "Corner_Volume_" + std::to_string(step + 1),
                   {kStepX + kStepApart * static_cast<float>(step), kRowY[2]});
    const float height =
        kStepSmallest + (1.0f - kStepSmallest) * static_cast<float>(step) / (kVolumeSteps - 1);
    bar->setScaleY(scaleMin * height);
    Corner_Volume_Step[step] = bar;
  }
  Show();
  return true;
}

void ParentsCorner::Show() {
  Corner_PlayAlong_Switch->setTexture(SwitchPicture(Store()->getBoolForKey(kPlayAlongKey, false)));
  Corner_Gate_Switch->setTexture(SwitchPicture(ParentGate::IsOn()));
  const float level = StoredVolume();
  for (int step = 0; step < kVolumeSteps; ++step) {
    // A step is lit from halfway below its own level: 0.7, the level when none is stored,
    // lights four.
    const float stepLevel = static_cast<float>(step + 1) / kVolumeSteps;
    const bool lit = level >= stepLevel - 0.5f / kVolumeSteps;
    Corner_Volume_Step[step]->setTexture(lit ? "Corner_Bar_On.png" : "Corner_Bar_Off.png");
  }
}

void ParentsCorner::TouchAt(engine::Vec2 point) {
  const auto hit = [&point](const engine::Sprite* sprite) {
    return sprite->getBoundingBox().contains(point);
  };
  if (hit(Corner_Close) || !hit(panel)) {
    Leave();
    return;
  }
  if (hit(Corner_PlayAlong_Switch)) {
    design::playEffect(kSwitchSound);
    Store()->setBoolForKey(kPlayAlongKey, !Store()->getBoolForKey(kPlayAlongKey, false));
    Store()->flush();
    Show();
  } else if (hit(Corner_Gate_Switch)) {
    design::playEffect(kSwitchSound);
    if (!ParentGate::IsOn()) {
      ParentGate::SetOn(true);
      Show();
      return;
    }
    // Off only for a grown-up: the question once more, over the corner.
    ParentGate::Open(getParent(), ParentGate::For::Corner, [] {
      ParentGate::SetOn(false);
      if (ParentsCorner* corner = Showing()) corner->Show();
    });
  } else if (hit(Corner_Volume)) {
    SetVolume(0.0f);
  } else {
    for (int step = 0; step < kVolumeSteps; ++step) {
      if (hit(Corner_Volume_Step[step])) {
        SetVolume(static_cast<float>(step + 1) / kVolumeSteps);
        return;
      }
    }
  }
}

void ParentsCorner::SetVolume(float level) {
  Store()->setFloatForKey(kVolumeKey, level);
  Store()->flush();
  engine::AudioEngine::getInstance()->setVolume(level);
  design::playEffect(kSwitchSound);  // heard at the new level
  Show();
}

void ParentsCorner::Leave() {
  engine::report("parents-corner", {{"op", std::string("close")}});
  removeFromParent();
}
