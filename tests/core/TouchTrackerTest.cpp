#include "engine/TouchTracker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::TouchPhase;
using engine::TouchTracker;

// "began 0@10,20" for an event of one touch; touches joined by spaces.
std::string text(const std::optional<TouchTracker::Event>& event) {
  if (!event) return "none";
  static const char* kPhases[] = {"began", "moved", "ended", "cancelled"};
  std::string out = kPhases[static_cast<int>(event->phase)];
  for (const engine::Touch& t : event->touches) {
    const engine::Vec2 p = t.getLocationInView();
    out += " " + std::to_string(t.getId()) + "@" + std::to_string(static_cast<int>(p.x)) + "," +
           std::to_string(static_cast<int>(p.y));
  }
  return out;
}

// Three fingers of a platform numbered its own way (7, 3, 9): the engine's ids are the
// smallest free ones, a freed id is taken again, began and ended carry one finger, moved all.
TEST(TouchTracker, FingersGetTheSmallestFreeIdsAndMovesCarryAllOfThem) {
  TouchTracker fingers;
  EXPECT_EQ(text(fingers.down(7, {10, 20})), "began 0@10,20");
  EXPECT_EQ(text(fingers.down(3, {30, 40})), "began 1@30,40");
  EXPECT_EQ(text(fingers.moved({{3, {31, 41}}})), "moved 0@10,20 1@31,41");
  EXPECT_EQ(text(fingers.up(7, {11, 21})), "ended 0@11,21");
  EXPECT_EQ(text(fingers.down(9, {50, 60})), "began 0@50,60");
  EXPECT_EQ(text(fingers.moved({{9, {51, 61}}, {3, {32, 42}}})), "moved 0@51,61 1@32,42");
  EXPECT_EQ(text(fingers.up(4, {0, 0})), "none") << "a finger that never came down";
  EXPECT_EQ(text(fingers.moved({{4, {0, 0}}})), "none");
  EXPECT_EQ(text(fingers.down(3, {33, 43})), "moved 0@51,61 1@33,43") << "a repeated down";
  const auto cancelled = fingers.cancelAll();
  ASSERT_EQ(cancelled.size(), 2u);
  EXPECT_EQ(text(cancelled[0]), "ended 0@51,61");
  EXPECT_EQ(text(cancelled[1]), "ended 1@33,43");
  EXPECT_EQ(fingers.fingersDown(), 0u);
}

}  // namespace
