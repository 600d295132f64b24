/*
 * Pins the exact frame in which each timer fires. frames(n) advances the game by steps of a
 * sixtieth of a second, and call-backs note frameNow(), so expectations are lists of frame
 * numbers, not times. Later tests change the schedule from inside a running call-back, up to
 * removing the node or scene that owns the timer.
 */
#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

class SchedulerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layer_ = showScene();
    // Taken after showScene(), so the frames spent on showing the scene do not count.
    start_ = director()->getFrameCount();
  }
  // Reads 1 inside a call-back of the first frame after start_, since the counter has stepped by
  // the time timers run.
  std::uint64_t frameNow() const { return director()->getFrameCount() - start_; }
  Layer* layer_ = nullptr;
  std::uint64_t start_ = 0;
};

TEST_F(SchedulerTest, RepeatingTimerFiresOncePerIntervalKeepingTheRemainder) {
  const struct {
    float interval;
    int frames;
    std::vector<std::uint64_t> fired;
  } cases[] = {
      // 0.025 s is a frame and a half: the remainder makes it alternate 2, 1, 2, 1 frames.
      {0.025f, 9, {2, 3, 5, 6, 8, 9}},
      // Shorter than a frame: once every frame, never twice in one.
      {0.004f, 4, {1, 2, 3, 4}},
      {0.0f, 3, {1, 2, 3}},
      {0.1f, 18, {6, 12, 18}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint64_t> fired;
    start_ = director()->getFrameCount();
    layer_->schedule([&](float) { fired.push_back(frameNow()); }, c.interval, "tick");
    frames(c.frames);
    // The call-back refers to this round's local vector, so it must be gone before the round ends.
    layer_->unschedule("tick");
    EXPECT_EQ(fired, c.fired) << c.interval << " s";
  }
}

TEST_F(SchedulerTest, LongTimerFiresInTheFrameThatReachesIt) {
  std::vector<std::uint64_t> fired;
  std::vector<float> elapsed;
  layer_->schedule(
      [&](float e) {
        fired.push_back(frameNow());
        elapsed.push_back(e);
      },
      2.5f, "long");
  frames(300);
  // 2.5 s is 150 frames. A firing at 151 would mean that rounding in the summed time had cost a
  // frame, and 300 shows that no drift builds up.
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{150, 300}));
  ASSERT_EQ(elapsed.size(), 2u);
  // The argument is the time since the timer last fired, not the length of one frame.
  EXPECT_NEAR(elapsed[0], 2.5f, 1e-5);
}

TEST_F(SchedulerTest, OneShotFiresOnceAndIsDropped) {
  std::vector<std::uint64_t> fired;
  layer_->scheduleOnce([&](float) { fired.push_back(frameNow()); }, 0.05f, "once");
  EXPECT_TRUE(director()->getScheduler()->isScheduled(layer_, "once"));
  frames(10);
  // 0.05 s is three frames; the seven frames after that must add nothing.
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{3}));
  EXPECT_FALSE(director()->getScheduler()->isScheduled(layer_, "once"));
  EXPECT_EQ(director()->getScheduler()->size(), 0u);
}

TEST_F(SchedulerTest, SchedulingAKeyAgainReplacesIt) {
  int first = 0, second = 0;
  layer_->schedule([&](float) { ++first; }, 0.0f, "k");
  // Same node and same key, so the first call-back is dropped before it ever runs and one timer
  // remains.
  layer_->schedule([&](float) { ++second; }, 0.0f, "k");
  frames(2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(director()->getScheduler()->size(), 1u);
}

TEST_F(SchedulerTest, CallBackMayUnscheduleOrRescheduleItself) {
  int unscheduling = 0, rescheduled = 0;
  std::string captured(64, 'x');  // a capture too big for std::function's inline storage
  layer_->schedule(
      [&, captured](float) {
        ++unscheduling;
        // This drops the timer while its own function is executing. Were the function destroyed at
        // once, the captured string would be gone by the next line.
        layer_->unschedule("self");
        EXPECT_EQ(captured.size(), 64u);  // the running call-back is still whole
      },
      0.0f, "self");
  layer_->schedule(
      [&, captured](float) {
        layer_->schedule([&](float) { ++rescheduled; }, 0.0f, "again");
        EXPECT_EQ(captured.size(), 64u);
      },
      0.0f, "again");
  frames(3);
  EXPECT_EQ(unscheduling, 1);
  // The original runs in frame 1 and replaces itself; the replacement runs in frames 2 and 3.
  EXPECT_EQ(rescheduled, 2);  // the replacement starts with the next frame
}

TEST_F(SchedulerTest, TimerThatReplacesItsSceneDestroysItsOwnNodeSafely) {
  Scene* next = Scene::create();
  next->addChild(Layer::create());
  int calls = 0;
  layer_->schedule(
      [&](float) {
        ++calls;
        // The swap waits for the next frame, where it comes before the timers, so the old layer's
        // timer gets no second call. The director has to hold the new scene by then, as the pool
        // lets go of it at the end of this frame.
        director()->replaceScene(next);
      },
      0.0f, "go");
  frames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(director()->getRunningScene(), next);
  EXPECT_EQ(director()->getScheduler()->size(), 0u);
}

TEST_F(SchedulerTest, TimerThatDestroysItsNodeStopsAtOnce) {
  Node* node = Node::create();
  layer_->addChild(node);
  // Leaves the layer as the node's only holder, so the removal inside the call-back gives up the
  // last reference held by the tree.
  frames(1);
  int calls = 0;
  node->schedule(
      [&](float) {
        ++calls;
        node->removeFromParent();
        EXPECT_EQ(node->getParent(), nullptr);  // alive until the call-back returns
      },
      0.0f, "bye");
  // Due in the same frame as "bye" but must not run: calls would reach 2.
  node->schedule([&](float) { ++calls; }, 0.0f, "after");
  frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(director()->getScheduler()->size(), 0u);
}

TEST_F(SchedulerTest, TimersOfANodeNotYetShownStartCountingWhenItIs) {
  Scene* next = Scene::create();
  Layer* layer = Layer::create();
  next->addChild(layer);
  std::vector<std::uint64_t> fired;
  layer->schedule([&](float) { fired.push_back(frameNow()); }, 0.05f, "t");
  next->retain();  // kept aside, unshown, while frames run
  frames(10);
  EXPECT_TRUE(fired.empty());
  start_ = director()->getFrameCount();
  director()->replaceScene(next);
  // Safe to give up only after replaceScene(), when the director holds the scene.
  next->release();
  frames(6);
  // Counting starts with the frame that shows the scene.
  EXPECT_EQ(fired, (std::vector<std::uint64_t>{3, 6}));
}

}  // namespace
}  // namespace coretest
