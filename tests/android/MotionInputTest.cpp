// The Android platform's input on this machine, from recorded motion events: what a device's
// input queue delivers for a tap, a two-finger gesture, a slide and a cancelled gesture.
#include "engine/android/MotionInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::android::MotionAction;
using engine::android::MotionPointer;

std::string text(const std::vector<engine::TouchTracker::Event>& events) {
  static const char* kPhases[] = {"began", "moved", "ended", "cancelled"};
  std::string out;
  for (const auto& event : events) {
    if (!out.empty()) out += " | ";
    out += kPhases[static_cast<int>(event.phase)];
    for (const engine::Touch& t : event.touches) {
      const engine::Vec2 p = t.getLocationInView();
      out += " " + std::to_string(t.getId()) + "@" + std::to_string(static_cast<int>(p.x)) + "," +
             std::to_string(static_cast<int>(p.y));
    }
  }
  return out;
}

// A 2272 x 1280 screen showing the 1136 x 640 scene at two pixels a point.
engine::Viewport screen() {
  return engine::Viewport::fit({1136, 640}, {2272, 1280});
}

TEST(MotionInput, RecordedGesturesBecomeTheEnginesTouches) {
  engine::TouchTracker fingers;
  const auto vp = screen();
  // A finger (pointer id 0) down and up: a tap at view (100, 50).
  EXPECT_EQ(text(motionToTouches(fingers, MotionAction::Down, 0, {{0, 200, 100}}, vp)),
            "began 0@100,50");
  EXPECT_EQ(text(motionToTouches(fingers, MotionAction::Up, 0, {{0, 200, 100}}, vp)),
            "ended 0@100,50");
  // Two fingers: the second (pointer id 1) comes down, both move, the first goes up first.
  motionToTouches(fingers, MotionAction::Down, 0, {{0, 200, 100}}, vp);
  EXPECT_EQ(text(motionToTouches(fingers, MotionAction::PointerDown, 1,
                                 {{0, 200, 100}, {1, 600, 400}}, vp)),
            "began 1@300,200");
  EXPECT_EQ(
      text(motionToTouches(fingers, MotionAction::Move, 0, {{0, 220, 100}, {1, 620, 400}}, vp)),
      "moved 0@110,50 1@310,200");
  EXPECT_EQ(text(motionToTouches(fingers, MotionAction::PointerUp, 0,
                                 {{0, 220, 100}, {1, 620, 400}}, vp)),
            "ended 0@110,50");
  // A new finger takes the freed id 0; pointer ids are the device's, ids the engine's.
  EXPECT_EQ(text(motionToTouches(fingers, MotionAction::PointerDown, 1,
                                 {{1, 620, 400}, {5, 1000, 1000}}, vp)),
            "began 0@500,500");
  // The system takes the gesture away: every finger is lifted.
  EXPECT_EQ(text(motionToTouches(fingers, MotionAction::Cancel, 0, {}, vp)),
            "ended 0@500,500 | ended 1@310,200");
  EXPECT_EQ(fingers.fingersDown(), 0u);
}

// A letterboxed screen (wider than the scene): touches land on the picture under them.
TEST(MotionInput, ALetterboxedScreenMapsTouchesBackThroughTheFit) {
  engine::TouchTracker fingers;
  const auto vp = engine::Viewport::fit({1136, 640}, {2400, 1080});
  const float left = (2400.0f - 1136.0f * 1080.0f / 640.0f) / 2.0f;
  const auto events = motionToTouches(fingers, MotionAction::Down, 0, {{0, left, 540}}, vp);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(events[0].touches[0].getLocationInView().x, 0.0f, 1e-3f);
  EXPECT_NEAR(events[0].touches[0].getLocationInView().y, 320.0f, 1e-3f);
}

// Malformed events from a device are no crash: an index beyond the pointers, an unknown finger.
TEST(MotionInput, EventsThatMakeNoSenseGiveNoTouches) {
  engine::TouchTracker fingers;
  const auto vp = screen();
  EXPECT_TRUE(motionToTouches(fingers, MotionAction::PointerDown, 3, {{0, 1, 1}}, vp).empty());
  EXPECT_TRUE(motionToTouches(fingers, MotionAction::PointerUp, 0, {{9, 1, 1}}, vp).empty());
  EXPECT_TRUE(motionToTouches(fingers, MotionAction::Move, 0, {{9, 1, 1}}, vp).empty());
  EXPECT_TRUE(motionToTouches(fingers, MotionAction::Outside, 0, {{0, 1, 1}}, vp).empty());
}

}  // namespace
