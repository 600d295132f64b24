/*
 * Exercises launching, frame stepping, touch input, background and foreground, and node dumps on a
 * HeadlessPlatform, judged mostly by the trace it leaves. FixtureApp runs a scene with one
 * FixtureLayer, whose touch listener and timer write log lines, so the trace shows what ran and in
 * which frame. Tests either launch with a FixtureApp alive or hand a scene straight to the
 * Director, and each builds its platform before using the Director. body() drops time and frame
 * where they don't matter, while intervals() gives the exact clock value where they do.
 */
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using engine::headless::HeadlessPlatform;
using engine::trace::TraceEvent;

// A layer that logs its touches and ticks twice a second.
class FixtureLayer : public engine::Layer {
 public:
  // Scene, touch-listener and dump events identify the layer by this name, so the expected strings
  // depend on it.
  FixtureLayer() { setName("FixtureLayer"); }
  static FixtureLayer* create() { return engine::createZeroFilled<FixtureLayer>(); }
  bool init() override {
    if (!Layer::init()) return false;
    listener = engine::TouchListener::create();
    // Logs one line per touch, with its id and world position, while the ended handler below logs
    // one line per call with the number of touches.
    listener->onTouchesBegan = [](const std::vector<engine::Touch*>& touches, engine::Event*) {
      for (engine::Touch* t : touches) {
        const engine::Vec2 p = t->getLocation();
        engine::log("began %d at %g,%g", t->getId(), static_cast<double>(p.x),
                    static_cast<double>(p.y));
      }
    };
    listener->onTouchesEnded = [](const std::vector<engine::Touch*>& touches, engine::Event*) {
      engine::log("ended %zu", touches.size());
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        listener, this);
    // At 1/60 s a frame, the first tick falls in frame 30, which the timing tests count on.
    schedule([](float) { engine::log("tick"); }, 0.5f, "tick");
    return true;
  }
  // Public so that a test can switch the listener off and on and look for the events.
  engine::TouchListener* listener = nullptr;
};

engine::Scene* fixtureScene() {
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(FixtureLayer::create());
  return scene;
}

// An object of this class has to exist when launch() is called; without one, launch() only leaves
// a warning. The order of calls in applicationDidFinishLaunching() is the order of events the
// launch test expects.
class FixtureApp : public engine::Application {
 public:
  bool applicationDidFinishLaunching() override {
    engine::Director* director = engine::Director::getInstance();
    director->setWindowTitle(engine::WindowTitle::create("Fixture"));
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60);
    director->runWithScene(fixtureScene());
    return true;
  }
  void applicationDidEnterBackground() override {
    engine::Director::getInstance()->stopAnimation();
  }
  void applicationWillEnterForeground() override {
    engine::Director::getInstance()->startAnimation();
  }
  // The values are red, green, blue, alpha, depth and stencil bits, as the gl-attributes event
  // shows. That event comes before the view is created.
  void initGLContextAttrs() override { engine::setGLContextAttrs({8, 8, 8, 8, 24, 8}); }
};

// Everything after "ev": what a test compares when time and frame are not the point.
std::string body(const TraceEvent& e) {
  const std::string line = e.json();
  // Keeps the closing brace but not the opening one: {"t":0,"frame":0,"ev":"dump-end","nodes":0}
  // becomes "ev":"dump-end","nodes":0}. The expected strings are written in that form.
  return line.substr(line.find("\"ev\":"));
}

std::vector<std::string> bodies(const HeadlessPlatform& platform) {
  std::vector<std::string> out;
  // The callers' platforms are not const objects, so the cast is allowed, and the events are only
  // read.
  for (const auto& e : const_cast<HeadlessPlatform&>(platform).trace().events()) {
    out.push_back(body(e));
  }
  return out;
}

// The platform's clock after n frame intervals. It adds the float interval, widened to double, n
// times instead of multiplying once, because the two can round differently and the tests compare
// with EXPECT_EQ, without a tolerance.
double intervals(int n) {
  double t = 0.0;
  for (int i = 0; i < n; ++i) t += static_cast<double>(1.0f / 60);
  return t;
}

TEST(HeadlessPlatform, LaunchReportsTheApplicationsStartInOrder) {
  HeadlessPlatform platform;
  FixtureApp app;
  platform.launch();
  // A scene handed to runWithScene() is shown by the next frame, so scene-shown arrives in frame 1
  // and would be absent without this call.
  platform.frames(1);
  const std::vector<std::string> expected = {
      R"("ev":"launch","width":1136,"height":640})",
      R"("ev":"gl-attributes","red":8,"green":8,"blue":8,"alpha":8,"depth":24,"stencil":8})",
      R"("ev":"view","op":"create","title":"Fixture"})",
      R"("ev":"frame-loop","op":"display-stats","value":false})",
      R"("ev":"frame-loop","op":"animation-interval","value":0.016666668})",
      R"("ev":"scene","op":"run","layer":"FixtureLayer"})",
      R"("ev":"scene-shown","layer":"FixtureLayer"})",
  };
  EXPECT_EQ(bodies(platform), expected);
  const auto& events = platform.trace().events();
  EXPECT_EQ(events.front().frame, 0u);
  EXPECT_EQ(events.back().frame, 1u);
  EXPECT_EQ(events.back().t, intervals(1));
}

TEST(HeadlessPlatform, OtherEngineReportsMapToTheirEvents) {
  HeadlessPlatform platform;
  engine::Director* director = engine::Director::getInstance();
  director->runWithScene(fixtureScene());
  // Until a frame has run, the scene is not yet the running one that getRunningScene() is asked
  // for below.
  platform.frames(1);
  // Drops the events of starting the scene so that the expected list begins with the listener
  // being disabled.
  platform.trace().clear();
  auto* layer = static_cast<FixtureLayer*>(director->getRunningScene()->getLayer());
  layer->listener->setEnabled(false);
  layer->listener->setEnabled(true);
  director->stopAnimation();
  director->startAnimation();
  director->purgeTextureCache();
  // Only the replace event follows; no frame runs afterwards, so no scene-shown is expected.
  director->replaceScene(fixtureScene());
  engine::log("X=%f ,Y=%f", 1.5, 2.0);
  engine::warning("picture not found: %s", "Nope.png");
  const std::vector<std::string> expected = {
      R"("ev":"touch-listener","layer":"FixtureLayer","enabled":false})",
      R"("ev":"touch-listener","layer":"FixtureLayer","enabled":true})",
      R"("ev":"frame-loop","op":"stop-animation"})",
      R"("ev":"frame-loop","op":"start-animation"})",
      R"("ev":"texture-cache","op":"remove-all"})",
      R"("ev":"scene","op":"replace","layer":"FixtureLayer"})",
      R"("ev":"log","text":"X=1.500000 ,Y=2.000000"})",
      R"("ev":"warning","text":"picture not found: Nope.png"})",
  };
  EXPECT_EQ(bodies(platform), expected);
}

TEST(HeadlessPlatform, EventsCarryTheFrameTheyHappenInAndTouchesTheLastFramesClock) {
  HeadlessPlatform platform;
  FixtureApp app;
  platform.launch();
  platform.advance(0.5);  // 30 frames: the 0.5 s timer fires in the last one
  EXPECT_EQ(platform.frame(), 30u);
  // A tap is a touch that begins and ends at once, which accounts for the single "ended 1". The
  // touch after it is never ended.
  platform.tap({100.0f, 40.0f});
  // The second point gets id 1. With a view 640 high, its y of 4 becomes 640 - 4 = 636 in the
  // world, just as the tap's 40 becomes 600.
  platform.touch(engine::TouchPhase::Began, {{1.0f, 2.0f}, {3.0f, 4.0f}});

  const auto ticks = platform.trace().find("log", {{"text", "tick"}});
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0]->frame, 30u);
  EXPECT_EQ(ticks[0]->t, intervals(30));
  const auto began = platform.trace().find("log", {{"text", "began 0 at 100,600"}});
  ASSERT_EQ(began.size(), 1u);  // view y down from the top, world y up from the bottom
  EXPECT_EQ(began[0]->frame, 30u);
  EXPECT_EQ(began[0]->t, intervals(30));
  EXPECT_EQ(platform.trace().count("log", {{"text", "ended 1"}}), 1u);
  EXPECT_EQ(platform.trace().count("log", {{"text", "began 1 at 3,636"}}), 1u);
}

TEST(HeadlessPlatform, WhileInTheBackgroundTimePassesButNoFrameRuns) {
  HeadlessPlatform platform;
  FixtureApp app;
  platform.launch();
  // Runs 15 frames, half of what the timer needs for its first tick.
  platform.advance(0.25);
  platform.background();
  // One second is 60 intervals and frames(10) adds 10 more: 70 intervals pass while the frame
  // number stays at 15.
  platform.advance(1.0);
  platform.frames(10);
  EXPECT_EQ(platform.frame(), 15u);
  EXPECT_EQ(platform.trace().count("log", {{"text", "tick"}}), 0u);
  platform.foreground();
  // A reference into the trace, so it is used up before frames(15) appends more events.
  const TraceEvent& resumed = platform.trace().events().back();
  EXPECT_TRUE(resumed.matches("frame-loop", {{"op", "start-animation"}}));
  EXPECT_EQ(resumed.frame, 15u);
  // The event carries the clock of the last frame that ran, not the 70 intervals spent in the
  // background.
  EXPECT_EQ(resumed.t, intervals(15));

  platform.frames(15);  // the timer counts only frames that ran: 30 of them now
  const auto ticks = platform.trace().find("log", {{"text", "tick"}});
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0]->frame, 30u);
  // The clock, unlike the timer, includes the background time: 100 intervals in all by frame 30.
  EXPECT_EQ(ticks[0]->t, intervals(15 + 70 + 15));
}

TEST(HeadlessPlatform, AdvanceRunsTheRoundedNumberOfFrames) {
  HeadlessPlatform platform;
  const struct {
    double seconds;
    std::uint64_t frames;
  } cases[] = {
      {0.0, 0},   {-1.0, 0},  {1.0, 60},      {2.5, 150},
      {0.008, 0}, {0.009, 1}, {3600, 216000}, {1e300, std::numeric_limits<std::uint64_t>::max()}};
  // Only the count is asked for; no frame runs. At 60 frames a second, 0.008 s is 0.48 of a frame
  // and rounds to 0, while 0.009 s is 0.54 and rounds to 1. Negative time gives 0, and a count too
  // large for the type stops at its maximum.
  for (const auto& c : cases) EXPECT_EQ(platform.framesFor(c.seconds), c.frames) << c.seconds;
}

TEST(HeadlessPlatform, LaunchWithoutAnApplicationIsAWarning) {
  // Needs no application object to be alive; the FixtureApps of the other tests are locals and end
  // with them.
  HeadlessPlatform platform;
  platform.launch();
  EXPECT_EQ(
      platform.trace().count("warning", {{"text", "launch: no application object was created"}}),
      1u);
}

TEST(HeadlessPlatform, DumpShowsEveryNodeWithItsPlaceAndLooks) {
  pmp::test::TempDir content;
  pmp::test::writePng(content.file("Key_1.png"), 20, 10);
  pmp::test::writePng(content.file("Star.png"), 4, 4);
  HeadlessPlatform platform;
  // Set before the sprites are created, since they name their pictures relative to this folder.
  platform.setContentRoot(content.path().string());
  engine::Director* director = engine::Director::getInstance();
  engine::Scene* scene = fixtureScene();
  engine::Node* layer = scene->getLayer();
  engine::Sprite* key = engine::Sprite::create("Key_1.png");
  key->setName("Key_1");
  key->setPosition(100.0f, 50.0f);
  // The box is left, bottom, right, top around the position: 20x10 doubled is 40x20, so around
  // (100,50) it spans 80 to 120 and 40 to 60.
  key->setScale(2.0f);
  // Not handed down: the star below this sprite still reports opacity 255.
  key->setOpacity(200);
  // Long enough to be still running after the single frame, so the dump counts one action.
  key->runAction(engine::delayTime(10.0f));
  engine::Sprite* star = engine::Sprite::create("Star.png");
  // The child's origin is the parent's lower left corner, (80,40) in the world. Its own box of -2
  // to 2 doubles with the parent's scale, giving 76 to 84 and 36 to 44.
  key->addChild(star);
  // With neither name nor picture its path ends in "?", while the unnamed star is called by its
  // picture. Being invisible does not keep it out of the dump.
  engine::Node* plain = engine::Node::create();
  plain->setVisible(false);
  layer->addChild(key, 1);
  // Added last but dumped before the key, because children are listed by z; "order" is the place
  // after that sorting.
  layer->addChild(plain, -1);
  director->runWithScene(scene);
  platform.frames(1);
  platform.trace().clear();
  platform.dump();

  const std::vector<std::string> expected = {
      R"("ev":"node","path":"FixtureLayer","name":"FixtureLayer","picture":null,"x":0,"y":0,"scale_x":1,"scale_y":1,"rotation":0,"visible":true,"opacity":255,"z":0,"order":0,"width":1136,"height":640,"box":[0,0,1136,640],"world_box":[0,0,1136,640],"actions":0})",
      R"("ev":"node","path":"FixtureLayer/?","name":"","picture":null,"x":0,"y":0,"scale_x":1,"scale_y":1,"rotation":0,"visible":false,"opacity":255,"z":-1,"order":0,"width":0,"height":0,"box":[0,0,0,0],"world_box":[0,0,0,0],"actions":0})",
      R"("ev":"node","path":"FixtureLayer/Key_1","name":"Key_1","picture":"Key_1.png","x":100,"y":50,"scale_x":2,"scale_y":2,"rotation":0,"visible":true,"opacity":200,"z":1,"order":1,"width":20,"height":10,"box":[80,40,120,60],"world_box":[80,40,120,60],"actions":1})",
      R"("ev":"node","path":"FixtureLayer/Key_1/Star.png","name":"","picture":"Star.png","x":0,"y":0,"scale_x":1,"scale_y":1,"rotation":0,"visible":true,"opacity":255,"z":0,"order":0,"width":4,"height":4,"box":[-2,-2,2,2],"world_box":[76,36,84,44],"actions":0})",
      R"("ev":"dump-end","nodes":4})",
  };
  EXPECT_EQ(bodies(platform), expected);
}

TEST(HeadlessPlatform, DumpWithoutARunningSceneIsEmpty) {
  HeadlessPlatform platform;
  platform.dump();
  // Even an empty dump ends with its dump-end event, so a reader can tell that it is complete.
  ASSERT_EQ(platform.trace().events().size(), 1u);
  EXPECT_EQ(body(platform.trace().events()[0]), R"("ev":"dump-end","nodes":0})");
}

}  // namespace
