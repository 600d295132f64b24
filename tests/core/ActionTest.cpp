/*
 * Tests how actions run on nodes, frame by frame: when steps end, which values they produce, and
 * what happens when a call-back changes the scene under them. The fixture shows a scene holding
 * one sprite; a test starts actions on it, advances time with frames(), and checks the sprite, the
 * frame numbers its call-backs noted, or the action manager. The expected numbers rest on 60
 * frames to the second, so 0.05 s is three frames. Timed tests call markStart() before they start
 * the action, since frameNow() counts from there.
 */
#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

class ActionTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layer_ = showScene();
    sprite_ = Sprite::create("red.png");
    layer_->addChild(sprite_);
    frames(1);  // from here on the sprite is held by its parent alone
  }
  // The number of the frame that is running (frames counted from the one after this call).
  std::uint64_t frameNow() const { return director()->getFrameCount() - start_; }
  // Called between frames, so that the next frame to run is number 1. A test that times several
  // actions calls it again before each.
  void markStart() { start_ = director()->getFrameCount(); }

  Layer* layer_ = nullptr;
  Sprite* sprite_ = nullptr;
  std::uint64_t start_ = 0;
};

TEST_F(ActionTest, SequenceHandsTheRestOfAFrameOnToItsNextStep) {
  std::vector<std::uint64_t> ends;
  auto mark = [&] { ends.push_back(frameNow()); };
  markStart();
  sprite_->runAction(sequence(moveTo(0.1f, {0, 10}), callFunc(mark), moveTo(0.05f, {0, 20}),
                              callFunc(mark), moveTo(0.05f, {0, 0}), callFunc(mark)));
  frames(20);
  // 0.1 s, 0.15 s and 0.2 s are reached in frames 6, 9 and 12, each call-back in that frame.
  EXPECT_EQ(ends, (std::vector<std::uint64_t>{6, 9, 12}));
  EXPECT_EQ(sprite_->getPosition(), (Vec2{0, 0}));
  EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, DurationsEndInTheFrameThatReachesThem) {
  // 0.3f and 0.15f are stored slightly above 0.3 and 0.15, yet must still end in frames 18 and 9,
  // not one frame later through rounding. A duration shorter than a frame, or of zero, ends in
  // frame 1.
  const std::pair<float, std::uint64_t> cases[] = {
      {0.3f, 18}, {0.15f, 9}, {1.0f, 60}, {0.01f, 1}, {0.0f, 1}};
  for (auto [seconds, frame] : cases) {
    std::uint64_t ended = 0;
    markStart();
    sprite_->runAction(sequence(delayTime(seconds), callFunc([&] { ended = frameNow(); })));
    // Longer than the longest case (60 frames), so each call-back has run before its local
    // variable goes away and the next case starts.
    frames(70);
    EXPECT_EQ(ended, frame) << seconds << " s";
  }
}

TEST_F(ActionTest, InstantStepsRunInTheFrameThatReachesThem) {
  std::uint64_t called = 0;
  bool visibleWhenCalled = true;
  markStart();
  sprite_->runAction(sequence(hide(), callFunc([&] {
                                called = frameNow();
                                // Noted inside the call-back, because a check after the frame
                                // could not tell whether the hiding came before the call.
                                visibleWhenCalled = sprite_->isVisible();
                              }),
                              delayTime(0.05f), show()));
  frames(1);
  EXPECT_EQ(called, 1u);
  EXPECT_FALSE(visibleWhenCalled);
  EXPECT_FALSE(sprite_->isVisible());
  frames(1);
  EXPECT_FALSE(sprite_->isVisible());
  // The delay got all of frame 1 after the instant steps: frame 3 reaches 0.05 s.
  frames(1);
  EXPECT_TRUE(sprite_->isVisible());
}

TEST_F(ActionTest, RepeatForeverCarriesTheOvershootIntoTheNextRound) {
  int rounds = 0;
  // 0.025 s is a frame and a half: counting rounds by whole frames would give 30 a second.
  sprite_->runAction(repeatForever(sequence(delayTime(0.025f), callFunc([&] { ++rounds; }))));
  frames(60);
  // Rounds end at 1.5, 3, 4.5 and 6 frames, so they are counted in frames 2, 3, 5 and 6: two
  // rounds in every three frames, 40 in 60.
  EXPECT_EQ(rounds, 40);
}

TEST_F(ActionTest, RepeatForeverOfNothingRestartsAtMostOncePerStep) {
  int calls = 0;
  sprite_->runAction(repeatForever(callFunc([&] { ++calls; })));
  frames(10);
  // A call-back uses up no time, so repeating until the frame's time is spent would never finish.
  // One run and one restart in each of 10 frames make 20.
  EXPECT_EQ(calls, 20);
}

TEST_F(ActionTest, IntervalActionsTakeStartValuesWhenStarted) {
  sprite_->setPosition(100, 0);
  sprite_->setScale(2);
  sprite_->setRotation(10);
  sprite_->setOpacity(200);
  sprite_->runAction(moveTo(0.5f, {200, 100}));
  sprite_->runAction(scaleTo(0.5f, 4, 1));
  sprite_->runAction(rotateBy(0.5f, 90));
  sprite_->runAction(fadeOut(0.5f));
  // 15 frames are 0.25 of the 0.5 s. Half way from 100 to 200 is 150, scale 2 goes to 3 and 1.5 on
  // its two axes, and opacity 200 drops to 100. rotateBy adds to the start value: 10 + 45 = 55
  // now, 10 + 90 = 100 at the end.
  frames(15);  // half way
  EXPECT_NEAR(sprite_->getPositionX(), 150, 1e-3);
  EXPECT_NEAR(sprite_->getPositionY(), 50, 1e-3);
  EXPECT_NEAR(sprite_->getScaleX(), 3, 1e-5);
  EXPECT_NEAR(sprite_->getScaleY(), 1.5, 1e-5);
  EXPECT_NEAR(sprite_->getRotation(), 55, 1e-3);
  EXPECT_EQ(sprite_->getOpacity(), 100);
  frames(15);
  EXPECT_EQ(sprite_->getPosition(), (Vec2{200, 100}));
  EXPECT_EQ(sprite_->getScaleX(), 4);
  EXPECT_EQ(sprite_->getScaleY(), 1);
  EXPECT_EQ(sprite_->getRotation(), 100);
  EXPECT_EQ(sprite_->getOpacity(), 0);
  EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SpawnRunsTogetherAndEndsWithItsLongestStep) {
  std::uint64_t ended = 0;
  markStart();
  sprite_->runAction(sequence(spawn(moveTo(0.1f, {10, 10}), scaleTo(0.2f, 3)),
                              callFunc([&] { ended = frameNow(); })));
  // Frame 6 is 0.1 s: the move is complete while the scale is half way from 1 to 3. The sequence
  // must wait for the scale, so its call-back comes in frame 12.
  frames(6);
  EXPECT_EQ(sprite_->getPosition(), (Vec2{10, 10}));
  EXPECT_NEAR(sprite_->getScaleX(), 2, 1e-5);
  frames(10);
  EXPECT_EQ(ended, 12u);
  EXPECT_EQ(sprite_->getScaleX(), 3);
}

TEST_F(ActionTest, AnimateShowsEachPictureForItsShareOfTheTime) {
  writeFile("wide.png", pngHeader(64, 8));
  std::vector<std::string> seen;
  auto note = [&] { seen.push_back(sprite_->getPictureFile()); };
  // 0.05 s a picture: frames 1-2 show the first, 3-5 the second, 6 on the third.
  sprite_->runAction(animate({"blue.jpg", "wide.png", "red.png"}, 0.05f));
  for (int i = 0; i < 9; ++i) {
    frames(1);
    note();
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"blue.jpg", "blue.jpg", "wide.png", "wide.png", "wide.png",
                                      "red.png", "red.png", "red.png", "red.png"}));
  // The size follows the picture: after the 64 by 8 one it must be back to that of red.png.
  EXPECT_EQ(sprite_->getContentSize(), (Size{20, 10}));
}

TEST_F(ActionTest, ActionsOfANodeThatIsNotRunningHoldStill) {
  Scene* next = Scene::create();
  Layer* layer = Layer::create();
  next->addChild(layer);
  Node* node = Node::create();
  layer->addChild(node);
  node->runAction(moveTo(0.1f, {60, 0}));
  next->retain();  // kept aside, unshown, while frames run
  frames(10);
  EXPECT_EQ(node->getPosition(), (Vec2{0, 0}));
  director()->replaceScene(next);
  // Given back only after replaceScene, from when the director keeps the scene alive.
  next->release();
  frames(3);  // the swap frame steps it too
  // Three frames are 0.05 s, half of the move to 60. Had the 10 unshown frames counted, the node
  // would already be at 60.
  EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
}

TEST_F(ActionTest, ActionStartedFromACallBackBeginsNextFrame) {
  std::vector<std::uint64_t> calls;
  markStart();
  sprite_->runAction(callFunc([&] {
    calls.push_back(frameNow());
    // Started while the actions are being stepped. If it ran in the same frame, the result would
    // be {1, 1}, and a call-back that keeps starting itself could hold up the frame forever.
    sprite_->runAction(callFunc([&] { calls.push_back(frameNow()); }));
  }));
  frames(3);
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(ActionTest, NodeRemovingItselfInItsOwnCallBackStopsEverything) {
  int after = 0;
  // Starts as the layer, so that finding nullptr later proves the call-back ran and saw the sprite
  // detached.
  Node* parentAfter = layer_;
  sprite_->runAction(sequence(callFunc([&] {
                                sprite_->removeFromParent();
                                parentAfter = sprite_->getParent();  // alive: held by its step
                              }),
                              callFunc([&] { ++after; })));
  // A second action on the same sprite, which must not run even in the frame of the removal.
  sprite_->runAction(repeatForever(callFunc([&] { ++after; })));
  frames(3);
  // The sprite is gone (ASan would see any later touch); neither its sequence nor its other
  // action ran again.
  EXPECT_EQ(after, 0);
  EXPECT_EQ(parentAfter, nullptr);
  EXPECT_TRUE(layer_->getChildren().empty());
  EXPECT_EQ(director()->getActionManager()->size(), 0u);
}

TEST_F(ActionTest, SceneReplacedFromACallBackIsFreedSafely) {
  Scene* next = Scene::create();
  next->setName("next");
  next->addChild(Layer::create());
  int calls = 0;
  sprite_->runAction(sequence(callFunc([&] {
                                ++calls;
                                director()->replaceScene(next);
                              }),
                              delayTime(0.05f), callFunc([&] { ++calls; })));
  // Enough frames for the 0.05 s delay to end in frame 3, so a sequence that outlived its scene
  // would raise calls to 2.
  frames(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(director()->getRunningScene(), next);
  // The new scene started no actions, so zero means those of the old one were dropped, not just
  // paused.
  EXPECT_EQ(director()->getActionManager()->size(), 0u);
}

TEST_F(ActionTest, StopAllActionsFromACallBackEndsTheSequence) {
  int after = 0;
  sprite_->runAction(
      sequence(callFunc([&] { sprite_->stopAllActions(); }), callFunc([&] { ++after; })));
  frames(2);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, NullActionsWarnAndAreLeftOut) {
  EXPECT_EQ(sprite_->runAction(nullptr), nullptr);
  int calls = 0;
  // Only the null step is dropped; the call-back behind it still runs.
  sprite_->runAction(sequence(nullptr, callFunc([&] { ++calls; })));
  frames(1);
  EXPECT_EQ(calls, 1);
  // Exact counts: the null step is reported by sequence alone and does not add a second runAction
  // warning.
  EXPECT_EQ(observer_.count("warning: runAction: no action given"), 1u);
  EXPECT_EQ(observer_.count("warning: sequence: an empty step was left out"), 1u);
}

}  // namespace
}  // namespace coretest
