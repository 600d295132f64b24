// The settings fan-out, slot by slot in both directions, and the switch between the piano and
// the xylophone layouts, on a wide screen so that every conversion matters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayAreaStage.h"

namespace {

using engine::Vec2;
using playarea_test::ExpectAt;
using playarea_test::PictureOf;
using playarea_test::PlayAreaStage;

// Checks the positions, pictures and calls behind the settings fan-out and the instrument switch,
// on a 1280 x 720 stage built and cleared of its trace before each test. The fan-out tests tap the
// settings button, and one helper steps through a table of expected rows, slot by slot, together
// with the touch lock. The switch tests derive from the same fixture and compare the whole panel
// with one of two layouts after a tap on an instrument.
constexpr float kWidth = 1280;
constexpr float kHeight = 720;
// The smaller of the two stretches, 1280 / 1136 = 1.127 and 720 / 640 = 1.125; a pulse ends back
// at this scale.
constexpr float kScaleMin = 1.125f;
constexpr int kSlotFrames = 18;  // 0.3 s

// Each axis has its own ratio, so the settings button at design (58, 545) is expected at about
// (65.35, 613.125).
Vec2 Stretched(float designX, float designY) {
  return {designX * kWidth / 1136, designY * kHeight / 640};
}

// Design x of back, music, like and share after each 0.3 s.
struct Row {
  int slots;  // how many 0.3 s steps have passed
  float back, music, like, share;
};

// All four set out from 58 together, 100 a slot, and each stays behind on reaching its place: back
// after the first slot, share after the fourth.
const Row kOpening[] = {
    {1, 158, 158, 158, 158},
    {2, 158, 258, 258, 258},
    {3, 158, 258, 358, 358},
    {4, 158, 258, 358, 458},
};
// One slot longer than opening: after the first slot the buttons still stand in the open row, and
// share then moves 100 a slot, taking each button it reaches along to 58.
const Row kClosing[] = {
    {1, 158, 258, 358, 458}, {2, 158, 258, 358, 358}, {3, 158, 258, 258, 258},
    {4, 158, 158, 158, 158}, {5, 58, 58, 58, 58},
};

class PlayAreaFanOut : public ::testing::Test {
 protected:
  void SetUp() override {
    stage.Build(kWidth, kHeight);
    stage.Forget();
  }
  bool TouchesOn() { return stage.area->touchListener->isEnabled(); }
  std::size_t MenuSounds() {
    return stage.Count("audio", {{"op", "play-effect"}, {"file", "MenuOpen.mp3"}});
  }
  // Walks the table from `done` slots after the tap, checking every button's place and that
  // touches stay off until `unlockSlots` have passed.
  template <std::size_t N>
  void Follow(const Row (&rows)[N], int unlockSlots, int done = 0) {
    for (const Row& row : rows) {
      SCOPED_TRACE("after " + std::to_string(row.slots) + " slots");
      // Only the frames since the row before are run, 18 for a step of one slot. A first row equal
      // to `done` runs none and is checked at once.
      stage.platform.frames((row.slots - done) * kSlotFrames);
      done = row.slots;
      const PlayArea& a = *stage.area;
      ExpectAt(a.Bt_Back, Stretched(row.back, 545), 0.01f);
      ExpectAt(a.Bt_Music, Stretched(row.music, 545), 0.01f);
      ExpectAt(a.Bt_Like, Stretched(row.like, 545), 0.01f);
      ExpectAt(a.Bt_Share, Stretched(row.share, 545), 0.01f);
      ExpectAt(a.Bt_Setting, Stretched(58, 545));
      // Both ways: touches must be off before the unlock slot and on from it, 4 when opening and 5
      // when closing.
      EXPECT_EQ(TouchesOn(), row.slots >= unlockSlots);
    }
  }

  PlayAreaStage stage;
};

TEST_F(PlayAreaFanOut, OpensSlotBySlotAndUnlocksAfterTheLastButton) {
  stage.Tap(stage.area->Bt_Setting);
  EXPECT_EQ(stage.area->isMenuOpen, 1);
  EXPECT_EQ(
      stage.Calls({"audio", "touch-listener"}),
      (std::vector<std::string>{"audio:stop-all-effects", "audio:play-effect:MenuOpen.mp3:false",
                                "touch-listener:false"}));
  stage.platform.frames(9);  // half of the pulse
  EXPECT_FLOAT_EQ(stage.area->Bt_Setting->getScaleX(), static_cast<float>(1.125 * 0.92));
  // Eight frames, to 17 of 18: one short of the first slot and of the end of the pulse.
  stage.platform.frames(kSlotFrames - 9 - 1);
  EXPECT_FALSE(TouchesOn());
  stage.platform.frames(1);
  EXPECT_FLOAT_EQ(stage.area->Bt_Setting->getScaleX(), kScaleMin);
  Follow(kOpening, 4, 1);
  EXPECT_EQ(stage.Calls({"touch-listener"}),
            (std::vector<std::string>{"touch-listener:false", "touch-listener:true"}));
}

TEST_F(PlayAreaFanOut, TapsWhileItMovesAreDropped) {
  stage.Tap(stage.area->Bt_Setting);
  stage.platform.frames(2 * kSlotFrames);
  stage.Tap(stage.area->Bt_Setting);
  stage.Tap(stage.area->Bt_Music);
  stage.Move(stage.area->Key_1);  // sliding strikes nothing either
  // 36 + 35 = 71 frames, one short of the 72 after which touches come back.
  stage.platform.frames(2 * kSlotFrames - 1);
  stage.Tap(stage.area->Bt_Setting);  // the last frame before the unlock
  EXPECT_EQ(MenuSounds(), 1u);
  EXPECT_EQ(stage.area->isMenuOpen, 1);
  EXPECT_EQ(stage.Count("store"), 0u);
  EXPECT_EQ(stage.Count("log"), 1u);  // the first tap's "X=" line
  stage.platform.frames(1);
  EXPECT_TRUE(TouchesOn());
}

TEST_F(PlayAreaFanOut, ClosesWithTheShareButtonSweepingTheOthersHome) {
  stage.Tap(stage.area->Bt_Setting);
  stage.Seconds(1.2);
  ASSERT_TRUE(TouchesOn());
  stage.Forget();
  stage.Tap(stage.area->Bt_Setting);
  EXPECT_EQ(stage.area->isMenuOpen, 0);
  EXPECT_EQ(MenuSounds(), 1u);
  Follow(kClosing, 5);
  // All four stand under the settings button again, which is drawn above them.
  stage.Forget();
  stage.Tap(stage.area->Bt_Setting);
  EXPECT_EQ(stage.area->isMenuOpen, 1);
}

struct SwitchExpectation {
  const char* label;
  std::vector<std::string> calls;
};

class PlayAreaSwitch : public PlayAreaFanOut {
 protected:
  // Piano keys stand 111 apart and xylophone bars 96, so column 11 is at 1180 on the one and 1030
  // on the other.
  static float PianoColumn(int n) { return 70.0f + 111.0f * static_cast<float>(n - 1); }
  static float XyloColumn(int n) { return 70.0f + 96.0f * static_cast<float>(n - 1); }
  static constexpr float kXyloSanta[11] = {413, 402, 390, 387, 375, 367, 362, 350, 336, 333, 322};

  void ExpectXylophoneLayout() {
    const PlayArea& a = *stage.area;
    EXPECT_EQ(a.instrumentMode, PlayArea::InstrumentMode::Xylophone);
    for (int n = 1; n <= 11; ++n) {
      SCOPED_TRACE(n);
      const std::string number = std::to_string(n);
      // Zero tolerance: keys, lights and Santas are placed in the panel's own coordinates, which
      // the window size does not stretch.
      ExpectAt(a.KeyAt(n), {XyloColumn(n), 172}, 0);
      ExpectAt(a.LightAt(n), {XyloColumn(n), 172}, 0);
      ExpectAt(a.SantaAt(n), {XyloColumn(n), kXyloSanta[n - 1]}, 0);
      EXPECT_EQ(PictureOf(a.KeyAt(n)), "xylo_key" + number + ".png");
      EXPECT_EQ(PictureOf(a.LightAt(n)), "xylo_Light_" + number + ".png");
      EXPECT_TRUE(a.KeyAt(n)->isVisible());
      EXPECT_TRUE(a.SantaAt(n)->isVisible());
      EXPECT_FALSE(a.LightAt(n)->isVisible());
      EXPECT_EQ(a.KeyAt(n)->getContentSize().height, playarea_test::kXyloKeyHeight);
    }
    EXPECT_EQ(PictureOf(a.Penal_2), "Penel.png");
    ExpectAt(a.Penal_2, {640, 205 * kScaleMin});
    EXPECT_FALSE(a.Penal_1->isVisible());
    EXPECT_TRUE(TouchesOn());
  }

  // Key 11 and its light keep the place and pictures they had before the switch.
  void ExpectPianoLayoutAfterSwitch(bool fromXylophone) {
    const PlayArea& a = *stage.area;
    EXPECT_EQ(a.instrumentMode, PlayArea::InstrumentMode::Piano);
    for (int n = 1; n <= 10; ++n) {
      SCOPED_TRACE(n);
      ExpectAt(a.KeyAt(n), {PianoColumn(n), 163}, 0);
      EXPECT_EQ(PictureOf(a.KeyAt(n)), "Key_" + std::to_string(n) + ".png");
      EXPECT_EQ(PictureOf(a.LightAt(n)), "Ligth.png");
      EXPECT_TRUE(a.KeyAt(n)->isVisible());
      EXPECT_TRUE(a.SantaAt(n)->isVisible());
    }
    // Lights and Santas run to 11, keys just to 10: the eleventh light goes back to 1180 with the
    // others and keeps only its picture, while key 11 stays where it was.
    for (int n = 1; n <= 11; ++n) {
      ExpectAt(a.LightAt(n), {PianoColumn(n), 163}, 0);
      ExpectAt(a.SantaAt(n), {PianoColumn(n), 414}, 0);
    }
    // Coming from the xylophone, key 11 is left at 1030 as a bar; without that switch it is still
    // at 1180 with the picture of key 10.
    if (fromXylophone) {
      ExpectAt(a.Key_11, {XyloColumn(11), 172}, 0);
      EXPECT_EQ(PictureOf(a.Key_11), "xylo_key11.png");
      EXPECT_EQ(PictureOf(a.Light_Key_11), "xylo_Light_11.png");
    } else {
      ExpectAt(a.Key_11, {PianoColumn(11), 163}, 0);
      EXPECT_EQ(PictureOf(a.Key_11), "Key_10.png");
      EXPECT_EQ(PictureOf(a.Light_Key_11), "Ligth.png");
    }
    EXPECT_FALSE(a.Key_11->isVisible());
    EXPECT_FALSE(a.Santa_11->isVisible());
    EXPECT_EQ(PictureOf(a.Penal_2), "Penal_2.png");
    ExpectAt(a.Penal_2, {640, 204.75f});
    EXPECT_TRUE(a.Penal_1->isVisible());
    EXPECT_TRUE(TouchesOn());
  }
};

TEST_F(PlayAreaSwitch, XylophoneAsksForAnAdvertThenSpeaksAndRearrangesThePanel) {
  // The second tap finds the xylophone already showing and still repeats everything, the advert
  // request included.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("tap " + std::to_string(round));
    stage.Forget();
    stage.Tap(stage.area->Xylophone);
    EXPECT_EQ(stage.Calls({"audio", "request", "touch-listener"}),
              (std::vector<std::string>{
                  "request:IntertialCall", "audio:stop-all-effects", "audio:stop-music",
                  "audio:play-effect:Letsenjoymusicwithxylophone.mp3:false"}));
    // No frame has run since the tap, so the new layout has to be in place at once.
    ExpectXylophoneLayout();
    stage.platform.frames(9);
    EXPECT_FLOAT_EQ(stage.area->Xylophone->getScaleX(), static_cast<float>(1.125 * 0.9));
    stage.platform.frames(9);
    EXPECT_FLOAT_EQ(stage.area->Xylophone->getScaleX(), kScaleMin);
  }
}

TEST_F(PlayAreaSwitch, PianoComesBackWithoutAnAdvertAndWithTheSantasHigher) {
  stage.Tap(stage.area->Xylophone);
  stage.Seconds(0.5);
  stage.Forget();
  stage.Tap(stage.area->Piano);
  // The request channel is in the filter and absent from the list, which is what shows that no
  // advert was asked for; nor are touches locked.
  EXPECT_EQ(stage.Calls({"audio", "request", "touch-listener"}),
            (std::vector<std::string>{"audio:stop-all-effects", "audio:stop-music",
                                      "audio:play-effect:Letsenjoymusicwithpiano.mp3:false"}));
  ExpectPianoLayoutAfterSwitch(true);
  stage.platform.frames(9);
  EXPECT_FLOAT_EQ(stage.area->Piano->getScaleX(), static_cast<float>(1.125 * 0.9));

  // And once more to the xylophone: the layouts do not drift.
  stage.Seconds(0.5);
  stage.Tap(stage.area->Xylophone);
  ExpectXylophoneLayout();
}

TEST_F(PlayAreaSwitch, PianoTappedOnThePianoRunsTheWholeSwitch) {
  stage.Tap(stage.area->Piano);
  // SetUp has dropped what entering the play area said, so this one is the tap's own.
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "Letsenjoymusicwithpiano.mp3"}}),
            1u);
  EXPECT_EQ(stage.Count("audio", {{"op", "stop-music"}}), 1u);
  ExpectPianoLayoutAfterSwitch(false);  // key 11 goes away although the piano was showing
}

TEST_F(PlayAreaSwitch, SwitchStopsARhymeButLeavesTheMusicSettingAlone) {
  stage.Tap(stage.area->Rhymes_2);
  stage.Seconds(0.5);
  stage.Tap(stage.area->Xylophone);
  EXPECT_EQ(stage.platform.audio().musicState(),
            engine::headless::RecordingAudio::MusicState::Stopped);
  // The music button follows the stored setting and not what is playing, so a stopped song leaves
  // both as they were.
  EXPECT_EQ(stage.Count("store", {{"op", "set-bool"}}), 0u);
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), "bt_music_on.png");
}

}  // namespace
