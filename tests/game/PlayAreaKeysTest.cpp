// Key strikes by tap and by slide on both instruments: the note, the light, the Santa's hop and
// the 0.2 s touch lock that is the only thing between two strikes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PlayAreaStage.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;
using playarea_test::ExpectAt;
using playarea_test::PlayAreaStage;

// At 60 frames a second: the hop rises for 6 frames, falls for 3, settles for 3.
constexpr int kRiseFrames = 6;
constexpr int kFallFrames = 3;
constexpr int kHopFrames = 12;

// Nothing is hit here: between the Santas and the row of cards, clear of every key.
constexpr Vec2 kEmpty{600, 470};

struct KeyCase {
  int key;
  float pianoX;
  const char* piano;  // "" for key 11: light only
  float xyloX;
  float tapRest;
  const char* xyloTap;
  float slideRest;
  const char* xyloSlide;
};

const KeyCase kKeys[] = {
    {1, 70, "piano_white_key1.mp3", 70, 413, "xylophone_sound1.mp3", 413, "xylophone_sound1.mp3"},
    {2, 181, "piano_white_key2.mp3", 166, 402, "xylophone_sound2.mp3", 402, "xylophone_sound2.mp3"},
    {3, 292, "piano_white_key3.mp3", 262, 390, "xylophone_sound3.mp3", 384, "xylophone_sound3.mp3"},
    {4, 403, "piano_white_key4.mp3", 358, 387, "xylophone_sound4.mp3", 384, "xylophone_sound4.mp3"},
    {5, 514, "piano_white_key5.mp3", 454, 375, "xylophone_sound5.mp3", 370, "xylophone_sound5.mp3"},
    {6, 625, "piano_white_key6.mp3", 550, 367, "xylophone_sound6.mp3", 362, "xylophone_sound6.mp3"},
    {7, 736, "piano_white_key7.mp3", 646, 362, "xylophone_sound7.mp3", 352, "xylophone_sound7.mp3"},
    {8, 847, "piano_white_key8.mp3", 742, 350, "xylophone_sound8.mp3", 350, "xylophone_sound8.mp3"},
    {9, 958, "piano_white_key1.mp3", 838, 336, "xylophone_sound3.mp3", 334, "xylophone_sound1.mp3"},
    {10, 1069, "piano_white_key2.mp3", 934, 333, "xylophone_sound2.mp3", 330,
     "xylophone_sound2.mp3"},
    {11, 1180, "", 1030, 322, "xylophone_sound3.mp3", 322, "xylophone_sound3.mp3"},
};

std::string LightLog(int key, float x, float y) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Light_Key_%d->getPositionX()=%f Light_Key_%d->getPositionY()=%f", key,
                static_cast<double>(x), key, static_cast<double>(y));
  return text;
}

class PlayAreaKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    stage.Build();
    stage.Forget();
  }

  // A point of key n's box on screen (key 11 of the piano reaches past the right edge).
  Vec2 OnKey(int n) {
    Vec2 p = PlayAreaStage::Centre(stage.area->KeyAt(n));
    if (p.x > 1130) p.x = 1133;
    return p;
  }
  void SwitchToXylophone() {
    stage.Tap(stage.area->Xylophone);
    stage.Seconds(0.5);
    stage.Forget();
  }
  bool TouchesOn() { return stage.area->touchListener->isEnabled(); }
  std::size_t Effects(const char* file) {
    return stage.Count("audio", {{"op", "play-effect"}, {"file", file}});
  }
  std::size_t AllEffects() { return stage.Count("audio", {{"op", "play-effect"}}); }

  // The flash of light n and the hop of Santa n towards the rest height, with the lock around
  // them; right after the strike.
  void ExpectHop(int n, float x, float rest) {
    const engine::Sprite* santa = stage.area->SantaAt(n);
    EXPECT_FALSE(TouchesOn());
    ExpectFlashStarts(n);
    stage.platform.frames(kRiseFrames - 1);
    ExpectAt(santa, {x, rest + 30}, 0.05f);
    // Halfway through its 0.2 s fade.
    EXPECT_NEAR(stage.area->LightAt(n)->getOpacity(), 128, 2);
    stage.platform.frames(kFallFrames);
    ExpectAt(santa, {x, rest - 20}, 0.05f);
    stage.platform.frames(kHopFrames - kRiseFrames - kFallFrames - 1);
    EXPECT_FALSE(TouchesOn()) << "touches came back before the hop ended";
    stage.platform.frames(1);
    ExpectAt(santa, {x, rest});
    EXPECT_TRUE(TouchesOn());
    EXPECT_EQ(stage.Calls({"touch-listener"}),
              (std::vector<std::string>{"touch-listener:false", "touch-listener:true"}));
  }

  // Light n is at full opacity at the strike and shows from the next frame on, fading; runs one
  // frame.
  void ExpectFlashStarts(int n) {
    const engine::Sprite* light = stage.area->LightAt(n);
    EXPECT_EQ(light->getOpacity(), 255);
    stage.platform.frames(1);
    EXPECT_TRUE(light->isVisible());
    EXPECT_LT(light->getOpacity(), 255);
    EXPECT_GT(light->getOpacity(), 200);
  }
  // After the hop the light is hidden again.
  void ExpectFlashOver(int n) {
    EXPECT_FALSE(stage.area->LightAt(n)->isVisible());
    EXPECT_EQ(stage.area->LightAt(n)->getNumberOfRunningActions(), 0u);
  }

  PlayAreaStage stage;
};

TEST_F(PlayAreaKeys, EveryPianoKeyLightsHopsAndSounds) {
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE("key " + std::to_string(k.key));
    stage.Forget();
    const Vec2 at = OnKey(k.key);
    stage.TapWorld(at);
    char touchLog[64];
    std::snprintf(touchLog, sizeof touchLog, "X=%f ,Y=%f", static_cast<double>(at.x),
                  static_cast<double>(at.y));
    EXPECT_EQ(stage.Logs(), (std::vector<std::string>{touchLog, LightLog(k.key, k.pianoX, 163)}));

    if (k.key == 11) {
      // The eleventh column has no piano note: the light flashes and touches never stay off.
      EXPECT_EQ(AllEffects(), 0u);
      EXPECT_TRUE(TouchesOn());
      EXPECT_EQ(stage.Calls({"touch-listener"}),
                (std::vector<std::string>{"touch-listener:false", "touch-listener:true"}));
      EXPECT_EQ(stage.area->Santa_11->getNumberOfRunningActions(), 0u);
      ExpectAt(stage.area->Santa_11, {1180, 404}, 0);
      ExpectFlashStarts(k.key);
      stage.platform.frames(kHopFrames);
    } else {
      EXPECT_EQ(stage.Calls({"audio"}),
                (std::vector<std::string>{std::string("audio:play-effect:") + k.piano + ":false"}));
      EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"},
                                      {"file", k.piano},
                                      {"pitch", "1"},
                                      {"pan", "0"},
                                      {"gain", "1"}}),
                1u);
      ExpectAt(stage.area->SantaAt(k.key), {k.pianoX, 404}, 0);
      ExpectHop(k.key, k.pianoX, 404);
    }
    ExpectFlashOver(k.key);
  }
}

TEST_F(PlayAreaKeys, EveryXylophoneKeyTappedHopsToItsTapRest) {
  SwitchToXylophone();
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE("key " + std::to_string(k.key));
    stage.Forget();
    ExpectAt(stage.area->SantaAt(k.key), {k.xyloX, k.tapRest}, 0);
    stage.TapWorld(OnKey(k.key));
    EXPECT_EQ(stage.Logs().back(), LightLog(k.key, k.xyloX, 172));
    EXPECT_EQ(stage.Calls({"audio"}),
              (std::vector<std::string>{std::string("audio:play-effect:") + k.xyloTap + ":false"}));
    ExpectHop(k.key, k.xyloX, k.tapRest);
    ExpectFlashOver(k.key);
  }
}

TEST_F(PlayAreaKeys, EveryXylophoneKeySlidOntoHopsToItsSlideRest) {
  SwitchToXylophone();
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE("key " + std::to_string(k.key));
    stage.Touch(TouchPhase::Began, {kEmpty});
    stage.Forget();
    stage.Touch(TouchPhase::Moved, {OnKey(k.key)});
    const auto logs = stage.Logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], "XX=" + std::to_string(k.xyloX) + " ,YY=172.000000");
    EXPECT_EQ(logs[1], LightLog(k.key, k.xyloX, 172));
    EXPECT_EQ(stage.Calls({"audio"}), (std::vector<std::string>{std::string("audio:play-effect:") +
                                                                k.xyloSlide + ":false"}));
    // The xylophone hop starts where the Santa stands: at the tap rest the switch left it.
    EXPECT_EQ(stage.area->SantaAt(k.key)->getPositionY(), k.tapRest);
    ExpectHop(k.key, k.xyloX, k.slideRest);
    stage.Touch(TouchPhase::Ended, {OnKey(k.key)});

    // The next tap hops the Santa from the slide rest back to the tap heights, and lights the
    // faded-out light at full strength again.
    ASSERT_EQ(stage.area->LightAt(k.key)->getOpacity(), 0);
    stage.Forget();
    stage.TapWorld(OnKey(k.key));
    ExpectAt(stage.area->SantaAt(k.key), {k.xyloX, k.slideRest}, 0);
    ExpectHop(k.key, k.xyloX, k.tapRest);
  }
}

TEST_F(PlayAreaKeys, StrikeLocksTouchesForTheHopAndDropsWhatComesMeanwhile) {
  stage.TapWorld(OnKey(1));
  stage.Forget();
  stage.TapWorld(OnKey(2));         // a second key at once
  stage.Tap(stage.area->Rhymes_1);  // a control
  stage.platform.frames(kHopFrames - 1);
  stage.TapWorld(OnKey(2));  // the last frame of the hop
  EXPECT_EQ(stage.Count("log"), 0u);
  EXPECT_EQ(stage.Count("audio"), 0u);
  EXPECT_FALSE(stage.area->LightAt(2)->isVisible());

  stage.platform.frames(1);
  EXPECT_EQ(stage.Count("audio"), 0u) << "dropped touches are not replayed";
  stage.TapWorld(OnKey(2));
  EXPECT_EQ(Effects("piano_white_key2.mp3"), 1u);
}

TEST_F(PlayAreaKeys, TouchOnTheBoxEdgeStrikesAndJustOutsideDoesNot) {
  // Key 1's box in the panel (the world too, on this window): x 20..120, y 63..263.
  const struct {
    Vec2 at;
    bool strikes;
  } cases[] = {{{20, 63}, true},      {{120, 263}, true},     {{20, 263}, true},
               {{120, 63}, true},     {{19.75f, 150}, false}, {{120.25f, 150}, false},
               {{70, 62.75f}, false}, {{70, 263.25f}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    stage.Forget();
    stage.TapWorld(c.at);
    EXPECT_EQ(Effects("piano_white_key1.mp3"), c.strikes ? 1u : 0u);
    EXPECT_EQ(stage.Count("touch-listener"), c.strikes ? 1u : 0u);
    stage.platform.frames(kHopFrames);
  }
}

TEST_F(PlayAreaKeys, OverlappingXylophoneBarsStrikeTheLowerNumber) {
  SwitchToXylophone();
  // Bars 100 wide every 96: bar 1 spans 20..120 and bar 2 116..216.
  stage.TapWorld({118, 172});
  EXPECT_EQ(stage.Logs().back(), LightLog(1, 70, 172));
  EXPECT_EQ(Effects("xylophone_sound1.mp3"), 1u);
  EXPECT_EQ(Effects("xylophone_sound2.mp3"), 0u);
}

TEST_F(PlayAreaKeys, AKeyWinsOverAControlItCovers) {
  // Put key 1 over the first rhyme card: in the panel's space, which is the world's here.
  stage.area->Key_1->setPosition(stage.area->Rhymes_1->getPosition());
  stage.Tap(stage.area->Rhymes_1);
  EXPECT_EQ(Effects("piano_white_key1.mp3"), 1u);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-music"}}), 0u);
}

TEST_F(PlayAreaKeys, OnlyTheFirstOfSeveralTouchesCounts) {
  stage.Touch(TouchPhase::Began, {kEmpty, OnKey(3)});
  EXPECT_EQ(AllEffects(), 0u);
  EXPECT_EQ(stage.area->touchPoint, kEmpty);
  stage.Touch(TouchPhase::Ended, {kEmpty, OnKey(3)});

  stage.Touch(TouchPhase::Began, {OnKey(3), kEmpty});
  EXPECT_EQ(Effects("piano_white_key3.mp3"), 1u);
  stage.platform.frames(kHopFrames);

  stage.Touch(TouchPhase::Moved, {kEmpty, OnKey(6)});
  EXPECT_EQ(AllEffects(), 1u);
  stage.Touch(TouchPhase::Moved, {OnKey(5), OnKey(6)});
  EXPECT_EQ(Effects("piano_white_key5.mp3"), 1u);
  EXPECT_EQ(Effects("piano_white_key6.mp3"), 0u);
}

TEST_F(PlayAreaKeys, SlideSkipsKeysCrossedWhileLockedAndRestrikesAfterEachHop) {
  stage.Touch(TouchPhase::Began, {OnKey(1)});
  stage.Forget();
  stage.Touch(TouchPhase::Moved, {OnKey(2)});
  stage.platform.frames(5);
  stage.Touch(TouchPhase::Moved, {OnKey(3)});
  stage.platform.frames(kHopFrames - 5);
  EXPECT_EQ(stage.Count("log"), 0u) << "a locked listener hears no moves";

  stage.Touch(TouchPhase::Moved, {OnKey(4)});
  EXPECT_EQ(Effects("piano_white_key4.mp3"), 1u);
  // Still moving inside key 4: it strikes again at the first move after its hop.
  stage.Touch(TouchPhase::Moved, {OnKey(4)});
  EXPECT_EQ(Effects("piano_white_key4.mp3"), 1u);
  stage.platform.frames(kHopFrames);
  stage.Touch(TouchPhase::Moved, {{OnKey(4).x + 5, OnKey(4).y}});
  EXPECT_EQ(Effects("piano_white_key4.mp3"), 2u);
  EXPECT_EQ(Effects("piano_white_key2.mp3") + Effects("piano_white_key3.mp3"), 0u);
}

// Key 11 of the piano never locks touches, so every move over it flashes it again.
TEST_F(PlayAreaKeys, EveryMoveOverThePianosEleventhKeyFlashesItAgain) {
  stage.Touch(TouchPhase::Began, {kEmpty});
  stage.Forget();
  for (int move = 0; move < 3; ++move) stage.Touch(TouchPhase::Moved, {OnKey(11)});
  EXPECT_EQ(stage.Count("log", {{"text", LightLog(11, 1180, 163)}}), 3u);
  EXPECT_EQ(AllEffects(), 0u);
  EXPECT_TRUE(TouchesOn());
  // Each flash runs its course; none replaces the one before.
  EXPECT_EQ(stage.area->Light_Key_11->getNumberOfRunningActions(), 3u);
}

TEST_F(PlayAreaKeys, SlidingOverControlsTriggersNothing) {
  stage.Touch(TouchPhase::Began, {kEmpty});
  stage.Forget();
  for (const engine::Sprite* control :
       {stage.area->Piano, stage.area->Xylophone, stage.area->Rhymes_1, stage.area->Rhymes_2,
        stage.area->Rhymes_3, stage.area->Bt_Setting}) {
    stage.Move(control);
  }
  EXPECT_EQ(stage.Count("audio"), 0u);
  EXPECT_EQ(stage.Count("touch-listener"), 0u);
  EXPECT_EQ(stage.Requests("IntertialCall"), 0u);
  EXPECT_EQ(stage.area->instrumentMode, PlayArea::InstrumentMode::Piano);
  EXPECT_EQ(stage.area->isMenuOpen, 0);
  EXPECT_EQ(stage.Count("log"), 6u);  // the "XX=" line of each move, nothing else
}

TEST_F(PlayAreaKeys, FingerDownOnACardThenSlidOntoTheKeysPlaysThem) {
  stage.Touch(TouchPhase::Began, {PlayAreaStage::Centre(stage.area->Rhymes_1)});
  EXPECT_EQ(stage.Count("audio", {{"op", "play-music"}, {"file", "13_jingle_bells.mp3"}}), 1u);
  stage.Touch(TouchPhase::Moved, {OnKey(2)});
  EXPECT_EQ(Effects("piano_white_key2.mp3"), 1u);
}

TEST_F(PlayAreaKeys, MovesAndLiftsLeaveTheStoredTouchAlone) {
  const Vec2 down{kEmpty};
  stage.Touch(TouchPhase::Began, {down});
  const Vec2 touch = stage.area->touchPoint;
  const Vec2 panel = stage.area->panelTouchPoint;
  for (int n : {1, 7}) {
    stage.Touch(TouchPhase::Moved, {OnKey(n)});
    stage.platform.frames(kHopFrames);
  }
  stage.Forget();
  stage.Touch(TouchPhase::Ended, {OnKey(5)});
  stage.Touch(TouchPhase::Ended, {PlayAreaStage::Centre(stage.area->Rhymes_2)});
  EXPECT_EQ(stage.area->touchPoint, touch);
  EXPECT_EQ(stage.area->panelTouchPoint, panel);
  EXPECT_EQ(stage.area->touchPoint, down);
  EXPECT_TRUE(stage.platform.trace().events().empty()) << "lifting a finger does nothing";
}

TEST_F(PlayAreaKeys, HiddenEleventhKeyIsNeverStruckAfterTheSwitchBack) {
  SwitchToXylophone();
  stage.Tap(stage.area->Piano);
  stage.Seconds(0.5);
  stage.Forget();
  // Inside key 11's box (left where the xylophone put it: 980..1080), clear of keys 9 and 10.
  const Vec2 onHidden{1012, 172};
  ASSERT_TRUE(stage.area->Key_11->getBoundingBox().contains(onHidden));
  stage.TapWorld(onHidden);
  stage.Touch(TouchPhase::Moved, {onHidden});
  EXPECT_EQ(stage.Count("audio"), 0u);
  EXPECT_EQ(stage.Count("touch-listener"), 0u);
}

TEST_F(PlayAreaKeys, PianoHopStartsFromItsRestAfterTheSwitchBack) {
  SwitchToXylophone();
  stage.Tap(stage.area->Piano);
  stage.Seconds(0.5);
  ExpectAt(stage.area->Santa_1, {70, 414}, 0);
  stage.Forget();
  stage.TapWorld(OnKey(1));
  ExpectAt(stage.area->Santa_1, {70, 404}, 0);
  ExpectHop(1, 70, 404);
}

// The move log shows panel coordinates, the touch-began log world ones.
TEST(PlayAreaKeysWide, MoveLogShowsThePanelPoint) {
  PlayAreaStage stage;
  stage.Build(1280, 720);
  stage.Touch(TouchPhase::Began, {{10, 700}});
  stage.Forget();
  const Vec2 key3 = PlayAreaStage::Centre(stage.area->Key_3);
  stage.Touch(TouchPhase::Moved, {key3});
  const auto logs = stage.Logs();
  ASSERT_EQ(logs.size(), 2u);
  double x = 0;
  double y = 0;
  ASSERT_EQ(std::sscanf(logs[0].c_str(), "XX=%lf ,YY=%lf", &x, &y), 2);
  EXPECT_NEAR(x, 292, 1e-3);
  EXPECT_NEAR(y, 163, 1e-3);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "piano_white_key3.mp3"}}), 1u);
}

}  // namespace
