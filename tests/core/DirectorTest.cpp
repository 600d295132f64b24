/*
 * Tests the director's scene changes, frame order, idle state and reset, then the application
 * instance, logging and default services. Many tests let scenes, callbacks and a renderer write
 * into the recording observer's lines, so one list shows how events from different sources
 * interleave. Scene requests take effect in the next frame, so the tests advance time explicitly
 * with frames().
 */
#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

// Counts across the whole process, so each test has to start it from zero.
int scenesDestroyed = 0;

// Logs its entry, exit and destruction. The log must outlive the scene, because the destructor
// still writes to it.
class NamedScene : public Scene {
 public:
  static NamedScene* make(const std::string& name, std::vector<std::string>* log) {
    auto* scene = new NamedScene();
    scene->init();
    scene->setName(name);
    scene->log_ = log;
    scene->addChild(Layer::create());
    // From here the pool holds the scene, so a caller must hand it to the director before a frame
    // drains the pool, or it is destroyed.
    scene->autorelease();
    return scene;
  }
  void onEnter() override {
    Scene::onEnter();
    log_->push_back(
        formatString("enter %s in frame %llu", getName().c_str(),
                     static_cast<unsigned long long>(Director::getInstance()->getFrameCount())));
  }
  void onExit() override {
    Scene::onExit();
    log_->push_back("exit " + getName());
  }
  ~NamedScene() override {
    ++scenesDestroyed;
    log_->push_back("destroyed " + getName());
  }

 private:
  std::vector<std::string>* log_ = nullptr;
};

class DirectorTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Cleared after the base SetUp, because scenes destroyed by a director reset raise the count
    // too.
    scenesDestroyed = 0;
  }
};

TEST_F(DirectorTest, SettersAreReportedToTheObserver) {
  setGLContextAttrs({8, 8, 8, 8, 24, 8});
  director()->setWindowTitle(WindowTitle::create("Pocket"));
  director()->setDisplayStats(false);
  director()->setAnimationInterval(1.0f / 30);
  director()->stopAnimation();
  director()->startAnimation();
  director()->purgeTextureCache();
  EXPECT_EQ(observer_.lines,
            (std::vector<std::string>{"gl 8 8 8 8 24 8", "view Pocket", "stats off",
                                      "interval 0.033333", "stop", "start", "purge"}));
  EXPECT_EQ(director()->getWindowTitle()->getTitle(), "Pocket");
  EXPECT_FLOAT_EQ(director()->getAnimationInterval(), 1.0f / 30);
  EXPECT_TRUE(director()->isAnimating());
}

TEST_F(DirectorTest, SceneIsShownAfterItEnteredAtTheNextFrame) {
  auto& lines = observer_.lines;
  NamedScene* first = NamedScene::make("first", &lines);
  director()->runWithScene(first);
  // The request is reported at once, but the scene only waits as the next one until a frame runs.
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  EXPECT_EQ(director()->getNextScene(), first);
  frames(1);
  EXPECT_EQ(director()->getRunningScene(), first);
  director()->replaceScene(NamedScene::make("second", &lines));
  frames(1);
  // The old scene exits and is destroyed before the new one enters, so the two are never active
  // together.
  EXPECT_EQ(lines, (std::vector<std::string>{"run first", "enter first in frame 1",
                                             "shown first running=1", "replace second",
                                             "exit first", "destroyed first",
                                             "enter second in frame 2", "shown second running=1"}));
}

TEST_F(DirectorTest, NewestPendingSceneWinsAndTheEarlierNeverEnters) {
  auto& lines = observer_.lines;
  director()->runWithScene(NamedScene::make("first", &lines));
  frames(1);
  lines.clear();
  director()->replaceScene(NamedScene::make("early", &lines));
  director()->replaceScene(NamedScene::make("late", &lines));
  frames(1);
  // "first" dies during the switch, since the pool let go of it in frame 1 and only the director
  // held it. "early" was made after that drain, so the pool keeps it until the end of frame 2 and
  // its line comes last.
  EXPECT_EQ(lines, (std::vector<std::string>{"replace early", "replace late", "exit first",
                                             "destroyed first", "enter late in frame 2",
                                             "shown late running=1", "destroyed early"}));
}

// Writes what it draws into the observer's lines.
class LoggingRenderer : public Renderer {
 public:
  explicit LoggingRenderer(std::vector<std::string>* lines) : lines_(lines) {}
  void drawScene(Scene* scene) override {
    lines_->push_back(
        formatString("draw %s in frame %llu", scene->getName().c_str(),
                     static_cast<unsigned long long>(Director::getInstance()->getFrameCount())));
  }

 private:
  std::vector<std::string>* lines_;
};

TEST_F(DirectorTest, FrameRunsTimersThenActionsThenDrawsThenDrains) {
  auto& lines = observer_.lines;
  LoggingRenderer renderer(&lines);
  director()->setRenderer(&renderer);
  NamedScene* scene = NamedScene::make("s", &lines);
  director()->runWithScene(scene);
  auto frameNo = [] {
    return static_cast<unsigned long long>(Director::getInstance()->getFrameCount());
  };
  // The action is added before the timer, yet the timer is expected first: the order comes from
  // the frame's phases, not from registration.
  scene->runAction(callFunc([&] {
    lines.push_back(formatString("action in frame %llu", frameNo()));
    NamedScene::make("temporary", &lines);  // only the pool holds it
  }));
  // A delay of 0 makes the timer due in the very first frame.
  scene->scheduleOnce(
      [&](float) { lines.push_back(formatString("timer in frame %llu", frameNo())); }, 0.0f, "t");
  frames(1);
  EXPECT_EQ(lines, (std::vector<std::string>{"run s", "enter s in frame 1", "shown s running=1",
                                             "timer in frame 1", "action in frame 1",
                                             "draw s in frame 1", "destroyed temporary"}));
}

// Idle: nothing waits to come on screen, moves or is due, and the screen shows the scene as it
// is. Anything of those makes the director busy again until the frame that draws it.
TEST_F(DirectorTest, IdleOnlyWhenNothingMovesIsDueOrWaitsToBeDrawn) {
  std::vector<std::string> drawn;
  LoggingRenderer renderer(&drawn);
  director()->setRenderer(&renderer);
  NamedScene* scene = NamedScene::make("s", &observer_.lines);
  director()->runWithScene(scene);
  EXPECT_FALSE(director()->isIdle()) << "a scene waits to come on screen";
  frames(1);
  EXPECT_TRUE(director()->isIdle());

  Node* child = Node::create();
  scene->addChild(child);
  EXPECT_FALSE(director()->isIdle()) << "a change not yet drawn";
  frames(1);
  EXPECT_TRUE(director()->isIdle());

  // 0.05 s is three frames of 1/60 s; the four frames run below give one more.
  child->runAction(moveTo(0.05f, {10, 0}));
  EXPECT_FALSE(director()->isIdle()) << "an action runs";
  frames(4);
  EXPECT_TRUE(director()->isIdle()) << "the action is over and its last step drawn";

  child->scheduleOnce([](float) {}, 0.5f, "later");
  EXPECT_FALSE(director()->isIdle()) << "a timer is due later: its time passes in frames";
  // 0.5 s is 30 frames, so 31 take the timer past its due time.
  frames(31);
  EXPECT_TRUE(director()->isIdle());

  director()->requestRedraw();
  EXPECT_FALSE(director()->isIdle()) << "the platform asked for a redraw";
  frames(1);
  EXPECT_TRUE(director()->isIdle());
  // The renderer is a local of this test, while the director is used again in TearDown, so the
  // pointer is withdrawn first.
  director()->setRenderer(nullptr);
}

// Changes settings and fills the director's services before the reset, so that the expected
// defaults differ from what was set: 1136 x 640 against 800 x 600, 1/60 against 0.5, animating
// against stopped.
TEST_F(DirectorTest, ResetLeavesAFreshProcess) {
  auto& lines = observer_.lines;
  director()->setWindowTitle(WindowTitle::create("v"));
  director()->setWinSize({800, 600});
  director()->setAnimationInterval(0.5f);
  director()->stopAnimation();
  NamedScene* running = NamedScene::make("running", &lines);
  director()->runWithScene(running);
  frames(1);
  Sprite* sprite = Sprite::create("missing.png");
  running->getLayer()->addChild(sprite);
  sprite->runAction(repeatForever(rotateBy(1.0f, 90)));
  sprite->schedule([](float) {}, 1.0f, "tick");
  director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(TouchListener::create(),
                                                                           running->getLayer());
  director()->replaceScene(NamedScene::make("pending", &lines));
  // Armed after the last layer of this half is made, so the setting is still pending when reset
  // runs.
  Layer::failNextInitsForTesting(5);

  director()->reset();

  // Both the running scene and the one that never entered must go. No frame has run since
  // "pending" was made, so the pool has to be emptied as well.
  EXPECT_EQ(scenesDestroyed, 2);
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  EXPECT_EQ(director()->getNextScene(), nullptr);
  EXPECT_EQ(director()->getWindowTitle(), nullptr);
  EXPECT_EQ(director()->getActionManager()->size(), 0u);
  EXPECT_EQ(director()->getScheduler()->size(), 0u);
  EXPECT_EQ(director()->getEventDispatcher()->listenerCount(), 0u);
  EXPECT_EQ(director()->getTextureCache()->size(), 0u);
  EXPECT_EQ(AutoreleasePool::size(), 0u);
  EXPECT_EQ(director()->getFrameCount(), 0u);
  EXPECT_EQ(director()->getWinSize(), (Size{1136, 640}));
  EXPECT_FLOAT_EQ(director()->getAnimationInterval(), 1.0f / 60);
  EXPECT_TRUE(director()->isAnimating());

  // And it starts again, warnings included.
  lines.clear();
  director()->runWithScene(NamedScene::make("again", &lines));
  // The same missing name was used before the reset. A count of exactly 1 shows that the earlier
  // use does not silence the warning afterwards.
  Sprite::create("missing.png");
  frames(1);
  EXPECT_EQ(director()->getRunningScene()->getName(), "again");
  EXPECT_EQ(observer_.count("warning: picture not found: missing.png"), 1u);
}

class Game : public Application {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

// The first instance stays registered while a second exists and after the second is destroyed;
// only the end of the first clears it.
TEST_F(DirectorTest, OneApplicationInstanceAtATime) {
  EXPECT_EQ(Application::getInstance(), nullptr);
  {
    Game game;
    EXPECT_EQ(Application::getInstance(), &game);
    {
      Game second;
      EXPECT_EQ(Application::getInstance(), &game);
    }
    EXPECT_EQ(Application::getInstance(), &game);
    EXPECT_EQ(observer_.lines.size(), 1u);  // the warning about the second
    // The application passes the interval on to the director, which is where it is read back.
    game.setAnimationInterval(0.25f);
    EXPECT_FLOAT_EQ(director()->getAnimationInterval(), 0.25f);
  }
  EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(DirectorTest, LogAndWarningFormatLinesOfAnyLength) {
  // Long enough to show that formatting does not cut text off at a small fixed size; the "|7"
  // after it proves that the end arrives too.
  const std::string longText(5000, 'k');
  log("X=%f ,Y=%f", 12.5, 3.0);
  log("%s|%d", longText.c_str(), 7);
  warning("sound missing: %s", "a.mp3");
  ASSERT_EQ(observer_.lines.size(), 3u);
  EXPECT_EQ(observer_.lines[0], "log: X=12.500000 ,Y=3.000000");
  EXPECT_EQ(observer_.lines[1], "log: " + longText + "|7");
  EXPECT_EQ(observer_.lines[2], "warning: sound missing: a.mp3");
  // 2.25 is exact in binary, so one decimal is a tie, which goes to the even digit: 2.2. Zeros
  // then pad it to five characters.
  EXPECT_EQ(formatString("%05.1f", 2.25), "002.2");
}

TEST_F(DirectorTest, WithoutAnObserverLinesGoToStandardError) {
  // With no observer set, the same prefixed lines go to standard error, each ended by a newline.
  setObserver(nullptr);
  ::testing::internal::CaptureStderr();
  log("hello %d", 1);
  warning("oops");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "log: hello 1\nwarning: oops\n");
}

TEST_F(DirectorTest, DefaultServicesAreSilentAndForgetful) {
  AudioEngine* audio = AudioEngine::getInstance();
  ASSERT_NE(audio, nullptr);
  audio->playBackgroundMusic("MainSound.mp3", true);
  // Asking for music succeeds quietly, but the default engine never reports it as playing.
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  KeyValueStore* store = KeyValueStore::getInstance();
  ASSERT_NE(store, nullptr);
  // Asking for an absent key with both defaults shows that the answer is the caller's default and
  // not a fixed value.
  EXPECT_FALSE(store->getBoolForKey("never-set", false));
  EXPECT_TRUE(store->getBoolForKey("never-set", true));
  MemoryStore own;
  KeyValueStore::setInstance(&own);
  KeyValueStore::getInstance()->setBoolForKey("SoundOn", true);
  KeyValueStore::getInstance()->flush();
  EXPECT_TRUE(own.getBoolForKey("SoundOn", false));
  // own is a local, so it must be unregistered before the test returns. Passing null brings back
  // the very same default store, as the pointer comparison checks.
  KeyValueStore::setInstance(nullptr);
  EXPECT_EQ(KeyValueStore::getInstance(), store);
}

}  // namespace
}  // namespace coretest
