#include "GrownUps.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DesignSpace.h"
#include "Words.h"

namespace {
constexpr int kLockOrder = 900;  // over the scene, under the grown-ups' panels
constexpr float kHoldGrowth = 1.3f;
constexpr const char* kHoldTimer = "ParentsHold";
constexpr const char* kLockPicture = "Bt_Parents.png";
constexpr const char* kRingPicture = "Bt_Parents_Ring.png";
// While the lock is held, a ring of dots fills round it, one dot after another over the hold:
// on the lock's own face, inside its rim, so that wherever the lock stands (at a screen's edge,
// beside a card) the ring is on screen and over nothing else.
constexpr int kRingDots = 12;
constexpr float kRingRadius = 24.0f;  // design units from the lock's centre: inside its rim
constexpr float kDotScale = 0.5f;     // of the dot's picture: 8 design units
// The dots' places round the lock (design units), clockwise from the top, 30 degrees apart:
// written out and made when the game is compiled, so that every machine puts them at the same
// points (no mathematics library, no fused multiply-add).
constexpr float kHalfRoot3 = 0.8660254f;
constexpr engine::Vec2 Round(float x, float y) {
  return {kRingRadius * x, kRingRadius * y};
}
constexpr engine::Vec2 kRing[kRingDots] = {
    Round(0.0f, 1.0f),  Round(0.5f, kHalfRoot3),   Round(kHalfRoot3, 0.5f),
    Round(1.0f, 0.0f),  Round(kHalfRoot3, -0.5f),  Round(0.5f, -kHalfRoot3),
    Round(0.0f, -1.0f), Round(-0.5f, -kHalfRoot3), Round(-kHalfRoot3, -0.5f),
    Round(-1.0f, 0.0f), Round(-kHalfRoot3, 0.5f),  Round(-0.5f, kHalfRoot3)};
// After a short tap, how the lock opens, for a while: beside the lock or under it, wherever it
// covers no control, at its full size or smaller where the room is less (a phone's top row).
constexpr float kHintGap = 6.0f;  // design units between the lock and the hint
constexpr float kHintScales[] = {1.0f, 0.8f, 0.62f};
constexpr float kHintFade = 0.25f;
constexpr float kHintShown = 2.5f;

// The hint's place: under the lock, right of it, left of it (each kept on screen), at the
// largest of its sizes that covers neither the lock nor a control; under it at full size where
// none is free.
void PlaceHint(engine::Sprite* hint, const engine::Sprite* lock, float scaleMin,
               const std::vector<engine::Rect>& controls) {
  const engine::Rect screen = engine::Director::getInstance()->getVisibleRect();
  const engine::Rect held = lock->getBoundingBox();
  const engine::Vec2 centre{(held.minX + held.maxX) / 2, (held.minY + held.maxY) / 2};
  const engine::Size picture = hint->getContentSize();
  const float gap = kHintGap * scaleMin;
  const float lockHalf = (held.maxX - held.minX) / 2;
  // Sides: 0 under the lock; 1 and 2 right and left of it, level with it; 3 and 4 the same,
  // along the screen's top edge (over a row of cards that reaches up beside the lock).
  const auto place = [&](int side, float scale, engine::Vec2& at) {
    const float w = picture.width * scaleMin * scale;
    const float h = picture.height * scaleMin * scale;
    if (side == 0) {
      at = {centre.x, centre.y - lockHalf - gap - h / 2};
    } else {
      const float dx = lockHalf + gap + w / 2;
      const bool right = side == 1 || side == 3;
      at = {right ? centre.x + dx : centre.x - dx, side >= 3 ? screen.maxY - h / 2 : centre.y};
    }
    at.x =
        std::clamp(at.x, screen.minX + w / 2, std::max(screen.minX + w / 2, screen.maxX - w / 2));
    at.y =
        std::clamp(at.y, screen.minY + h / 2, std::max(screen.minY + h / 2, screen.maxY - h / 2));
    const engine::Rect box{at.x - w / 2, at.y - h / 2, at.x + w / 2, at.y + h / 2};
    if (box.overlaps(held)) return false;
    return std::none_of(controls.begin(), controls.end(),
                        [&box](const engine::Rect& control) { return box.overlaps(control); });
  };
  engine::Vec2 at;
  float chosen = 0.0f;
  for (const float scale : kHintScales) {
    for (int side = 0; side < 5 && chosen == 0.0f; ++side) {
      if (place(side, scale, at)) chosen = scale;
    }
    if (chosen != 0.0f) break;
  }
  if (chosen == 0.0f) {
    chosen = 1.0f;
    place(0, chosen, at);
  }
  hint->setPosition(hint->getParent()->convertToNodeSpace(at));
  hint->setScale(scaleMin * chosen);
}
}  // namespace

std::vector<std::string> GrownUps::LockPictures() {
  return {kLockPicture, kRingPicture};
}

engine::Sprite* GrownUps::AddLock(engine::Vec2 designPoint) {
  if (!scene_.settings().GateChosen()) return nullptr;
  engine::Sprite* lock = engine::Sprite::create(kLockPicture);
  lock->setName("Bt_Parents");
  lock->setPosition(design::positionMin(designPoint, scene_.scaleX, scene_.scaleY));
  lock->setScale(scene_.scaleMin);
  scene_.addChild(lock, kLockOrder);

  std::vector<engine::Sprite*> ring;
  for (int dot = 0; dot < kRingDots; ++dot) {
    const engine::Vec2 at = kRing[dot];
    engine::Sprite* sprite = engine::Sprite::create(kRingPicture);
    sprite->setName("Bt_Parents_Ring_" + std::to_string(dot + 1));
    // Round the lock's centre as it stands, at the lock's own scale.
    const engine::Vec2 centre = lock->getPosition();
    sprite->setPosition(centre.x + at.x * scene_.scaleMin, centre.y + at.y * scene_.scaleMin);
    sprite->setScale(scene_.scaleMin * kDotScale);
    sprite->setVisible(false);
    scene_.addChild(sprite, kLockOrder);
    ring.push_back(sprite);
  }
  engine::Sprite* hint =
      engine::Sprite::create(Words::Picture(Words::Current(), "Bt_Parents_Hint.png"));
  hint->setName("Bt_Parents_Hint");
  hint->setScale(scene_.scaleMin);
  hint->setVisible(false);
  scene_.addChild(hint, kLockOrder);
  ListenToLock(lock, std::move(ring), hint);
  return lock;
}

// The lock's hold: a finger that comes down on it and stays 2 s asks the question; lifting it,
// or sliding off, before then does nothing. The lock grows while held, so a parent sees that
// holding is the way in.
// A tap that ends before the hold does shows how the lock opens.
void GrownUps::ListenToLock(engine::Sprite* lock, std::vector<engine::Sprite*> ring,
                            engine::Sprite* hint) {
  const float scale = scene_.scaleMin;
  // Whether a finger came down on the lock and its hold is still going.
  const auto holding = std::make_shared<bool>(false);
  engine::TouchListener* listener = engine::TouchListener::create();
  const auto onLock = [lock](const std::vector<engine::Touch*>& touches) {
    if (touches.empty() || touches.front() == nullptr) return false;
    const engine::Vec2 world = design::firstTouchWorld(touches);
    return lock->getBoundingBox().contains(lock->getParent()->convertToNodeSpace(world));
  };
  const auto release = [lock, scale, ring, holding] {
    *holding = false;
    lock->unschedule(kHoldTimer);
    lock->stopAllActions();
    lock->setScale(scale);
    for (engine::Sprite* dot : ring) {
      dot->stopAllActions();
      dot->setVisible(false);
    }
  };
  const auto showHint = [this, hint, lock, scale] {
    // Placed as the scene is now (the fan-out open or folded, play back's card shown or not).
    PlaceHint(hint, lock, scale, scene_.ControlBoxes());
    hint->stopAllActions();
    hint->setOpacity(0);
    hint->setVisible(true);
    hint->runAction(engine::sequence(engine::fadeTo(kHintFade, 255), engine::delayTime(kHintShown),
                                     engine::fadeOut(kHintFade), engine::hide()));
    engine::report("parents-corner", {{"op", std::string("hint")}});
  };
  listener->onTouchesBegan = [=, this](const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!onLock(touches)) return;
    release();
    *holding = true;
    hint->stopAllActions();
    hint->setVisible(false);
    lock->runAction(engine::scaleTo(ParentsCorner::kHold, scale * kHoldGrowth));
    for (std::size_t dot = 0; dot < ring.size(); ++dot) {
      const float at =
          ParentsCorner::kHold * static_cast<float>(dot + 1) / static_cast<float>(ring.size() + 1);
      ring[dot]->runAction(engine::sequence(engine::delayTime(at), engine::show()));
    }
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
  listener->onTouchesEnded = [=](const std::vector<engine::Touch*>& touches, engine::Event*) {
    const bool shortTap = *holding && onLock(touches);
    release();
    if (shortTap) showHint();
  };
  listener->onTouchesCancelled = [=](const std::vector<engine::Touch*>&, engine::Event*) {
    release();
  };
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

// The question's and the corner's pictures are in the content's rest: on a page still fetching
// it they come up once it has arrived.
ParentGate* GrownUps::Ask(ParentGate::For what, std::function<void()> onPass) {
  if (!design::contentArrived("rest")) {
    design::whenArrived(&scene_, "rest",
                        [this, what, onPass = std::move(onPass)] { Ask(what, onPass); });
    return nullptr;
  }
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
  if (!design::contentArrived("rest")) {
    design::whenArrived(&scene_, "rest", [this] { OpenCorner(); });
    return nullptr;
  }
  Settings& settings = scene_.settings();
  // Switching the gate off asks the question once more, over the corner.
  const engine::Application* application = engine::Application::getInstance();
  ParentsCorner* corner = engine::createZeroFilled<ParentsCorner>(
      settings,
      [this, &settings] {
        Ask(ParentGate::For::Corner, [this, &settings] {
          settings.SetGateOn(false);
          if (corner_ != nullptr) corner_->Show();
        });
      },
      application != nullptr ? application->screenPin() : nullptr);
  if (corner == nullptr) return nullptr;
  corner->onLeft = [this] {
    corner_ = nullptr;
    scene_.ParentsChoicesChanged();
  };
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
