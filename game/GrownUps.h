#pragma once

#include <functional>
#include <string>
#include <vector>

#include "GameScene.h"
#include "ParentGate.h"
#include "ParentsCorner.h"
#include "engine/Game.h"

// The grown-ups' side of a scene, held by the scene that shows it: the parents' corner's lock,
// the question for grown-ups and the corner's panel, each over the scene while it shows.
//
// The lock is there once the settings name the gate (a device's or a page's first run writes
// it; a parent may have switched it off since); where they do not, the toy is as it always was.
class GrownUps {
 public:
  explicit GrownUps(GameScene& scene) : scene_(scene) {}
  GrownUps(const GrownUps&) = delete;
  GrownUps& operator=(const GrownUps&) = delete;

  // The lock, `Bt_Parents`, at the design point (through the scene's per-axis placement),
  // drawn over the scene and heard beside it; null (no lock) while the gate is unnamed.
  engine::Sprite* AddLock(engine::Vec2 designPoint);
  // The pictures the lock shows with it (the lock, its ring's dot).
  static std::vector<std::string> LockPictures();
  // `call` at once while the gate is off; otherwise the question, and `call` only when it is
  // answered.
  void Guard(ParentGate::For what, std::function<void()> call);
  // The question, whether the gate is on or not; one open before it closes unanswered.
  ParentGate* Ask(ParentGate::For what, std::function<void()> onPass);
  // The corner's panel (the question is the lock's business).
  ParentsCorner* OpenCorner();

  ParentGate* Question() const { return question_; }
  ParentsCorner* Corner() const { return corner_; }
  bool Showing() const { return question_ != nullptr || corner_ != nullptr; }
  // The back key: the question closes unanswered, else the corner is left.
  void Back();

 private:
  void ListenToLock(engine::Sprite* lock, std::vector<engine::Sprite*> ring, engine::Sprite* hint);

  GameScene& scene_;
  ParentGate* question_ = nullptr;  // in the scene graph while it shows, not owned
  ParentsCorner* corner_ = nullptr;
};
