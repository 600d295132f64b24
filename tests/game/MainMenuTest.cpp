// The main menu on the headless platform: layout, the timed entrance, taps, the wobble and the
// star bursts. Pictures come from a fixture content root of known sizes, so hit boxes are exact.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "MainMenu.h"
#include "engine/Game.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;
using engine::headless::HeadlessPlatform;
using engine::trace::TraceEvent;

// --- fixture pictures -------------------------------------------------------------------------

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// A PNG of the given size: signature, IHDR and IEND (all a size reader needs).
void writePng(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::string ihdr = "IHDR";
  putBigEndian(ihdr, width);
  putBigEndian(ihdr, height);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  putBigEndian(png, 13);
  png += ihdr;
  putBigEndian(png, crc32(ihdr));
  putBigEndian(png, 0);
  png += "IEND";
  putBigEndian(png, crc32("IEND"));
  std::ofstream(path, std::ios::binary) << png;
}

struct Picture {
  const char* file;
  std::uint32_t width;
  std::uint32_t height;
};

// Sizes chosen so that, on a 1136 x 640 window, the more-games and play buttons overlap, and the
// play button and Santa overlap, while each also has a part of its own.
constexpr Picture kPictures[] = {{"BG.png", 1136, 640},     {"Santa1.png", 800, 200},
                                 {"Santa2.png", 800, 200},  {"Santa3.png", 800, 200},
                                 {"BT_MOre.png", 400, 300}, {"Play_bt.png", 300, 200},
                                 {"Shadow.png", 300, 60},   {"ttle.png", 300, 100},
                                 {"Star_2.png", 40, 40},    {"Load_ttle.png", 400, 100}};

class FixtureContent {
 public:
  FixtureContent()
      : root_(fs::temp_directory_path() / ("pmp-menu-test-" + std::to_string(::getpid()))) {
    fs::create_directories(root_);
    for (const Picture& p : kPictures) writePng(root_ / p.file, p.width, p.height);
  }
  ~FixtureContent() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

// --- running the menu -------------------------------------------------------------------------

// Launches the game, runs the loading screen until it has asked for the main menu, and keeps
// time from the moment the menu comes on screen.
class MenuRun {
 public:
  explicit MenuRun(engine::Size window = {1136.0f, 640.0f}) {
    platform.setContentRoot(content_.root());
    platform.setWindowSize(window.width, window.height);
    platform.launch();
    for (int i = 0; i < 600 && requested() == nullptr; ++i) platform.frames(1);
  }

  // The menu the loading screen asked for, before it comes on screen (its creation state).
  MainMenu* requested() const {
    engine::Scene* next = engine::Director::getInstance()->getNextScene();
    return next == nullptr ? nullptr : dynamic_cast<MainMenu*>(next->getLayer());
  }

  MainMenu* shown() const {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    return running == nullptr ? nullptr : dynamic_cast<MainMenu*>(running->getLayer());
  }

  // Brings the requested menu on screen: one frame, in which its clock starts.
  MainMenu* show() {
    platform.frames(1);
    menuStart_ = platform.time() - interval();
    return shown();
  }

  double interval() const {
    return static_cast<double>(engine::Director::getInstance()->getAnimationInterval());
  }
  double menuTime() const { return platform.time() - menuStart_; }
  double menuTime(const TraceEvent& event) const { return event.t - menuStart_; }

  // Runs frames up to the first one that reaches `seconds` of menu time.
  void runTo(double seconds) {
    while (menuTime() < seconds - 1e-6) platform.frames(1);
  }

  void tapWorld(Vec2 world) {
    platform.tap({world.x, engine::Director::getInstance()->getWinSize().height - world.y});
  }

  std::size_t countSince(std::size_t from, const std::string& ev,
                         std::initializer_list<std::pair<std::string, std::string>> match) {
    const auto& events = platform.trace().events();
    std::size_t n = 0;
    for (std::size_t i = from; i < events.size(); ++i) n += events[i].matches(ev, match) ? 1 : 0;
    return n;
  }

  FixtureContent content_;
  HeadlessPlatform platform;
  GameApplication app;

 private:
  double menuStart_ = 0.0;
};

// The stars of a layer: its unnamed children.
std::vector<engine::Node*> stars(const MainMenu& menu) {
  std::vector<engine::Node*> result;
  for (engine::Node* child : menu.getChildren()) {
    if (child->getName().empty()) result.push_back(child);
  }
  return result;
}

engine::Sprite* asSprite(engine::Node* node) {
  return dynamic_cast<engine::Sprite*>(node);
}

constexpr float kNear = 1e-3f;

// --- layout -----------------------------------------------------------------------------------

struct WindowCase {
  float width;
  float height;
};

void PrintTo(const WindowCase& w, std::ostream* os) {
  *os << w.width << " x " << w.height;
}

// Where a design point of the menu lands on a window, worked out independently of the game.
struct Screen {
  explicit Screen(WindowCase w)
      : sx(w.width / 1136.0f),
        sy(w.height / 640.0f),
        smin(sx < sy ? sx : sy),
        smax(sx < sy ? sy : sx),
        phoneOffset(sx > smin ? (sx - smin) * 224.0f : 0.0f) {}
  Vec2 stretched(float x, float y) const { return {x * sx, y * sy}; }
  Vec2 phone(float x, float y) const { return {x * smin + phoneOffset, y * smin}; }
  float sx, sy, smin, smax, phoneOffset;
};

class MainMenuLayoutTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MainMenuLayoutTest, SixSpritesInOrderWithTheirPicturesPositionsAndScales) {
  const WindowCase window = GetParam();
  MenuRun run({window.width, window.height});
  MainMenu* menu = run.requested();
  ASSERT_NE(menu, nullptr);

  const Screen screen(window);
  const float smin = screen.smin;
  const float smax = screen.smax;
  EXPECT_FLOAT_EQ(menu->scaleX, screen.sx);
  EXPECT_FLOAT_EQ(menu->scaleY, screen.sy);
  EXPECT_FLOAT_EQ(menu->scaleMin, smin);
  EXPECT_FLOAT_EQ(menu->scaleMax, smax);

  auto phone = [&](float x, float y) { return screen.phone(x, y); };
  auto stretched = [&](float x, float y) { return screen.stretched(x, y); };
  struct Expected {
    engine::Sprite* sprite;
    const char* name;
    const char* picture;
    Vec2 position;
    float scaleX;
    float scaleY;
  };
  const Expected expected[] = {
      {menu->BG, "BG", "BG.png", {window.width / 2, window.height / 2}, smax, smax},
      {menu->Santa, "Santa", "Santa1.png", phone(-222, 295), smin, smin},
      {menu->Bt_More, "Bt_More", "BT_MOre.png", stretched(1230, 125), smin, smin},
      {menu->Bt_Play, "Bt_Play", "Play_bt.png", stretched(730, 175), 0, 0},
      {menu->Shadow, "Shadow", "Shadow.png", phone(730, 67), 0, 0},
      {menu->Title, "Title", "ttle.png", stretched(675, 800), smin, smin},
  };
  const std::vector<engine::Node*>& children = menu->getChildren();
  ASSERT_EQ(children.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    ASSERT_NE(e.sprite, nullptr);
    EXPECT_EQ(children[i], e.sprite);
    EXPECT_EQ(e.sprite->getName(), e.name);
    EXPECT_EQ(e.sprite->getPictureFile(), e.picture);
    EXPECT_EQ(e.sprite->getLocalZOrder(), 0);
    EXPECT_NEAR(e.sprite->getPositionX(), e.position.x, kNear);
    EXPECT_NEAR(e.sprite->getPositionY(), e.position.y, kNear);
    EXPECT_FLOAT_EQ(e.sprite->getScaleX(), e.scaleX);
    EXPECT_FLOAT_EQ(e.sprite->getScaleY(), e.scaleY);
  }
  EXPECT_EQ(menu->getName(), "MainMenu");
  EXPECT_FALSE(menu->touchListener->isEnabled());
}

// Design size, twice the design size, 4:3 (narrower) and 2:1 (wider than 1136 : 640).
INSTANTIATE_TEST_SUITE_P(Windows, MainMenuLayoutTest,
                         ::testing::Values(WindowCase{1136, 640}, WindowCase{2272, 1280},
                                           WindowCase{1024, 768}, WindowCase{1280, 640}));

TEST(MainMenuLayout, WideScreenKeepsSantasWalkCentredOnDesignX224) {
  MenuRun run({1280.0f, 640.0f});
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  // scaleX = 1280 / 1136, scaleMin = 1: design x 224 lands where the stretch would put it.
  EXPECT_FLOAT_EQ(menu->GetPositionMinPhone({224, 0}).x, menu->GetPositionMin({224, 0}).x);
  run.runTo(1.0);
  EXPECT_NEAR(menu->Santa->getPositionX(), 222.0f + (1280.0f / 1136.0f - 1.0f) * 224.0f, kNear);
  EXPECT_NEAR(menu->Santa->getPositionY(), 295.0f, kNear);
}

// --- entrance ---------------------------------------------------------------------------------

// What sounds (effects started within a frame of the time) and where things are, at each moment
// of the entrance, in menu time.
struct Moment {
  double at;
  std::vector<std::string> effects;
  std::function<void(const MainMenu&, MenuRun&)> check;
};

class MainMenuEntranceTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MainMenuEntranceTest, TimelineOfPositionsScalesAndSounds) {
  MenuRun run({GetParam().width, GetParam().height});
  const Screen screen(GetParam());
  const float smin = screen.smin;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  auto at = [](const engine::Node* n, Vec2 p) {
    EXPECT_NEAR(n->getPositionX(), p.x, 0.5f) << n->getName();
    EXPECT_NEAR(n->getPositionY(), p.y, 0.5f) << n->getName();
  };
  auto listenerStates = [](MenuRun& r) {
    return r.platform.trace().count("touch-listener", {{"layer", "MainMenu"}, {"enabled", "true"}});
  };
  const std::vector<Moment> timeline = {
      {1.0,
       {},
       [&](const MainMenu& m, MenuRun&) {
         at(m.Santa, screen.phone(222, 295));
         at(m.Bt_More, screen.stretched(1230, 125));
         EXPECT_EQ(stars(m).size(), 5u);
       }},
      {2.0,
       {},
       [&](const MainMenu& m, MenuRun&) {
         at(m.Bt_More, screen.stretched(1230, 125));
         EXPECT_EQ(stars(m).size(), 10u);
       }},
      {2.3,
       {"JumpSound_1.mp3"},
       [&](const MainMenu& m, MenuRun&) { at(m.Bt_More, screen.stretched(1019, 125)); }},
      // The recoil: 19 units to the left and back.
      {2.4, {}, [&](const MainMenu& m, MenuRun&) { at(m.Bt_More, screen.stretched(1000, 125)); }},
      {2.6,
       {"JumpSound_1.mp3", "JumpSound_1.mp3"},
       [&](const MainMenu& m, MenuRun&) {
         at(m.Bt_More, screen.stretched(1019, 125));
         EXPECT_NEAR(m.Bt_Play->getScaleX(), 0.0f, 0.01f);
         EXPECT_NEAR(m.Shadow->getScaleX(), 0.0f, 0.01f);
       }},
      {3.0,
       {},
       [&](const MainMenu& m, MenuRun&) {
         EXPECT_NEAR(m.Bt_Play->getScaleX(), smin * 0.4f / 0.6f, 0.03f);
         EXPECT_NEAR(m.Shadow->getScaleY(), smin * 0.4f / 0.6f, 0.03f);
         at(m.Title, screen.stretched(675, 800));
       }},
      {3.2,
       {},
       [&](const MainMenu& m, MenuRun&) {
         EXPECT_NEAR(m.Bt_Play->getScaleX(), smin, kNear);
         EXPECT_NEAR(m.Shadow->getScaleY(), smin, kNear);
       }},
      {3.3,
       {"TitleDrop.mp3"},
       [&](const MainMenu& m, MenuRun& r) {
         at(m.Title, screen.stretched(675, 480));
         // The wobble has started: the title stretches upwards at once, the buttons only after
         // their leading wait.
         EXPECT_GT(m.Title->getScaleY(), m.Title->getScaleX());
         EXPECT_FLOAT_EQ(m.Bt_Play->getScaleY(), m.Bt_Play->getScaleX());
         EXPECT_EQ(m.Title->getNumberOfRunningActions(), 2u);
         EXPECT_EQ(listenerStates(r), 0u);
         EXPECT_FALSE(m.touchListener->isEnabled());
       }},
      {3.4,
       {"HelloFriendWellcomeourTinyTunes.mp3"},
       [&](const MainMenu& m, MenuRun& r) {
         // The title's bounce: 20 units up, then back down.
         at(m.Title, screen.stretched(675, 500));
         EXPECT_TRUE(m.touchListener->isEnabled());
         EXPECT_EQ(listenerStates(r), 1u);
       }},
      {3.5, {}, [&](const MainMenu& m, MenuRun&) { at(m.Title, screen.stretched(675, 480)); }},
  };

  for (const Moment& moment : timeline) {
    SCOPED_TRACE(moment.at);
    run.runTo(moment.at);
    moment.check(*menu, run);
  }
  run.runTo(3.6);

  // Every effect of the entrance, each at its moment, and no other.
  std::vector<std::pair<double, std::string>> expected;
  for (const Moment& moment : timeline) {
    for (const std::string& file : moment.effects) expected.emplace_back(moment.at, file);
  }
  const auto effects = run.platform.trace().find("audio", {{"op", "play-effect"}});
  ASSERT_EQ(effects.size(), expected.size());
  for (std::size_t i = 0; i < effects.size(); ++i) {
    EXPECT_EQ(effects[i]->str("file"), expected[i].second);
    EXPECT_NEAR(run.menuTime(*effects[i]), expected[i].first, run.interval() * 1.5);
    ASSERT_NE(effects[i]->get("loop"), nullptr);
    EXPECT_EQ(effects[i]->get("loop")->json(), "false");
    EXPECT_DOUBLE_EQ(effects[i]->num("pitch"), 1.0);
    EXPECT_DOUBLE_EQ(effects[i]->num("pan"), 0.0);
    EXPECT_DOUBLE_EQ(effects[i]->num("gain"), 1.0);
  }
}

// The design window, and a 4:3 one on which the stretch and the uniform scale differ on both
// axes.
INSTANTIATE_TEST_SUITE_P(Windows, MainMenuEntranceTest,
                         ::testing::Values(WindowCase{1136, 640}, WindowCase{1024, 768}));

TEST(MainMenuEntrance, SantaCyclesThroughHisFramesForever) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  // Mid-frame samples of the 1-2-3-2 cycle at 0.4 s a frame, the second time round too.
  const char* cycle[] = {"Santa1.png", "Santa2.png", "Santa3.png", "Santa2.png"};
  for (int i = 0; i < 8; ++i) {
    run.runTo(0.2 + 0.4 * i);
    EXPECT_EQ(menu->Santa->getPictureFile(), cycle[i % 4]) << "frame " << i;
  }
}

// --- taps -------------------------------------------------------------------------------------

TEST(MainMenuTaps, DoNothingAndLogNothingBeforeTheWelcome) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  run.runTo(2.6);  // the more-games button has been in place since 2.5 s
  const std::size_t from = run.platform.trace().events().size();
  for (engine::Sprite* target : {menu->Bt_More, menu->Santa}) run.tapWorld(target->getPosition());
  run.runTo(3.3);
  run.tapWorld(menu->Bt_Play->getPosition());
  EXPECT_EQ(run.countSince(from, "log", {}), 0u);
  EXPECT_EQ(run.countSince(from, "audio", {{"op", "stop-all-effects"}}), 0u);
  EXPECT_EQ(run.countSince(from, "audio", {{"file", "ClickOnButton.mp3"}}), 0u);
  EXPECT_EQ(run.countSince(from, "audio", {{"file", "Santa_Hahaha.mp3"}}), 0u);
  EXPECT_EQ(run.countSince(from, "scene", {}), 0u);

  // Dropped, not queued: once touches count, only a new tap acts.
  run.runTo(3.5);
  EXPECT_EQ(run.countSince(from, "audio", {{"file", "Santa_Hahaha.mp3"}}), 0u);
  run.tapWorld({100, 300});  // Santa alone
  EXPECT_EQ(run.countSince(from, "audio", {{"file", "Santa_Hahaha.mp3"}}), 1u);
  EXPECT_EQ(run.countSince(from, "log", {}), 1u);
}

struct TapCase {
  const char* what;
  Vec2 world;          // on the 1136 x 640 window, with the fixture pictures
  const char* effect;  // null: no effect at all
  bool moreGames;      // the host is asked for more games
  bool playArea;       // the play area replaces the menu
};

class MainMenuHitOrderTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(MainMenuHitOrderTest, FirstHitInTheOrderMoreGamesPlaySantaActs) {
  const TapCase c = GetParam();
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  run.runTo(3.5);
  const std::size_t from = run.platform.trace().events().size();
  run.tapWorld(c.world);

  const auto& events = run.platform.trace().events();
  ASSERT_LT(from, events.size());
  // The touch line comes first, with the touch in bottom-left-origin screen coordinates.
  EXPECT_EQ(events[from].str("text"),
            engine::formatString("X=%f ,Y=%f", static_cast<double>(c.world.x),
                                 static_cast<double>(c.world.y)));
  EXPECT_FLOAT_EQ(menu->touchPoint.x, c.world.x);
  EXPECT_FLOAT_EQ(menu->touchPoint.y, c.world.y);

  // What the menu itself does; a switch then builds the play area, which has sounds of its own.
  std::vector<std::string> audio;
  for (std::size_t i = from; i < events.size() && events[i].ev != "texture-cache"; ++i) {
    if (events[i].ev == "audio") audio.push_back(events[i].str("op") + " " + events[i].str("file"));
  }
  if (c.effect == nullptr) {
    EXPECT_TRUE(audio.empty());
    EXPECT_EQ(run.countSince(from, "log", {}), 1u);
  } else {
    const std::vector<std::string> expected = {"stop-all-effects ",
                                               std::string("play-effect ") + c.effect};
    EXPECT_EQ(audio, expected);
  }
  EXPECT_EQ(run.countSince(from, "log", {{"text", "Static postMessageEMail"}}),
            c.moreGames ? 1u : 0u);
  EXPECT_EQ(run.countSince(from, "scene", {{"op", "replace"}, {"layer", "PlayArea"}}),
            c.playArea ? 1u : 0u);
  run.platform.frames(1);
  EXPECT_EQ(run.shown() == menu, !c.playArea);
}

// Boxes on the 1136 x 640 window: more games x 819..1219 y -25..275; play x 580..880 y 75..275;
// Santa x -178..622 y 195..395 (the wobble moves the button edges by a few units only).
INSTANTIATE_TEST_SUITE_P(
    Taps, MainMenuHitOrderTest,
    ::testing::Values(TapCase{"more games alone", {1100, 50}, "ClickOnButton.mp3", true, false},
                      TapCase{"more games over play", {850, 150}, "ClickOnButton.mp3", true, false},
                      TapCase{"play alone", {700, 120}, "ClickOnButton.mp3", false, true},
                      TapCase{"play over Santa", {600, 230}, "ClickOnButton.mp3", false, true},
                      TapCase{"Santa alone", {100, 300}, "Santa_Hahaha.mp3", false, false},
                      TapCase{"Santa's top edge", {100, 395}, "Santa_Hahaha.mp3", false, false},
                      TapCase{"just above Santa", {100, 395.5f}, nullptr, false, false},
                      TapCase{"a star over nothing", {503, 530}, nullptr, false, false}),
    [](const ::testing::TestParamInfo<TapCase>& tap) {
      std::string name = tap.param.what;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

TEST(MainMenuTaps, EachTapCutsOffWhatSoundsBeforeItsOwnSound) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  run.runTo(3.45);  // the welcome voice has just started
  const std::size_t from = run.platform.trace().events().size();
  run.tapWorld({100, 300});
  run.platform.frames(3);
  run.tapWorld({100, 300});
  std::vector<std::string> audio;
  const auto& events = run.platform.trace().events();
  for (std::size_t i = from; i < events.size(); ++i) {
    if (events[i].ev == "audio") audio.push_back(events[i].str("op") + " " + events[i].str("file"));
  }
  const std::vector<std::string> expected = {"stop-all-effects ", "play-effect Santa_Hahaha.mp3",
                                             "stop-all-effects ", "play-effect Santa_Hahaha.mp3"};
  EXPECT_EQ(audio, expected);
  EXPECT_EQ(run.countSince(from, "audio", {{"op", "play-music"}}), 0u);
  EXPECT_EQ(run.countSince(from, "store", {}), 0u);
}

TEST(MainMenuTaps, OnlyTheFirstTouchOfABeganEventCountsAndMovesAndLiftsDoNothing) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  run.runTo(3.5);
  const std::size_t from = run.platform.trace().events().size();
  // First finger on nothing, second on Santa.
  run.platform.touch(engine::TouchPhase::Began, {{503, 110}, {100, 340}});
  run.platform.touch(engine::TouchPhase::Moved, {{100, 340}});
  run.platform.touch(engine::TouchPhase::Ended, {{100, 340}});
  EXPECT_EQ(run.countSince(from, "audio", {}), 0u);
  EXPECT_EQ(run.countSince(from, "log", {}), 1u);
}

TEST(MainMenuTaps, TheWobbleGrowsAndShrinksThePlayButtonsHitBox) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  // Play at rest: y 75..275. At 4.2 s its first upward stretch has peaked: 5 % taller.
  const Vec2 aboveRestTop{730, 278};
  run.runTo(3.45);  // inside the wobble's leading wait: at rest
  const engine::Rect rest = menu->Bt_Play->getBoundingBox();
  EXPECT_FLOAT_EQ(rest.height(), 200.0f);
  std::size_t from = run.platform.trace().events().size();
  run.tapWorld(aboveRestTop);
  EXPECT_EQ(run.countSince(from, "audio", {}), 0u);

  run.runTo(3.2 + 0.3 + 0.7);
  const engine::Rect peak = menu->Bt_Play->getBoundingBox();
  EXPECT_NEAR(peak.height(), rest.height() * 1.05f, 0.01f);
  EXPECT_NEAR(peak.width(), rest.width(), 0.01f);
  from = run.platform.trace().events().size();
  run.tapWorld(aboveRestTop);
  EXPECT_EQ(run.countSince(from, "scene", {{"op", "replace"}, {"layer", "PlayArea"}}), 1u);
}

class MainMenuWobbleTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MainMenuWobbleTest, LoopsOfTheButtonsAndTheTitleRepeatEvery265Seconds) {
  MenuRun run({GetParam().width, GetParam().height});
  const float smin = Screen(GetParam()).smin;
  // The stretch factor is applied like the tap pulses: scaleMin widened to double, times 1.05,
  // narrowed back to float.
  const float stretched = static_cast<float>(static_cast<double>(smin) * 1.05);
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  run.runTo(3.2);
  const double wobbleStart = run.menuTime();
  struct Check {
    double at;
    float playX, playY;  // in units of scaleMin
  };
  // Button cycle, sampled at the ends of its steps and one cycle later.
  const Check play[] = {{0.3, 1.0f, 1.0f},   {1.0, 1.0f, 1.05f}, {1.7, 1.05f, 1.0f},
                        {1.95, 1.05f, 1.0f}, {2.65, 1.0f, 1.0f}, {2.65 + 1.0, 1.0f, 1.05f}};
  const Check title[] = {{0.8, 1.0f, 1.05f},
                         {1.6, 1.05f, 1.0f},
                         {1.85, 1.05f, 1.0f},
                         {2.65, 1.0f, 1.0f},
                         {2.65 + 0.8, 1.0f, 1.05f}};
  const float near = 2e-3f * smin;
  std::vector<std::pair<double, std::function<void()>>> checks;
  for (const Check& c : play) {
    checks.emplace_back(c.at, [&, c] {
      for (engine::Sprite* s : {menu->Bt_Play, menu->Shadow, menu->Bt_More}) {
        EXPECT_NEAR(s->getScaleX(), c.playX * smin, near) << s->getName() << " at " << c.at;
        EXPECT_NEAR(s->getScaleY(), c.playY * smin, near) << s->getName() << " at " << c.at;
      }
    });
  }
  for (const Check& c : title) {
    checks.emplace_back(c.at, [&, c] {
      EXPECT_NEAR(menu->Title->getScaleX(), c.playX * smin, near) << "title at " << c.at;
      EXPECT_NEAR(menu->Title->getScaleY(), c.playY * smin, near) << "title at " << c.at;
    });
  }
  // In the rests the scales stand still at exactly the step's end values: stretched sideways
  // mid-cycle, back at scaleMin in the buttons' leading wait of the next cycle.
  checks.emplace_back(1.8, [&] {
    for (engine::Sprite* s : {menu->Bt_Play, menu->Shadow, menu->Bt_More}) {
      EXPECT_EQ(s->getScaleX(), stretched) << s->getName();
      EXPECT_EQ(s->getScaleY(), smin) << s->getName();
    }
  });
  checks.emplace_back(1.7, [&] {
    EXPECT_EQ(menu->Title->getScaleX(), stretched);
    EXPECT_EQ(menu->Title->getScaleY(), smin);
  });
  checks.emplace_back(2.65 + 0.15, [&] {
    for (engine::Sprite* s : {menu->Bt_Play, menu->Shadow, menu->Bt_More}) {
      EXPECT_EQ(s->getScaleX(), smin) << s->getName();
      EXPECT_EQ(s->getScaleY(), smin) << s->getName();
    }
  });
  std::stable_sort(checks.begin(), checks.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [at, check] : checks) {
    run.runTo(wobbleStart + at);
    check();
  }
}

// The design window, and a 4:3 one where scaleMin is not 1 and its stretch by 1.05 differs in
// the last bit between float and double arithmetic.
INSTANTIATE_TEST_SUITE_P(Windows, MainMenuWobbleTest,
                         ::testing::Values(WindowCase{1136, 640}, WindowCase{1024, 768}));

// --- stars ------------------------------------------------------------------------------------

struct StarCase {
  Vec2 position;  // design units
  double delay;
};
const StarCase kFirstBurst[] = {
    {{30, 875}, 0}, {{274, 1117}, 0}, {{503, 530}, 0.3}, {{198, 385}, 0.2}, {{50, 620}, 0.5}};
const StarCase kSecondBurst[] = {
    {{603, 661}, 0.2}, {{228, 60}, 0.8}, {{600, 870}, 0.4}, {{544, 220}, 0.7}, {{590, 110}, 0.5}};

TEST(MainMenuStars, EachBurstPlacesFiveStarsInvisibleThenGrowsAndTurnsThem) {
  // A 4:3 window, so that the stretch of the positions differs on the two axes.
  MenuRun run({1024.0f, 768.0f});
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  const float sx = 1024.0f / 1136.0f;
  const float sy = 768.0f / 640.0f;
  struct Burst {
    double at;
    const StarCase* rows;
  };
  for (const Burst& burst : {Burst{1.0, kFirstBurst}, Burst{2.0, kSecondBurst}}) {
    SCOPED_TRACE(burst.at);
    const std::size_t before = stars(*menu).size();
    run.runTo(burst.at);
    std::vector<engine::Node*> all = stars(*menu);
    ASSERT_EQ(all.size(), before + 5);
    const std::vector<engine::Node*> fresh(all.end() - 5, all.end());
    for (std::size_t i = 0; i < 5; ++i) {
      engine::Sprite* star = asSprite(fresh[i]);
      ASSERT_NE(star, nullptr);
      EXPECT_EQ(star->getPictureFile(), "Star_2.png");
      EXPECT_NEAR(star->getPositionX(), burst.rows[i].position.x * sx, kNear);
      EXPECT_NEAR(star->getPositionY(), burst.rows[i].position.y * sy, kNear);
      EXPECT_EQ(star->getOpacity(), 200);
      EXPECT_EQ(star->getLocalZOrder(), 0);
      // Created at scale 0 in this frame; a star without a wait has grown one frame's worth.
      const float grown = burst.rows[i].delay > 0.0 ? 0.0f : sx * 1.01f / 60.0f / 0.7f;
      EXPECT_GE(star->getScaleX(), 0.0f);
      EXPECT_LE(star->getScaleX(), grown);
    }
    // Each star stays invisible while it waits, and is half grown 0.35 s after its wait.
    const double burstTime = run.menuTime();
    std::vector<std::pair<double, std::function<void()>>> checks;
    for (std::size_t i = 0; i < 5; ++i) {
      engine::Node* star = fresh[i];
      const double delay = burst.rows[i].delay;
      if (delay > 0.0) {
        checks.emplace_back(delay - 0.05, [star, i] {
          EXPECT_FLOAT_EQ(star->getScaleX(), 0.0f) << "waiting star " << i;
        });
      }
      checks.emplace_back(delay + 0.35, [star, i, sx] {
        EXPECT_NEAR(star->getScaleX(), 0.5f * sx, 0.03f) << "growing star " << i;
      });
    }
    std::stable_sort(checks.begin(), checks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, check] : checks) {
      run.runTo(burstTime + at);
      check();
    }
  }
}

TEST(MainMenuStars, AStarGrowsTurnsShrinksAndIsThenRemoved) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  run.runTo(1.0);
  ASSERT_EQ(stars(*menu).size(), 5u);
  // The fifth star of the first burst waits 0.5 s.
  engine::Node* star = stars(*menu)[4];
  const double burst = run.menuTime();
  run.runTo(burst + 0.45);
  EXPECT_FLOAT_EQ(star->getScaleX(), 0.0f);
  run.runTo(burst + 0.5 + 0.35);
  EXPECT_NEAR(star->getScaleX(), 0.5f, 0.03f);
  EXPECT_NEAR(star->getRotation(), 90.0f, 5.0f);
  run.runTo(burst + 0.5 + 0.7);
  EXPECT_NEAR(star->getScaleX(), 1.0f, 0.03f);
  EXPECT_NEAR(star->getRotation(), 180.0f, 1.0f);
  run.runTo(burst + 0.5 + 1.05);
  EXPECT_NEAR(star->getScaleX(), 0.5f, 0.03f);
  EXPECT_NEAR(star->getRotation(), 180.0f, 1e-3f);
  const std::vector<engine::Node*> before = stars(*menu);
  ASSERT_NE(std::find(before.begin(), before.end(), star), before.end());
  run.runTo(burst + 0.5 + 1.4 + 0.05);
  const std::vector<engine::Node*> after = stars(*menu);
  EXPECT_EQ(std::find(after.begin(), after.end(), star), after.end());
}

TEST(MainMenuStars, BurstsAlternateAboutEverySecondFromOneSecondOn) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  const Vec2 firstOf1 = menu->GetPositionMin(kFirstBurst[0].position);
  const Vec2 firstOf2 = menu->GetPositionMin(kSecondBurst[0].position);
  std::vector<std::pair<double, int>> bursts;
  // A burst shows as one more star at the place of its first row (each such star is gone
  // before its burst comes again).
  auto at = [&](Vec2 place) {
    const std::vector<engine::Node*> all = stars(*menu);
    return std::count_if(all.begin(), all.end(),
                         [&](const engine::Node* s) { return s->getPosition() == place; });
  };
  long last1 = 0, last2 = 0;
  while (run.menuTime() < 6.5) {
    run.platform.frames(1);
    const long now1 = at(firstOf1), now2 = at(firstOf2);
    if (now1 > last1) bursts.emplace_back(run.menuTime(), 1);
    if (now2 > last2) bursts.emplace_back(run.menuTime(), 2);
    last1 = now1;
    last2 = now2;
  }
  ASSERT_GE(bursts.size(), 5u);
  EXPECT_NEAR(bursts[0].first, 1.0, run.interval() * 1.5);
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i].second, i % 2 == 0 ? 1 : 2) << "burst " << i;
    if (i == 0) continue;
    const double gap = bursts[i].first - bursts[i - 1].first;
    EXPECT_GE(gap, 1.0 - 1e-6) << "burst " << i;
    EXPECT_LE(gap, 1.0 + 2.5 * run.interval()) << "burst " << i;
  }
}

TEST(MainMenuStars, ChildCountStaysBoundedOverAnHourOnScreen) {
  MenuRun run;
  MainMenu* menu = run.show();
  ASSERT_NE(menu, nullptr);
  // At most three bursts are alive at once (the longest lasts 2.2 s, one starts every second).
  std::size_t most = 0;
  while (run.menuTime() < 3600.0) {
    run.platform.frames(6);
    most = std::max(most, menu->getChildren().size());
  }
  EXPECT_LE(most, 6u + 15u);
  EXPECT_GE(most, 6u + 10u);
  EXPECT_EQ(run.shown(), menu);
  EXPECT_EQ(menu->getChildren().front(), menu->BG);
}

}  // namespace
