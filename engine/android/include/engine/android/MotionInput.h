#pragma once

#include <vector>

#include "engine/TouchTracker.h"
#include "engine/Viewport.h"

namespace engine::android {

// A motion event of an Android input queue, as its pointers stand (window pixels) and with its
// action masked apart from the index of the pointer it is about. The values of MotionAction
// are those of AMOTION_EVENT_ACTION_*: the glue passes them on unchanged.
struct MotionPointer {
  int id = 0;
  float x = 0.0f;
  float y = 0.0f;
};
enum class MotionAction : int {
  Down = 0,
  Up = 1,
  Move = 2,
  Cancel = 3,
  Outside = 4,
  PointerDown = 5,
  PointerUp = 6,
};

// The engine's touch events for one motion event: every pointer of a multi-touch gesture is a
// finger, the same numbering as on every platform (TouchTracker); window pixels become view
// points through the letterbox fit. A cancelled gesture lifts every finger.
std::vector<TouchTracker::Event> motionToTouches(TouchTracker& fingers, MotionAction action,
                                                 int actionIndex,
                                                 const std::vector<MotionPointer>& pointers,
                                                 const Viewport& viewport);

// Android's back key (AKEYCODE_BACK): the play area's back button.
constexpr int kKeycodeBack = 4;

}  // namespace engine::android
