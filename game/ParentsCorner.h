#pragma once

#include <array>
#include <vector>

#include "GrownUpPanel.h"
#include "engine/Game.h"

// The parents' corner: the switches a parent sets for the child, each kept in the store. A small
// lock in a corner of the play area and of the main menu opens it: held for 2 s, then the
// question for grown-ups (while the gate is on), then the corner's panel over the scene.
// Leaving it returns to the scene as it was (the instrument, the open settings, the music).
// The lock is there once the store names the gate (a device's or a page's first run writes it;
// a parent may have switched it off since); where it does not, the toy is as it always was.
//
//   playing along   "PlayAlong"   on / off
//   the parent gate "ParentGate"  on / off (switching it off asks the question once more)
//   the sound level "Volume"      0 (the loudspeaker: silent), 0.2 .. 1 (five steps)
class ParentsCorner : public GrownUpPanel {
 public:
  static constexpr float kHold = 2.0f;  // seconds on the lock before the question
  static constexpr const char* kPlayAlongKey = "PlayAlong";
  static constexpr const char* kVolumeKey = "Volume";
  static constexpr float kVolumeWhenAbsent = 0.7f;
  static constexpr int kVolumeSteps = 5;

  // The lock, `Bt_Parents`, on `layer` at the design point (through the scene's own
  // per-axis placement), drawn over the scene and heard beside it; null (no lock) while the
  // store does not name the gate.
  static engine::Sprite* AddLock(engine::Node* layer, engine::Vec2 designPoint);
  // The corner's panel over `layer` (the question is the lock's business).
  static ParentsCorner* Open(engine::Node* layer);
  // The corner open over the running scene, or null.
  static ParentsCorner* Showing();

  // The stored sound level, 0 .. 1, and the audio service set to it.
  static float StoredVolume();
  static void ApplyStoredVolume();

  ParentsCorner();
  bool init() override;
  void Leave();

  engine::Sprite* Corner_Sign = nullptr;
  engine::Sprite* Corner_Close = nullptr;
  engine::Sprite* Corner_PlayAlong = nullptr;
  engine::Sprite* Corner_PlayAlong_Switch = nullptr;
  engine::Sprite* Corner_Gate = nullptr;
  engine::Sprite* Corner_Gate_Switch = nullptr;
  engine::Sprite* Corner_Volume = nullptr;
  std::array<engine::Sprite*, kVolumeSteps> Corner_Volume_Step{};

 private:
  void TouchAt(engine::Vec2 point) override;
  void SetVolume(float level);
  void Show();  // the switches and steps as the store holds them
};
