// The parent gate and the parents' corner, through the whole game on the headless platform: the
// question before each host call that leaves the toy, how it passes and how it fails, the
// panel keeping touches from the scene under it, the corner's switches kept across runs, the
// back key, and the first run of a platform that hands the toy to a child.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "MainMenu.h"
#include "ParentGate.h"
#include "ParentsCorner.h"
#include "PlayArea.h"
#include "WholeGame.h"
#include "engine/Game.h"
#include "engine/Platform.h"
#include "engine/headless/HeadlessPlatform.h"
#include "engine/headless/TracingStore.h"

namespace {

namespace fs = std::filesystem;
using engine::headless::HeadlessPlatform;
using engine::trace::TraceEvent;
using whole_game::Game;
using whole_game::kMenuReady;

// Each button that leaves the toy, where it is and what it asks the host for.
struct Guarded {
  const char* name;
  const char* button;
  const char* method;
  bool inPlayArea;
};
const Guarded kGuarded[] = {
    {"like", "Bt_Like", "RateGame", true},
    {"share", "Bt_Share", "Share", true},
    {"more", "Bt_More", "MoreGame", false},
};

class GuardedButton : public ::testing::TestWithParam<Guarded> {
 protected:
  // The button tapped with the gate on: the panel stands open, nothing asked yet.
  void OpenGate(Game& game) {
    const Guarded& b = GetParam();
    if (b.inPlayArea) {
      game.ToPlayArea();
      game.OpenSettings();
    }
    game.platform.trace().clear();
    game.Tap(b.button);
    ASSERT_EQ(game.Gate("open").size(), 1u);
    const TraceEvent& open = *game.Gate("open").front();
    EXPECT_EQ(open.str("for"), b.method);
    EXPECT_EQ(game.Requests(b.method), 0u);
    // The button still answers the tap as it always did.
    EXPECT_GE(game.platform.trace().count("audio", {{"op", "play-effect"}}), 1u);
    ASSERT_NE(game.Find("ParentGate"), nullptr);
  }
};

TEST_P(GuardedButton, PassesWithTheRightTwoDigitsAndCallsOnce) {
  Game game({{"ParentGate", true}});
  OpenGate(game);
  game.Answer();
  EXPECT_EQ(game.Gate("passed").size(), 1u);
  EXPECT_EQ(game.Requests(GetParam().method), 1u);
  EXPECT_EQ(game.Find("ParentGate"), nullptr);
  // Nothing more comes of the panel once it is gone.
  game.platform.advance(ParentGate::kTimeout + 1);
  EXPECT_EQ(game.Requests(GetParam().method), 1u);
  EXPECT_TRUE(game.Gate("timeout").empty());
}

TEST_P(GuardedButton, EachWayOfFailingClosesWithoutCalling) {
  struct Failing {
    const char* how;
    void (*act)(Game&);
  };
  const Failing ways[] = {
      {"wrong",
       [](Game& g) {
         // The answer is 10 to 18: its first digit is never 2.
         g.Tap("Gate_Key_2");
       }},
      {"wrong",
       [](Game& g) {
         const long long answer = std::stoll(g.Gate("open").back()->get("answer")->json());
         g.Tap("Gate_Key_1");
         g.Tap("Gate_Key_" + std::to_string((answer % 10 + 1) % 10));
       }},
      {"outside", [](Game& g) { g.Tap("Gate_Sign"); }},
      {"outside",
       [](Game& g) {
         g.platform.tap({5, 5});
       }},
      {"back",
       [](Game& g) {
         g.platform.engine().key({engine::GameKey::Kind::Back, 0});
       }},
  };
  for (const Failing& way : ways) {
    Game game({{"ParentGate", true}});
    OpenGate(game);
    way.act(game);
    const auto failed = game.Gate("failed");
    ASSERT_EQ(failed.size(), 1u) << way.how;
    EXPECT_EQ(failed.front()->str("how"), way.how);
    EXPECT_EQ(failed.front()->str("for"), GetParam().method);
    EXPECT_EQ(game.Find("ParentGate"), nullptr) << way.how;
    game.platform.advance(ParentGate::kTimeout + 1);
    EXPECT_EQ(game.Requests(GetParam().method), 0u) << way.how;
  }
}

TEST_P(GuardedButton, ClosesByItselfAfterFifteenSeconds) {
  Game game({{"ParentGate", true}});
  OpenGate(game);
  game.platform.advance(ParentGate::kTimeout - 0.5);
  EXPECT_NE(game.Find("ParentGate"), nullptr);
  EXPECT_TRUE(game.Gate("timeout").empty());
  game.platform.advance(1.0);
  EXPECT_EQ(game.Gate("timeout").size(), 1u);
  EXPECT_EQ(game.Find("ParentGate"), nullptr);
  EXPECT_EQ(game.Requests(GetParam().method), 0u);
}

TEST_P(GuardedButton, WithTheGateOffOrUnnamedCallsAtOnceAsAlways) {
  for (const bool named : {false, true}) {
    std::vector<std::pair<std::string, engine::StoreValue>> presets;
    if (named) presets.emplace_back("ParentGate", false);
    Game game(presets);
    if (GetParam().inPlayArea) {
      game.ToPlayArea();
      game.OpenSettings();
    }
    game.Tap(GetParam().button);
    EXPECT_EQ(game.Requests(GetParam().method), 1u);
    EXPECT_EQ(game.platform.trace().count("parent-gate"), 0u);
    // The corner's lock is there once a parent has chosen, not before.
    EXPECT_EQ(game.Find("Bt_Parents") != nullptr, named);
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, GuardedButton, ::testing::ValuesIn(kGuarded),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ParentGatePanel, KeepsEveryTouchFromTheSceneUnderIt) {
  Game game({{"ParentGate", true}});
  game.ToPlayArea();
  game.OpenSettings();
  game.Tap("Bt_Like");
  ASSERT_NE(game.Find("ParentGate"), nullptr);
  game.platform.trace().clear();
  // A finger sliding over the keys under the panel strikes none of them ...
  auto* area = dynamic_cast<PlayArea*>(game.Layer());
  ASSERT_NE(area, nullptr);
  std::vector<engine::Vec2> slide;
  for (int key = 1; key <= 10; ++key) slide.push_back(game.ViewCentre(area->KeyAt(key)));
  game.platform.touch(engine::TouchPhase::Moved, {slide.front()});
  for (const engine::Vec2& at : slide) game.platform.touch(engine::TouchPhase::Moved, {at});
  EXPECT_EQ(game.platform.trace().count("audio", {{"op", "play-effect"}}), 0u);
  EXPECT_NE(game.Find("ParentGate"), nullptr);
  // ... and the tap that closes it is its own: the key under it does not sound.
  game.platform.tap(game.ViewCentre(area->KeyAt(1)));
  EXPECT_EQ(game.Gate("failed").size(), 1u);
  EXPECT_EQ(game.platform.trace().count("audio",
                                        {{"op", "play-effect"}, {"file", "piano_white_key1.mp3"}}),
            0u);
  // Once it is gone (and the fan-out the like button folded has come home) the keys play again.
  game.platform.advance(1.5);
  game.platform.tap(game.ViewCentre(area->KeyAt(1)));
  EXPECT_EQ(game.platform.trace().count("audio",
                                        {{"op", "play-effect"}, {"file", "piano_white_key1.mp3"}}),
            1u);
}

TEST(ParentGateQuestion, ASumOfTwoToNineMakingTenToEighteenNewAtEveryOpening) {
  Game game({{"ParentGate", true}});
  std::set<std::string> asked;
  std::string last;
  for (int opening = 0; opening < 200; ++opening) {
    game.Tap("Bt_More");
    const TraceEvent& open = *game.Gate("open").back();
    const std::string question = open.str("question");
    const std::size_t plus = question.find('+');
    ASSERT_NE(plus, std::string::npos) << question;
    const int a = std::stoi(question.substr(0, plus));
    const int b = std::stoi(question.substr(plus + 1));
    EXPECT_TRUE(a >= 2 && a <= 9 && b >= 2 && b <= 9) << question;
    EXPECT_EQ(std::stoll(open.get("answer")->json()), a + b);
    EXPECT_TRUE(a + b >= 10 && a + b <= 18) << question;
    EXPECT_NE(question, last);
    EXPECT_EQ(open.get("keypad")->json(),
              R"(["Gate_Key_0","Gate_Key_1","Gate_Key_2","Gate_Key_3","Gate_Key_4",)"
              R"("Gate_Key_5","Gate_Key_6","Gate_Key_7","Gate_Key_8","Gate_Key_9"])");
    last = question;
    asked.insert(question);
    game.platform.engine().key({engine::GameKey::Kind::Back, 0});
  }
  // Every one of the sums comes up.
  std::size_t sums = 0;
  for (int a = 2; a <= 9; ++a) {
    for (int b = 2; b <= 9; ++b) sums += a + b >= 10 ? 1 : 0;
  }
  EXPECT_EQ(asked.size(), sums);
}

TEST(ParentGateQuestion, TheSameRunAsksTheSameQuestions) {
  const auto questions = [] {
    Game game({{"ParentGate", true}});
    std::vector<std::string> texts;
    for (int i = 0; i < 5; ++i) {
      game.Tap("Bt_More");
      texts.push_back(game.Gate("open").back()->str("question"));
      game.platform.engine().key({engine::GameKey::Kind::Back, 0});
    }
    return texts;
  };
  EXPECT_EQ(questions(), questions());
}

TEST(ParentGateBackKey, OnTheMainMenuAsksBeforeLeavingTheApp) {
  {
    Game game({{"ParentGate", true}});
    const engine::GameKey back{engine::GameKey::Kind::Back, 0};
    ASSERT_TRUE(game.platform.engine().wantsKey(back));
    game.platform.engine().key(back);
    ASSERT_EQ(game.Gate("open").size(), 1u);
    EXPECT_EQ(game.Gate("open").front()->str("for"), "Back");
    EXPECT_EQ(game.platform.leaves(), 0);
    game.Answer();
    EXPECT_EQ(game.platform.leaves(), 1);
  }
  {
    // Without the gate the back key on the menu is the system's, as always.
    Game game;
    EXPECT_FALSE(game.platform.engine().wantsKey({engine::GameKey::Kind::Back, 0}));
  }
}

// Where nothing of the toy wants back (the loading screen), the gate keeps it from the system,
// which would take the child out; without the gate it is the system's, as always.
TEST(ParentGateBackKey, OnTheLoadingScreenTheGateKeepsItFromTheSystem) {
  for (const bool gate : {true, false}) {
    SCOPED_TRACE(gate ? "gate on" : "gate off");
    HeadlessPlatform platform;
    GameApplication app;
    platform.preset("ParentGate", gate);
    platform.launch();
    platform.advance(1.0);
    const engine::GameKey back{engine::GameKey::Kind::Back, 0};
    EXPECT_EQ(platform.engine().wantsKey(back), gate);
    platform.backKey();
    platform.advance(2.0);
    EXPECT_EQ(platform.leaves(), 0);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene()->getLayer()->getName(), "MainMenu")
        << "the toy goes on as before";
  }
}

TEST(ParentGateFirstRun, AChildsPlatformStartsGuardedAndKeepsAParentsChoice) {
  {
    Game game({}, "", true);
    EXPECT_EQ(game.Stored().at("ParentGate"), engine::StoreValue(true));
    game.Tap("Bt_More");
    EXPECT_EQ(game.Gate("open").size(), 1u);
    EXPECT_NE(game.Find("Bt_Parents"), nullptr);
  }
  {
    Game game({{"ParentGate", false}}, "", true);
    EXPECT_EQ(game.Stored().at("ParentGate"), engine::StoreValue(false));
  }
  {
    // The simulator and the desktop start as the toy always was.
    Game game;
    EXPECT_EQ(game.Stored().count("ParentGate"), 0u);
    EXPECT_EQ(game.Find("Bt_Parents"), nullptr);
  }
}

class Corner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("corner-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    storeFile = (dir / "store.txt").string();
    fs::remove(storeFile);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Holds the lock and answers the question: the corner stands open.
  static void Enter(Game& game) {
    game.HoldLock(ParentsCorner::kHold + 0.1);
    ASSERT_EQ(game.Gate("open").back()->str("for"), "corner");
    game.Answer();
    ASSERT_NE(game.Find("ParentsCorner"), nullptr);
  }
  fs::path dir;
  std::string storeFile;
};

// A device's screen pinning: the system pins only once the parent confirms.
class FakePin : public engine::ScreenPin {
 public:
  bool pinned() const override { return pinned_; }
  void pin(bool on) override { asked.push_back(on); }
  void Confirm() { pinned_ = asked.back(); }
  std::vector<bool> asked;

 private:
  bool pinned_ = false;
};

TEST_F(Corner, WhereThePlatformPinsASwitchAsksTheSystemAndShowsWhatWasAsked) {
  {
    Game game({{"ParentGate", false}});  // no pinning here: no switch
    game.HoldLock(ParentsCorner::kHold + 0.1);
    ASSERT_NE(game.Find("ParentsCorner"), nullptr);
    EXPECT_EQ(game.Find("Corner_Pin_Switch"), nullptr);
  }
  Game game({{"ParentGate", false}});
  FakePin pin;
  engine::Application::getInstance()->setScreenPin(&pin);
  const auto shows = [&game](bool on) {
    const auto* sw = dynamic_cast<const engine::Sprite*>(game.Find("Corner_Pin_Switch"));
    return sw != nullptr &&
           sw->getPictureFile() == (on ? "Corner_Switch_On.png" : "Corner_Switch_Off.png");
  };
  game.HoldLock(ParentsCorner::kHold + 0.1);
  ASSERT_TRUE(shows(false));
  game.Tap("Corner_Pin_Switch");
  EXPECT_EQ(pin.asked, std::vector<bool>{true});
  EXPECT_TRUE(shows(true)) << "on while the system asks the parent";
  const engine::StoreValues stored = game.Stored();
  for (const auto& [key, value] : stored) EXPECT_EQ(key.find("Pin"), std::string::npos) << key;
  game.Tap("Corner_Close");
  // The parent declined: the corner opens on the system's word.
  game.HoldLock(ParentsCorner::kHold + 0.1);
  EXPECT_TRUE(shows(false));
  game.Tap("Corner_Pin_Switch");
  pin.Confirm();
  game.Tap("Corner_Close");
  game.HoldLock(ParentsCorner::kHold + 0.1);
  EXPECT_TRUE(shows(true));
  game.Tap("Corner_Pin_Switch");
  EXPECT_EQ(pin.asked, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(shows(false));
  engine::Application::getInstance()->setScreenPin(nullptr);
}

TEST_F(Corner, ASecondsHoldDoesNothingTwoAskTheQuestion) {
  Game game({{"ParentGate", true}});
  game.ToPlayArea();
  game.HoldLock(1.0);
  EXPECT_EQ(game.platform.trace().count("parent-gate"), 0u);
  // A finger that slides off the lock lets go of it.
  const engine::Vec2 at = game.ViewCentre(game.Find("Bt_Parents"));
  game.platform.touch(engine::TouchPhase::Began, {at});
  game.platform.touch(engine::TouchPhase::Moved, {{at.x + 200, at.y + 200}});
  game.platform.advance(3.0);
  game.platform.touch(engine::TouchPhase::Ended, {{at.x + 200, at.y + 200}});
  EXPECT_EQ(game.platform.trace().count("parent-gate"), 0u);
  Enter(game);
}

TEST_F(Corner, SwitchesAreStoredKeptAcrossRunsAndLeaveTheChildWhereItWas) {
  {
    Game game({{"ParentGate", true}}, storeFile);
    game.ToPlayArea();
    game.Tap("Xylophone");
    game.platform.advance(0.5);
    Enter(game);
    game.Tap("Corner_PlayAlong_Switch");
    game.Tap("Corner_Volume_2");
    EXPECT_EQ(game.platform.trace().count("audio", {{"op", "set-volume"}, {"value", "0.35"}}), 1u);
    // Switching the gate off asks the question once more; failing it keeps the gate on.
    game.Tap("Corner_Gate_Switch");
    ASSERT_NE(game.Find("ParentGate"), nullptr);
    game.Tap("Gate_Sign");
    EXPECT_EQ(game.Stored().at("ParentGate"), engine::StoreValue(true));
    ASSERT_NE(game.Find("ParentsCorner"), nullptr);
    game.Tap("Corner_Gate_Switch");
    game.Answer();
    EXPECT_EQ(game.Stored().at("ParentGate"), engine::StoreValue(false));
    game.Tap("Corner_Close");
    EXPECT_EQ(game.Find("ParentsCorner"), nullptr);
    // Back where the child was: the xylophone on the panel.
    auto* area = dynamic_cast<PlayArea*>(game.Layer());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->instrumentMode, PlayArea::InstrumentMode::Xylophone);
  }
  Game again({}, storeFile);
  const engine::StoreValues stored = again.Stored();
  EXPECT_EQ(stored.at("PlayAlong"), engine::StoreValue(true));
  EXPECT_EQ(stored.at("ParentGate"), engine::StoreValue(false));
  EXPECT_EQ(stored.at("Volume"), engine::StoreValue(0.35f));
  EXPECT_EQ(again.platform.audio().volume(), 0.35f);
  // The gate is off: the lock opens the corner without a question, and more games is a tap.
  again.HoldLock(ParentsCorner::kHold + 0.1);
  EXPECT_EQ(again.platform.trace().count("parent-gate"), 0u);
  ASSERT_NE(again.Find("ParentsCorner"), nullptr);
  again.Tap("Corner_Gate_Switch");  // on again, no question needed
  EXPECT_EQ(again.Stored().at("ParentGate"), engine::StoreValue(true));
  again.Tap("Corner_Volume");  // the loudspeaker: silent
  EXPECT_EQ(again.platform.audio().volume(), 0.0f);
  again.platform.engine().key({engine::GameKey::Kind::Back, 0});
  EXPECT_EQ(again.Find("ParentsCorner"), nullptr);
  again.Tap("Bt_More");
  EXPECT_EQ(again.Gate("open").size(), 1u);
  EXPECT_EQ(again.Requests("MoreGame"), 0u);
}

// The loudspeaker mutes the toy, and a second tap brings back the level it had, also in a later
// run; one that never had another level comes back at the default.
TEST_F(Corner, TheLoudspeakerMutesAndASecondTapBringsTheLevelBack) {
  {
    Game game({{"ParentGate", false}, {"Volume", 0.4f}}, storeFile);
    game.HoldLock(ParentsCorner::kHold + 0.1);
    game.Tap("Corner_Volume");
    EXPECT_EQ(game.platform.audio().volume(), 0.0f);
    EXPECT_EQ(game.Stored().at("Volume"), engine::StoreValue(0.0f));
    auto* speaker = dynamic_cast<engine::Sprite*>(game.Find("Corner_Volume"));
    EXPECT_EQ(speaker->getPictureFile(), "Corner_Volume_Off.png");
    game.Tap("Corner_Volume");
    EXPECT_EQ(game.platform.audio().volume(), 0.4f);
    EXPECT_EQ(game.Stored().at("Volume"), engine::StoreValue(0.4f));
    EXPECT_EQ(speaker->getPictureFile(), "Corner_Volume.png");
    game.Tap("Corner_Volume");  // muted again, and the toy closed so
  }
  {
    Game game({}, storeFile);
    EXPECT_EQ(game.platform.audio().volume(), 0.0f);
    game.HoldLock(ParentsCorner::kHold + 0.1);
    game.Tap("Corner_Volume");
    EXPECT_EQ(game.platform.audio().volume(), 0.4f) << "the level before the mute, kept";
    int lit = 0;
    for (int step = 1; step <= ParentsCorner::kVolumeSteps; ++step) {
      auto* bar = dynamic_cast<engine::Sprite*>(game.Find("Corner_Volume_" + std::to_string(step)));
      lit += bar->getPictureFile() == "Corner_Bar_On.png";
    }
    EXPECT_EQ(lit, 2) << "the bars show it";
  }
  Game fresh({{"ParentGate", false}, {"Volume", 0.0f}});
  fresh.HoldLock(ParentsCorner::kHold + 0.1);
  fresh.Tap("Corner_Volume");
  EXPECT_EQ(fresh.platform.audio().volume(), Settings::kVolumeWhenAbsent);
}

TEST(SoundLevel, ThePresetLevelReachesTheAudioServiceAtLaunch) {
  Game game({{"Volume", 0.5f}});
  EXPECT_EQ(game.platform.trace().count("audio", {{"op", "set-volume"}, {"value", "0.5"}}), 1u);
  EXPECT_EQ(game.platform.audio().volume(), 0.5f);
  // A damaged level (out of range) is held to 0 .. 1.
  Game loud({{"Volume", 7.0f}});
  EXPECT_EQ(loud.platform.audio().volume(), 1.0f);
}

}  // namespace

namespace {

// Sharp on every screen: at 1.5 pixels a point or more the pictures come from the content's 2x/
// folder, drawn at twice the size; the scene is the same to the point (sizes, positions, boxes:
// the whole dump), only its pictures have twice the pixels.
TEST(PictureDensity, DoubleSizePicturesLeaveTheSceneAsItIs) {
  const auto dumpAt = [](float pixelsPerPoint, int& density, int& pixelsWide) {
    engine::setPixelsPerPoint(pixelsPerPoint);
    Game game;
    game.Tap("Bt_Play");
    game.platform.advance(1.0);
    game.platform.trace().clear();
    game.platform.dump();
    std::vector<std::string> nodes;
    for (const auto& e : game.platform.trace().events()) nodes.push_back(e.json());
    auto* sprite = dynamic_cast<engine::Sprite*>(game.Find("Key_3"));
    density = sprite != nullptr ? sprite->getTexture()->getDensity() : 0;
    pixelsWide = sprite != nullptr ? sprite->getTexture()->getPixelsWide() : 0;
    engine::setPixelsPerPoint(1.0f);
    return nodes;
  };
  int density1 = 0, density2 = 0, wide1 = 0, wide2 = 0;
  const auto once = dumpAt(1.0f, density1, wide1);
  const auto twice = dumpAt(2.0f, density2, wide2);
  EXPECT_EQ(density1, 1);
  EXPECT_EQ(density2, 2);
  EXPECT_EQ(wide2, 2 * wide1);
  ASSERT_GT(once.size(), 40u);
  EXPECT_EQ(once, twice);
}

}  // namespace

namespace {

// Every question that opens ends: passed, failed or timed out, never left on a scene that went.
void ExpectEveryQuestionEnds(Game& game) {
  const std::size_t ends =
      game.Gate("passed").size() + game.Gate("failed").size() + game.Gate("timeout").size();
  EXPECT_EQ(game.Gate("open").size(), ends);
}

// The back key between a tap that changes the scene and the frame that shows the next one: the
// scene that is leaving asks nothing (its question would go with it, unanswered), and the key
// is taken all the same (the system's back would leave past the gate).
TEST(BackKey, WhileTheSceneChangesAsksNothing) {
  const struct {
    const char* name;
    bool fromPlayArea;
    const char* button;
    const char* arrives;
  } cases[] = {{"the play button", false, "Bt_Play", "PlayArea"},
               {"the back button", true, "Bt_Back", "MainMenu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game game({{"ParentGate", true}});
    if (c.fromPlayArea) {
      game.ToPlayArea();
      game.OpenSettings();
    }
    game.platform.trace().clear();
    game.Tap(c.button);
    const engine::GameKey back{engine::GameKey::Kind::Back, 0};
    EXPECT_TRUE(game.platform.engine().wantsKey(back));
    game.platform.backKey();
    EXPECT_TRUE(game.Gate("open").empty());
    game.platform.advance(1.0);
    EXPECT_EQ(game.Layer()->getName(), c.arrives);
    EXPECT_EQ(game.Find("ParentGate"), nullptr);
    EXPECT_EQ(game.platform.leaves(), 0);
    // Once it has arrived the key works as ever: on the main menu it asks the question.
    if (std::string(c.arrives) == "MainMenu") {
      game.platform.backKey();
      EXPECT_EQ(game.Gate("open").size(), 1u);
      game.platform.advance(ParentGate::kTimeout + 0.5);
    }
    ExpectEveryQuestionEnds(game);
  }
}

// A finger on the lock, then the back key's question over it, then the finger lifted: the
// question is the back key's until it is answered, and the lock's hold asks nothing more.
TEST(ParentsLock, AQuestionOverTheLockEndsItsHold) {
  Game game({{"ParentGate", true}});
  engine::Node* lock = game.Find("Bt_Parents");
  ASSERT_NE(lock, nullptr);
  const engine::Vec2 at = game.ViewCentre(lock);
  game.platform.trace().clear();
  game.platform.touch(engine::TouchPhase::Began, {at});
  game.platform.advance(1.0);
  game.platform.backKey();
  ASSERT_EQ(game.Gate("open").size(), 1u);
  EXPECT_EQ(game.Gate("open").front()->str("for"), "Back");
  game.platform.advance(0.5);
  game.platform.touch(engine::TouchPhase::Ended, {at});
  game.platform.advance(2.0);
  EXPECT_EQ(game.Gate("open").size(), 1u) << "no question for the corner";
  EXPECT_TRUE(game.Gate("failed").empty());
  EXPECT_NE(game.Find("ParentGate"), nullptr);
  game.Answer();
  EXPECT_EQ(game.Gate("passed").size(), 1u);
  EXPECT_EQ(game.platform.leaves(), 1);
  EXPECT_TRUE(game.platform.trace().find("parents-corner").empty());
}

// A tablet that draws 10 frames a second: the question still closes after 15 s of the clock
// and a hold of 2 s on the clock still opens the corner's question (the frames' own time,
// bounded a frame, would stretch both).
TEST(SlowFrames, TheQuestionAndTheHoldKeepTheClock) {
  Game game({{"ParentGate", true}});
  double now = 1000.0;
  const auto displayFor = [&](double seconds) {
    for (const double end = now + seconds; now + 1e-9 < end;) {
      now += 0.1;
      game.platform.engine().displayFrame(now);
    }
  };
  displayFor(1.0);
  game.platform.trace().clear();
  game.Tap("Bt_More");
  ASSERT_EQ(game.Gate("open").size(), 1u);
  displayFor(14.8);
  EXPECT_TRUE(game.Gate("timeout").empty()) << "closed early";
  displayFor(0.4);
  EXPECT_EQ(game.Gate("timeout").size(), 1u) << "15 s of the clock have passed";

  engine::Node* lock = game.Find("Bt_Parents");
  ASSERT_NE(lock, nullptr);
  const engine::Vec2 at = game.ViewCentre(lock);
  game.platform.touch(engine::TouchPhase::Began, {at});
  displayFor(1.8);
  EXPECT_EQ(game.Gate("open").size(), 1u) << "asked early";
  displayFor(0.4);
  game.platform.touch(engine::TouchPhase::Ended, {at});
  ASSERT_EQ(game.Gate("open").size(), 2u) << "2 s of the clock have passed";
  EXPECT_EQ(game.Gate("open").back()->str("for"), "corner");
}

}  // namespace

// Every write to the store, made by a tap, is flushed before the next frame: a write left for a
// later flush is lost when the toy is killed in between (a device ends a backgrounded app
// without a word).
TEST_F(Corner, EveryStoreWriteIsFlushedBeforeTheNextFrame) {
  Game game({{"ParentGate", true}}, storeFile);
  game.ToPlayArea();
  const auto tap = [&game](const std::string& name) {
    game.Tap(name);
    game.platform.frames(1);
  };
  Enter(game);
  for (const char* name :
       {"Corner_PlayAlong_Switch", "Corner_EveryFinger_Switch", "Corner_AnyKeyTune_Switch",
        "Corner_PlayBack_Switch", "Corner_Volume_1", "Corner_Volume_5", "Corner_Volume",
        "Corner_PlayAlong_Switch", "Corner_Gate_Switch"}) {
    tap(name);
  }
  game.Answer();  // the gate off, asked once more
  game.platform.frames(1);
  tap("Corner_Gate_Switch");  // on again
  tap("Corner_Close");
  for (const char* music : {"off", "on"}) {
    SCOPED_TRACE(music);
    game.OpenSettings();
    tap("Bt_Music");
    game.platform.advance(1.5);  // the fan-out folds
  }
  game.OpenSettings();
  tap("Bt_Back");

  std::size_t writes = 0;
  std::optional<TraceEvent> unflushed;
  for (const TraceEvent& e : game.platform.trace().events()) {
    if (unflushed && e.frame > unflushed->frame) {
      ADD_FAILURE() << unflushed->str("key") << " written at frame " << unflushed->frame
                    << " is not flushed by the next frame";
      unflushed.reset();
    }
    if (e.ev != "store") continue;
    const std::string op = e.str("op");
    if (op == "flush") {
      unflushed.reset();
    } else if (op.rfind("set-", 0) == 0) {
      ++writes;
      unflushed = e;
    }
  }
  EXPECT_FALSE(unflushed.has_value()) << unflushed->str("key") << " never flushed";
  // The launch's, one for each tap that changes a setting, one more where switching one tune
  // on switches the other off, and one more where the loudspeaker keeps the level it mutes.
  EXPECT_EQ(writes, 17u);
}

// The ways to play: each switch stores its key at once and is kept for the next run; playing
// along and any key switch each other off. A short tap on the lock shows how it opens.
TEST_F(Corner, TheWaysToPlayAreKeptAcrossRunsAndTheTwoTunesExcludeEachOther) {
  const auto picture = [](Game& game, const std::string& name) {
    auto* sprite = dynamic_cast<engine::Sprite*>(game.Find(name));
    return sprite != nullptr ? sprite->getPictureFile() : std::string("none");
  };
  const std::string on = "Corner_Switch_On.png";
  const std::string off = "Corner_Switch_Off.png";
  {
    Game game({{"ParentGate", false}}, storeFile);
    game.Tap("Bt_Parents");
    EXPECT_EQ(game.platform.trace().count("parents-corner", {{"op", "hint"}}), 1u);
    EXPECT_TRUE(game.Find("Bt_Parents_Hint")->isVisible());
    EXPECT_EQ(game.Find("ParentsCorner"), nullptr) << "a tap opens nothing";
    game.HoldLock(ParentsCorner::kHold + 0.1);
    ASSERT_NE(game.Find("ParentsCorner"), nullptr);
    for (const char* name : {"Corner_EveryFinger_Switch", "Corner_PlayBack_Switch",
                             "Corner_PlayAlong_Switch", "Corner_AnyKeyTune_Switch"}) {
      game.Tap(name);
    }
    EXPECT_EQ(game.Stored().at("PlayAlong"), engine::StoreValue(false));
    EXPECT_EQ(game.Stored().at("AnyKeyTune"), engine::StoreValue(true));
    EXPECT_EQ(picture(game, "Corner_PlayAlong_Switch"), off);
    EXPECT_EQ(picture(game, "Corner_AnyKeyTune_Switch"), on);
    game.Tap("Corner_PlayAlong_Switch");
    EXPECT_EQ(game.Stored().at("AnyKeyTune"), engine::StoreValue(false));
    EXPECT_EQ(picture(game, "Corner_AnyKeyTune_Switch"), off);
    game.Tap("Corner_AnyKeyTune_Switch");
    EXPECT_EQ(game.Stored().at("PlayAlong"), engine::StoreValue(false));
  }
  Game again({}, storeFile);
  const engine::StoreValues stored = again.Stored();
  for (const char* key : {"EveryFinger", "PlayBack", "AnyKeyTune"}) {
    EXPECT_EQ(stored.at(key), engine::StoreValue(true)) << key;
  }
  again.HoldLock(ParentsCorner::kHold + 0.1);
  ASSERT_NE(again.Find("ParentsCorner"), nullptr);
  for (const char* name :
       {"Corner_EveryFinger_Switch", "Corner_PlayBack_Switch", "Corner_AnyKeyTune_Switch"}) {
    EXPECT_EQ(picture(again, name), on) << name;
  }
  EXPECT_EQ(picture(again, "Corner_PlayAlong_Switch"), off);
  EXPECT_EQ(again.platform.trace().count("parents-corner", {{"op", "hint"}}), 0u)
      << "a hold is no short tap";
}

// Play back switched in the corner over the play area works from the corner's close on: the
// child's next tune brings its card; switched off, the card goes.
TEST_F(Corner, PlayBackSwitchedOverThePlayAreaTakesEffectAtOnce) {
  Game game({{"ParentGate", false}});
  game.ToPlayArea();
  const auto cornerSwitch = [&game] {
    game.HoldLock(ParentsCorner::kHold + 0.1);
    game.Tap("Corner_PlayBack_Switch");
    game.Tap("Corner_Close");
  };
  cornerSwitch();
  for (const char* key : {"Key_1", "Key_2", "Key_3", "Key_4"}) {
    game.Tap(key);
    game.platform.advance(0.3);
  }
  game.platform.advance(3.2);
  ASSERT_NE(game.Find("Bt_PlayBack"), nullptr);
  EXPECT_TRUE(game.Find("Bt_PlayBack")->isVisible());
  cornerSwitch();
  EXPECT_FALSE(game.Find("Bt_PlayBack")->isVisible());
  for (const char* key : {"Key_1", "Key_2", "Key_3", "Key_4"}) {
    game.Tap(key);
    game.platform.advance(0.3);
  }
  game.platform.advance(3.2);
  EXPECT_FALSE(game.Find("Bt_PlayBack")->isVisible()) << "nothing is kept";
}

// The corner's bars say the level stored: the step nearest it (the default, 0.7, is the
// fourth), none and a muted loudspeaker while the toy is silent; a change sounds a note at the
// new level.
TEST_F(Corner, TheBarsSayTheLevelStoredAndAChangeSoundsANoteAtIt) {
  const struct {
    std::optional<float> stored;
    int lit;
  } cases[] = {{std::nullopt, 4}, {0.0f, 0}, {0.25f, 1}, {0.4f, 2},
               {0.5f, 3},         {0.6f, 4}, {0.7f, 4},  {1.0f, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("absent"));
    std::vector<std::pair<std::string, engine::StoreValue>> presets = {{"ParentGate", false}};
    if (c.stored) presets.emplace_back("Volume", *c.stored);
    Game game(presets);
    game.HoldLock(ParentsCorner::kHold + 0.1);
    ASSERT_NE(game.Find("ParentsCorner"), nullptr);
    int lit = 0;
    for (int step = 1; step <= ParentsCorner::kVolumeSteps; ++step) {
      auto* bar = dynamic_cast<engine::Sprite*>(game.Find("Corner_Volume_" + std::to_string(step)));
      lit += bar->getPictureFile() == "Corner_Bar_On.png";
    }
    EXPECT_EQ(lit, c.lit);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(game.Find("Corner_Volume"))->getPictureFile(),
              c.lit == 0 ? "Corner_Volume_Off.png" : "Corner_Volume.png");
  }
  Game game({{"ParentGate", false}});
  game.HoldLock(ParentsCorner::kHold + 0.1);
  game.platform.trace().clear();
  game.Tap("Corner_Volume_3");
  std::vector<std::string> audio;
  for (const auto& e : game.platform.trace().events()) {
    if (e.ev != "audio") continue;
    std::string call = e.str("op");
    if (const auto* value = e.get("value")) call += " " + value->json();
    if (!e.str("file").empty()) call += " " + e.str("file");
    audio.push_back(call);
  }
  EXPECT_EQ(audio,
            (std::vector<std::string>{"set-volume 0.5", "play-effect piano_white_key5.mp3"}));
}
