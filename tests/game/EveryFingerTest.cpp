// Every finger: with the parents' option on, each finger that lands on a key, or slides onto
// one, strikes it, each key resting through its own hop; the controls answer the first finger
// only. With it off, the first finger alone plays, as always.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayAreaStage.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;
using playarea_test::PlayAreaStage;

class EveryFinger : public ::testing::Test {
 protected:
  void Build(bool on) {
    stage.Build();
    if (on) stage.area->settings().SetEveryFinger(true);
    stage.Forget();
  }
  Vec2 OnKey(int n) { return PlayAreaStage::Centre(stage.area->KeyAt(n)); }
  // The keys' notes played, in order.
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const auto* e : stage.platform.trace().find("audio", {{"op", "play-effect"}})) {
      if (e->str("file").rfind("piano_white_key", 0) == 0) notes.push_back(e->str("file"));
    }
    return notes;
  }
  static std::string Note(int key) { return "piano_white_key" + std::to_string(key) + ".mp3"; }
  PlayAreaStage stage;
};

// One to five fingers landing at once, on keys or with the first on a control (the xylophone's
// card): what sounds, and whether the control acted.
TEST_F(EveryFinger, EachFingerOnAKeySoundsAndOnlyTheFirstWorksAControl) {
  const int keys[] = {1, 3, 5, 7, 2};
  for (const bool on : {false, true}) {
    for (const bool firstOnControl : {false, true}) {
      for (int fingers = 1; fingers <= 5; ++fingers) {
        SCOPED_TRACE(std::string(on ? "on" : "off") + (firstOnControl ? ", card first" : "") +
                     ", " + std::to_string(fingers) + " fingers");
        Build(on);
        std::vector<Vec2> points;
        std::vector<std::string> expected;
        for (int i = 0; i < fingers; ++i) {
          if (i == 0 && firstOnControl) {
            points.push_back(PlayAreaStage::Centre(stage.area->Xylophone));
            continue;
          }
          points.push_back(OnKey(keys[i]));
          if (on || i == 0) expected.push_back(Note(keys[i]));
        }
        stage.Touch(TouchPhase::Began, points);
        stage.Touch(TouchPhase::Ended, points);
        EXPECT_EQ(Notes(), expected);
        EXPECT_EQ(stage.area->instrumentMode == PlayArea::InstrumentMode::Xylophone,
                  firstOnControl);
        // The second finger alone on a control does nothing.
        if (fingers >= 2 && !firstOnControl) {
          stage.Seconds(0.5);
          stage.Forget();
          stage.Touch(TouchPhase::Began, {OnKey(9), PlayAreaStage::Centre(stage.area->Xylophone)});
          EXPECT_EQ(stage.area->instrumentMode, PlayArea::InstrumentMode::Piano);
          EXPECT_EQ(Notes(), std::vector<std::string>{Note(1)}) << "key 9 plays the first tone";
        }
      }
    }
  }
}

// Two fingers sliding across the keys together: each key each finger reaches sounds (one
// finger's only, with the option off).
TEST_F(EveryFinger, TwoFingersSlidingAcrossTheKeysEachPlayTheirKeys) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    Build(on);
    stage.Touch(TouchPhase::Began, {OnKey(1), OnKey(5)});
    for (int step = 1; step <= 2; ++step) {
      stage.Seconds(0.25);
      stage.Touch(TouchPhase::Moved, {OnKey(1 + step), OnKey(5 + step)});
    }
    stage.Touch(TouchPhase::Ended, {OnKey(3), OnKey(7)});
    const std::vector<std::string> one = {Note(1), Note(2), Note(3)};
    const std::vector<std::string> both = {Note(1), Note(5), Note(2), Note(6), Note(3), Note(7)};
    EXPECT_EQ(Notes(), on ? both : one);
  }
}

// A key rests 0.2 s after its strike, whichever finger struck it; the other keys do not.
TEST_F(EveryFinger, AKeyStruckTwiceWithinItsRestSoundsOnce) {
  Build(true);
  stage.Touch(TouchPhase::Began, {OnKey(4), OnKey(4)});  // two fingers on one key
  stage.Seconds(0.1);
  stage.Touch(TouchPhase::Began, {OnKey(4), OnKey(6)});  // another finger, 0.1 s later
  EXPECT_EQ(Notes(), (std::vector<std::string>{Note(4), Note(6)}));
  stage.Seconds(0.15);
  stage.Touch(TouchPhase::Began, {OnKey(4)});
  EXPECT_EQ(Notes(), (std::vector<std::string>{Note(4), Note(6), Note(4)})) << "rested";
  EXPECT_TRUE(stage.area->touchListener->isEnabled()) << "the listener itself never rests";
}

// A key rests the length of its Santa's hop (0.2 s) after its strike, however the next finger
// reaches it: one landing on it, or one sliding onto it. Just before the rest is over it is not
// struck again; just after, it is.
TEST_F(EveryFinger, AKeyRestsItsWhole0Point2SecondsForALandingAndASlidingFinger) {
  for (const bool slide : {false, true}) {
    SCOPED_TRACE(slide ? "a sliding finger" : "a landing finger");
    Build(true);
    const auto again = [&] {
      if (slide) {
        stage.Touch(TouchPhase::Began, {OnKey(5), OnKey(1)});
        stage.Touch(TouchPhase::Moved, {OnKey(5), OnKey(3)});
        stage.Touch(TouchPhase::Ended, {OnKey(5), OnKey(3)});
      } else {
        stage.Touch(TouchPhase::Began, {OnKey(3)});
        stage.Touch(TouchPhase::Ended, {OnKey(3)});
      }
    };
    stage.Touch(TouchPhase::Began, {OnKey(3)});
    stage.Touch(TouchPhase::Ended, {OnKey(3)});
    stage.Seconds(0.18);
    again();
    std::size_t threes = 0;
    for (const std::string& note : Notes()) threes += note == Note(3);
    EXPECT_EQ(threes, 1u) << "still resting at 0.18 s";
    stage.Seconds(0.05);
    again();
    threes = 0;
    for (const std::string& note : Notes()) threes += note == Note(3);
    EXPECT_EQ(threes, 2u) << "rested at 0.23 s";
    stage.Seconds(0.5);
  }
}

}  // namespace
