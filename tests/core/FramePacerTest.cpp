#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"

namespace {

constexpr double kInterval = 1.0 / 60.0;

// Which of a display's callbacks, every `period` seconds from 0, are frames of the game's.
std::vector<int> dueCallbacks(double period, int callbacks) {
  engine::FramePacer pacer;
  pacer.start(-kInterval);  // the first callback is the first frame
  std::vector<int> due;
  for (int i = 0; i < callbacks; ++i) {
    if (pacer.frameDue(i * period, kInterval)) due.push_back(i);
  }
  return due;
}

TEST(FramePacer, ADisplayAtTheGamesRateShowsEveryFrameAFasterOneSkips) {
  EXPECT_EQ(dueCallbacks(1.0 / 60.0, 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(dueCallbacks(1.0 / 120.0, 9), (std::vector<int>{0, 2, 4, 6, 8}));
  EXPECT_EQ(dueCallbacks(1.0 / 90.0, 10), (std::vector<int>{0, 2, 3, 5, 6, 8, 9}));
}

TEST(FramePacer, ACallbackALittleEarlyIsStillTheFrameDue) {
  engine::FramePacer pacer;
  pacer.start(-kInterval);
  ASSERT_TRUE(pacer.frameDue(0.0, kInterval));
  EXPECT_TRUE(pacer.frameDue(kInterval - 0.001, kInterval));
  EXPECT_FALSE(pacer.frameDue(2.0 * kInterval - 0.004, kInterval));
  EXPECT_TRUE(pacer.frameDue(2.0 * kInterval, kInterval));
}

TEST(FramePacer, AfterAStallTheDeltaIsBoundedAndTheRateComesBack) {
  engine::FramePacer pacer;
  pacer.start(-kInterval);
  ASSERT_TRUE(pacer.frameDue(0.0, kInterval));
  EXPECT_DOUBLE_EQ(pacer.frameDelta(0.0, kInterval), kInterval);
  // A second without frames: the next callback is a frame, with at most three intervals.
  ASSERT_TRUE(pacer.frameDue(1.0, kInterval));
  EXPECT_DOUBLE_EQ(pacer.frameDelta(1.0, kInterval),
                   engine::FramePacer::kMostIntervalsPerFrame * kInterval);
  // The schedule catches up with a 120 Hz display for two intervals, then keeps the rate.
  std::vector<int> due;
  for (int i = 1; i <= 9; ++i) {
    if (pacer.frameDue(1.0 + i / 120.0, kInterval)) due.push_back(i);
  }
  EXPECT_EQ(due, (std::vector<int>{1, 2, 3, 4, 6, 8}));
}

TEST(FramePacer, DeadlinesFollowTheIntervalAndStartAgainAfterAStall) {
  engine::FramePacer pacer;
  pacer.start(10.0);
  EXPECT_DOUBLE_EQ(pacer.nextDeadline(10.0, kInterval), 10.0 + kInterval);
  EXPECT_DOUBLE_EQ(pacer.nextDeadline(10.0 + kInterval, kInterval), 10.0 + 2.0 * kInterval);
  EXPECT_DOUBLE_EQ(pacer.nextDeadline(11.0, kInterval), 11.0);
}

}  // namespace
