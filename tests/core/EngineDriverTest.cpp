// What the engine decides for every platform: when a display's callback is a frame and with
// what delta, when the callbacks may stop and when they are wanted again, when the first frame
// is on screen, where the scene lands in the output, and how a mouse becomes a finger.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/Engine.h"
#include "engine/Game.h"

namespace {

using engine::Engine;
using engine::Vec2;

class SilentAudio : public engine::AudioEngine {
 public:
  unsigned playEffect(const std::string&, bool, float, float, float) override { return 1; }
  void stopAllEffects() override {}
  void playBackgroundMusic(const std::string&, bool) override {}
  void stopBackgroundMusic(bool) override {}
  void pauseBackgroundMusic() override {}
  void resumeBackgroundMusic() override {}
  bool isBackgroundMusicPlaying() override { return false; }
  void preloadEffects(const std::vector<std::string>&) override {}
};

class RecordingRenderer : public engine::Renderer {
 public:
  void drawScene(engine::Scene*) override { ++draws; }
  void setViewport(const engine::Viewport& fit, engine::Size pixels) override {
    viewport = fit;
    output = pixels;
  }
  int draws = 0;
  engine::Viewport viewport;
  engine::Size output;
};

// A platform called back by its display, which records what the engine asks of it.
class DisplayPlatform : public engine::Platform {
 public:
  engine::Size viewSize() const override { return {1136.0f, 640.0f}; }
  std::string contentRoot() const override { return "."; }
  engine::Renderer* renderer() override { return &renderer_; }
  engine::AudioEngine& audio() override { return audio_; }
  engine::KeyValueStore& store() override { return store_; }
  engine::EngineObserver& observer() override { return observer_; }
  void loadGame() override {}
  void requestFrames() override { ++requests; }
  void afterFirstFrame() override { ++afterFirst; }
  void frameStarts(double) override { ++framesStarted; }

  int requests = 0;
  int afterFirst = 0;
  int framesStarted = 0;
  RecordingRenderer renderer_;

 private:
  SilentAudio audio_;
  engine::MemoryStore store_;
  coretest::RecordingObserver observer_;
};

class EngineDriver : public ::testing::Test {
 protected:
  EngineDriver() : engine_(platform_) {
    scene_ = engine::Scene::create();
    layer_ = engine::Layer::create();
    scene_->addChild(layer_);
    engine::Director::getInstance()->runWithScene(scene_);
    // Every frame's delta, as the scene's timers see it.
    layer_->schedule([this](float dt) { deltas_.push_back(dt); }, 0.0f, "deltas");
  }
  // A display's callbacks every `period` s from `from` for `seconds`: what the engine said.
  std::vector<Engine::FrameResult> callbacks(double from, double period, double seconds) {
    std::vector<Engine::FrameResult> results;
    for (double t = from; t < from + seconds - 1e-9; t += period) {
      results.push_back(engine_.displayFrame(t));
      if (results.back().present) engine_.presented();
    }
    return results;
  }

  DisplayPlatform platform_;
  Engine engine_;
  engine::Scene* scene_ = nullptr;
  engine::Layer* layer_ = nullptr;
  std::vector<float> deltas_;
};

TEST_F(EngineDriver, AFastDisplayGivesTheGameItsOwnRateAndAPauseIsNoJump) {
  callbacks(10.0, 1.0 / 120, 1.0);  // one second of a 120 Hz display
  EXPECT_NEAR(static_cast<double>(deltas_.size()), 60.0, 1.0);
  EXPECT_EQ(platform_.framesStarted, static_cast<int>(deltas_.size()));
  for (std::size_t i = 1; i < deltas_.size(); ++i) EXPECT_NEAR(deltas_[i], 1.0 / 60, 1e-3) << i;
  // Five seconds without callbacks (the app was away), then a callback: one interval, as a
  // first frame; the same for a clock that started again from zero.
  for (const double after : {15.5, 0.5}) {
    deltas_.clear();
    engine_.displayFrame(after);
    ASSERT_EQ(deltas_.size(), 1u) << after;
    EXPECT_NEAR(deltas_[0], 1.0 / 60, 1e-6) << after;
  }
}

TEST_F(EngineDriver, CallbacksStopWhenNothingMovesOnceTheFirstFrameIsShownAndInputWantsThemAgain) {
  layer_->unschedule("deltas");  // nothing runs: the scene is still once drawn
  const std::vector<Engine::FrameResult> first = callbacks(0.0, 1.0 / 60, 0.2);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first.front().present);
  EXPECT_EQ(platform_.afterFirst, 1) << "once, after the first frame that was presented";
  EXPECT_FALSE(first.back().callAgain);
  const int requestsBefore = platform_.requests;
  engine_.touch(engine::TouchPhase::Began, std::vector<Vec2>{{10, 10}});
  EXPECT_GT(platform_.requests, requestsBefore);
  // Frames come again, paced afresh: the next callback is a frame.
  const int startedBefore = platform_.framesStarted;
  engine_.displayFrame(0.21);
  EXPECT_EQ(platform_.framesStarted, startedBefore + 1);
  // Shown again, or redrawn, frames are wanted too, and the redraw draws.
  const int drawsBefore = platform_.renderer_.draws;
  engine_.foreground();
  EXPECT_TRUE(engine_.displayFrame(0.3).present);
  EXPECT_EQ(platform_.renderer_.draws, drawsBefore + 1);
  EXPECT_EQ(platform_.afterFirst, 1);
}

TEST_F(EngineDriver, InsideASafeAreaTheSceneKeepsClearOfTheInsetsAndTheOutputIsVisibleToItsEdges) {
  // A phone of 2400 x 1080 pixels with a camera cutout of 120 on the left and a bar of 48 on
  // the right, and no insets: the scene (1136 x 640 points) fills the height either way.
  engine_.resized({2400.0f, 1080.0f}, {120.0f, 0.0f, 48.0f, 0.0f});
  const engine::Viewport& fitted = engine_.viewport();
  const float ppp = 1080.0f / 640.0f;
  EXPECT_FLOAT_EQ(fitted.pixelsPerPoint, ppp);
  // Centred between the insets, not on the screen.
  EXPECT_FLOAT_EQ(fitted.offset.x, 120.0f + (2400.0f - 168.0f - 1136.0f * ppp) / 2.0f);
  EXPECT_EQ(platform_.renderer_.viewport.offset.x, fitted.offset.x);
  EXPECT_GE(engine_.viewToPixel({0, 0}).x, 120.0f);
  EXPECT_LE(engine_.viewToPixel({1136, 640}).x, 2400.0f - 48.0f);
  // The whole screen in the scene's points: what a background covers.
  const engine::Rect visible = engine::Director::getInstance()->getVisibleRect();
  EXPECT_FLOAT_EQ(visible.minX, -fitted.offset.x / ppp);
  EXPECT_FLOAT_EQ(visible.maxX, (2400.0f - fitted.offset.x) / ppp);
  EXPECT_NEAR(visible.minY, 0.0f, 1e-3);
  EXPECT_NEAR(visible.maxY, 640.0f, 1e-3);
  // A touch on the cutout's side lands left of the scene, not on its first column.
  EXPECT_LT(engine_.pixelToView({60.0f, 500.0f}).x, 0.0f);

  // Without insets (another window) the visible rect is the window's again.
  engine_.resized({2272.0f, 1480.0f});
  EXPECT_EQ(engine::Director::getInstance()->getVisibleRect(), (engine::Rect{0, 0, 1136, 640}));
}

// Each inset on its own keeps the scene clear of its edge (a status bar on top, a gesture bar
// below, a cutout on either side of a phone held either way up), and the scene is centred in
// what is left.
TEST_F(EngineDriver, EachInsetAloneKeepsTheSceneClearOfItsEdge) {
  const engine::Size output{2400.0f, 1480.0f};  // taller than the scene's shape: room above
  const struct {
    const char* edge;
    engine::Insets insets;
  } cases[] = {{"top", {0, 90, 0, 0}},
               {"bottom", {0, 0, 0, 90}},
               {"left", {90, 0, 0, 0}},
               {"right", {0, 0, 90, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    engine_.resized(output, c.insets);
    const engine::Vec2 topLeft = engine_.viewToPixel({0, 0});
    const engine::Vec2 bottomRight = engine_.viewToPixel({1136, 640});
    EXPECT_GE(topLeft.x, c.insets.left - 1e-3f);
    EXPECT_GE(topLeft.y, c.insets.top - 1e-3f);
    EXPECT_LE(bottomRight.x, output.width - c.insets.right + 1e-3f);
    EXPECT_LE(bottomRight.y, output.height - c.insets.bottom + 1e-3f);
    // Centred in the safe part: as far from its top as from its bottom.
    EXPECT_NEAR(topLeft.y - c.insets.top, output.height - c.insets.bottom - bottomRight.y, 1e-2f);
    EXPECT_NEAR(topLeft.x - c.insets.left, output.width - c.insets.right - bottomRight.x, 1e-2f);
  }
}

TEST_F(EngineDriver, TheOutputIsFittedAndTheMouseIsOneFingerThroughTheFit) {
  // A window twice the scene's size and taller: the scene at 2 pixels a point between bars.
  engine_.resized({2272.0f, 1480.0f});
  EXPECT_FLOAT_EQ(platform_.renderer_.viewport.pixelsPerPoint, 2.0f);
  EXPECT_FLOAT_EQ(platform_.renderer_.viewport.offset.y, 100.0f);
  EXPECT_FLOAT_EQ(platform_.renderer_.output.height, 1480.0f);
  const Vec2 back = engine_.pixelToView(engine_.viewToPixel({300, 200}));
  EXPECT_FLOAT_EQ(back.x, 300.0f);
  EXPECT_FLOAT_EQ(back.y, 200.0f);

  std::vector<std::string> seen;
  auto record = [&seen](const char* phase) {
    return [&seen, phase](const std::vector<engine::Touch*>& touches, engine::Event*) {
      for (const engine::Touch* t : touches) {
        seen.push_back(std::string(phase) + " " + std::to_string(t->getId()) + "@" +
                       std::to_string(std::lround(t->getLocationInView().x)) + "," +
                       std::to_string(std::lround(t->getLocationInView().y)));
      }
    };
  };
  engine::TouchListener* listener = engine::TouchListener::create();
  listener->onTouchesBegan = record("began");
  listener->onTouchesMoved = record("moved");
  listener->onTouchesEnded = record("ended");
  engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
      listener, layer_);
  engine_.displayFrame(0.0);

  using Mouse = Engine::MouseAction;
  engine_.mouse(Mouse::Move, {500, 500});  // no button: nothing
  engine_.mouse(Mouse::Down, {200, 300});
  engine_.mouse(Mouse::Down, {210, 300});  // a second press while down: nothing more
  engine_.fingerDown(7, {400, 300});       // a finger beside it: the next free id
  engine_.mouse(Mouse::Move, {220, 300});
  engine_.mouse(Mouse::Up, {220, 300});
  engine_.mouse(Mouse::Up, {220, 300});  // released already: nothing
  engine_.fingerUp(7, {400, 300});
  const std::vector<std::string> expected{"began 0@100,100", "began 1@200,100", "moved 0@110,100",
                                          "moved 1@200,100", "ended 0@110,100", "ended 1@200,100"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
