// The controls of the play area: the music toggle, the rhyme cards, like, share and back, and
// the order in which the controls are hit.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "PlayAreaStage.h"
#include "engine/headless/TracingStore.h"

namespace {

using playarea_test::ExpectAt;
using playarea_test::PictureOf;
using playarea_test::PlayAreaStage;
using MusicState = engine::headless::RecordingAudio::MusicState;

// The pulse takes 18 frames in all: after 9 a control is at its smallest, after another 9 it is
// back at its resting scale. The tests stop at exactly these frames, so a change to the pulse's
// length must be matched here.
constexpr int kPulseHalfFrames = 9;  // 0.15 s

// Clamping n to the list's size keeps the end iterator valid: with n = 8 and five calls, all five
// come back, and the comparison then fails with a readable list.
std::vector<std::string> Prefix(const std::vector<std::string>& calls, std::size_t n) {
  return {calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(std::min(n, calls.size()))};
}

class PlayAreaControls : public ::testing::Test {
 protected:
  // An empty soundOn stands for a store without the key, which is a different start from a stored
  // false. Forget drops what building the play area recorded, so a test's call lists begin with
  // its own actions.
  void Build(std::optional<bool> soundOn = true) {
    stage.Build(1136, 640, soundOn);
    stage.Forget();
  }
  // Needs a folded fan-out and an enabled touch listener, so after a tap that folds it, wait out
  // the 1.5 s first. It returns void because ASSERT_* can only be used in such functions.
  void OpenFanOut() {
    stage.Tap(stage.area->Bt_Setting);
    stage.Seconds(1.2);
    ASSERT_EQ(stage.area->isMenuOpen, 1);
    ASSERT_TRUE(stage.area->touchListener->isEnabled());
  }
  // Three answers are possible: true, false, or nullopt when the key is absent. Comparing with a
  // plain bool therefore also fails when nothing was stored at all.
  std::optional<bool> Stored() {
    const auto values =
        static_cast<engine::headless::TracingStore&>(stage.platform.store()).values();
    const auto it = values.find("SoundOn");
    return it == values.end() ? std::nullopt : std::optional<bool>(std::get<bool>(it->second));
  }

  PlayAreaStage stage;
};

// One tap on the music button: what is stored before, the exact calls it makes in order, then the
// picture and stored value it leaves. An empty stored means the key is absent.
struct MusicCase {
  const char* label;
  std::optional<bool> stored;
  std::vector<std::string> calls;
  const char* picture;
  bool storedAfter;
};

// Shared by "off" and "missing", because an absent setting counts as off and the first tap then
// turns the music on. The new value is written and flushed before the track starts, and the
// question whether music plays comes after the start.
const std::vector<std::string> kTurnsOn = {"audio:stop-all-effects",
                                           "store:get-bool:SoundOn",
                                           "store:set-bool:SoundOn:true",
                                           "store:flush",
                                           "audio:play-music:MainSound.mp3:true",
                                           "audio:is-music-playing",
                                           "audio:play-effect:MenuOpen.mp3:false",
                                           "touch-listener:false"};

// Must stay below kTurnsOn: both are set up at run time in the order they are written, and the
// rows copy that vector.
const MusicCase kMusicCases[] = {
    {"on",
     true,
     {"audio:stop-all-effects", "store:get-bool:SoundOn", "store:set-bool:SoundOn:false",
      "store:flush", "audio:pause-music", "audio:play-effect:MenuOpen.mp3:false",
      "touch-listener:false"},
     "bt_music_off.png",
     false},
    {"off", false, kTurnsOn, "bt_music_on.png", true},
    {"missing", std::nullopt, kTurnsOn, "bt_music_on.png", true},
};

// GoogleTest finds this overload through the type's namespace and prints the label for a failing
// case, in place of the raw bytes of the struct.
void PrintTo(const MusicCase& c, std::ostream* out) {
  *out << c.label;
}

// The fixture already derives from ::testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class PlayAreaMusic : public PlayAreaControls, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(PlayAreaMusic, TapTogglesStoreMusicAndPictureThenFoldsTheFanOut) {
  const MusicCase& c = GetParam();
  Build(c.stored);
  OpenFanOut();
  // With the sound on, the track is started by hand so that the tap has music to pause. The Forget
  // that follows keeps this start out of the compared calls.
  if (c.stored.value_or(false)) stage.platform.audio().playBackgroundMusic("MainSound.mp3", true);
  stage.Forget();

  stage.Tap(stage.area->Bt_Music);
  EXPECT_EQ(stage.Calls({"audio", "store", "touch-listener"}), c.calls);
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), c.picture);
  EXPECT_EQ(Stored(), c.storedAfter);
  EXPECT_EQ(stage.platform.audio().musicState(),
            c.storedAfter ? MusicState::Playing : MusicState::Paused);
  // The flag drops as soon as the tap is handled, while the buttons are still on their way back.
  EXPECT_EQ(stage.area->isMenuOpen, 0);

  stage.platform.frames(kPulseHalfFrames);
  EXPECT_FLOAT_EQ(stage.area->Bt_Music->getScaleX(), 0.92f);
  // Folding takes 1.5 s; a second tap meanwhile is lost.
  stage.Seconds(0.5);
  stage.Tap(stage.area->Bt_Music);
  // Forget ran before the first tap, so the count covers both taps. A single read of the setting
  // shows that the second one, about 0.65 s into the fold, did nothing.
  EXPECT_EQ(stage.Count("store", {{"op", "get-bool"}}), 1u);
  // 0.15 + 0.5 + 1.0 makes 1.65 s since the first tap, past the 1.5 s fold, so the listener is
  // enabled again and the button is back at its folded place.
  stage.Seconds(1.0);
  EXPECT_TRUE(stage.area->touchListener->isEnabled());
  ExpectAt(stage.area->Bt_Music, {58, 545}, 0.01f);
}

// The label becomes the end of the test's name, as in Stored/PlayAreaMusic.<test>/on. GoogleTest
// accepts only letters, digits and underscores there, and each label must be unique within its
// table.
std::string MusicLabel(const ::testing::TestParamInfo<MusicCase>& c) {
  return c.param.label;
}
INSTANTIATE_TEST_SUITE_P(Stored, PlayAreaMusic, ::testing::ValuesIn(kMusicCases), MusicLabel);

TEST_F(PlayAreaControls, MusicTapReadsTheStoreAfreshEveryTime) {
  Build(true);
  OpenFanOut();
  stage.Tap(stage.area->Bt_Music);  // on -> off
  stage.Seconds(1.5);
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), "bt_music_off.png");

  stage.platform.preset("SoundOn", true);  // changed behind the play area's back
  OpenFanOut();
  stage.Forget();
  stage.Tap(stage.area->Bt_Music);
  // The picture still says off while the store says true. A toggle working from the picture would
  // write true here; reading the store gives true and writes false, so the picture stays as it
  // was.
  EXPECT_EQ(stage.Count("store", {{"op", "set-bool"}, {"value", "false"}}), 1u);
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), "bt_music_off.png");

  stage.Seconds(1.5);
  OpenFanOut();
  stage.Forget();
  stage.Tap(stage.area->Bt_Music);  // off -> on
  EXPECT_EQ(stage.Count("store", {{"op", "set-bool"}, {"value", "true"}}), 1u);
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), "bt_music_on.png");
}

// An audio service that never reports music as playing, as one that failed to start a track.
class SilentMusic : public engine::headless::RecordingAudio {
 public:
  using RecordingAudio::RecordingAudio;
  // The base class is called only so that the question still lands in the trace, where the resume
  // test looks for it; its answer is dropped.
  bool isBackgroundMusicPlaying() override {
    RecordingAudio::isBackgroundMusicPlaying();
    return false;
  }
};

// Puts the silent audio in place for one scope. It records into the platform's own trace, so the
// stage's call lists keep working. Declare it after the stage, so that it is destroyed first and
// its reference stays valid.
struct AudioSwap {
  explicit AudioSwap(PlayAreaStage& s) : stage(s), audio(s.platform.trace()) {
    engine::AudioEngine::setInstance(&audio);
  }
  // The destructor body runs before the members are destroyed, so the engine is pointed back at
  // the platform's audio while the silent one still exists.
  ~AudioSwap() { engine::AudioEngine::setInstance(&stage.platform.audio()); }
  PlayAreaStage& stage;
  SilentMusic audio;
};

TEST(PlayAreaResume, MusicThatDoesNotStartIsResumedOnce) {
  for (const bool viaBack : {false, true}) {
    SCOPED_TRACE(viaBack ? "back" : "music");
    PlayAreaStage local;
    // The sound starts off because the music button only starts the track from that state; with it
    // on, the tap would pause instead. Back starts the track either way.
    local.Build(1136, 640, false);
    local.Tap(local.area->Bt_Setting);
    local.Seconds(1.2);
    AudioSwap swap(local);
    local.Forget();
    local.Tap(viaBack ? local.area->Bt_Back : local.area->Bt_Music);
    const auto calls = local.Calls({"audio"});
    const auto playing = std::find(calls.begin(), calls.end(), "audio:is-music-playing");
    ASSERT_NE(playing, calls.end());
    // Checked before the next entry is read: the resume must directly follow the question, and a
    // list ending with the question has no next entry.
    ASSERT_NE(playing + 1, calls.end());
    EXPECT_EQ(*(playing + 1), "audio:resume-music");
    EXPECT_EQ(local.Count("audio", {{"op", "resume-music"}}), 1u);
  }
}

TEST_F(PlayAreaControls, RhymeCardsPlayTheirSongEvenWithTheMusicOff) {
  Build(false);
  const struct {
    const engine::Sprite* card;
    const char* song;
  } cards[] = {{stage.area->Rhymes_1, "13_jingle_bells.mp3"},
               {stage.area->Rhymes_2, "Twinkle Twinkle Full Mix w cheer.mp3"},
               {stage.area->Rhymes_3, "Ring_a_ring_o_roses.mp4"},
               {stage.area->Rhymes_1, "13_jingle_bells.mp3"}};
  for (const auto& c : cards) {
    SCOPED_TRACE(c.song);
    stage.Forget();
    stage.Tap(c.card);
    // Each card stops what plays (the song of the card before) and starts its own, once. It
    // reads whether the child plays along first: off, as it is unless a parent switched it on.
    EXPECT_EQ(stage.Calls({"audio", "store", "touch-listener", "request"}),
              (std::vector<std::string>{"store:get-bool:PlayAlong", "audio:stop-all-effects",
                                        "audio:stop-music",
                                        std::string("audio:play-music:") + c.song + ":false"}));
    EXPECT_EQ(stage.platform.audio().musicState(), MusicState::Playing);
    EXPECT_EQ(stage.platform.audio().musicFile(), c.song);
    stage.platform.frames(kPulseHalfFrames);
    EXPECT_FLOAT_EQ(c.card->getScaleX(), 0.9f);
    stage.platform.frames(kPulseHalfFrames);
    EXPECT_FLOAT_EQ(c.card->getScaleX(), 1.0f);
  }
  // The cards leave the sound setting alone: after four songs the button still shows off.
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), "bt_music_off.png");
}

TEST_F(PlayAreaControls, ControlsAreHitWhetherVisibleOrNot) {
  Build();
  // Hiding a card does not take it out of the hit test, so setVisible(false) alone is no way to
  // disable a control.
  stage.area->Rhymes_3->setVisible(false);
  stage.Tap(stage.area->Rhymes_3);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-music"}, {"file", "Ring_a_ring_o_roses.mp4"}}), 1u);
}

TEST_F(PlayAreaControls, FoldedButtonsUnderTheSettingsButtonLeaveItToTheSettingsButton) {
  Build();
  for (const engine::Sprite* b :
       {stage.area->Bt_Back, stage.area->Bt_Music, stage.area->Bt_Like, stage.area->Bt_Share}) {
    // The test rests on this overlap: only if the boxes are equal does a tap on the settings
    // button also fall on all four folded buttons.
    ASSERT_EQ(b->getBoundingBox(), stage.area->Bt_Setting->getBoundingBox()) << b->getName();
  }
  stage.Tap(stage.area->Bt_Setting);
  EXPECT_EQ(stage.area->isMenuOpen, 1);
  EXPECT_EQ(
      stage.Calls({"audio", "store", "request", "scene"}),
      (std::vector<std::string>{"audio:stop-all-effects", "audio:play-effect:MenuOpen.mp3:false"}));
}

// Which control a tap acted on, from what it asked of the audio, store, host and scenes.
std::string ActedOn(PlayAreaStage& stage) {
  const auto calls = stage.Calls({"audio", "store", "request", "scene"});
  const auto has = [&calls](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  // The checks run from the most telling call to the least. The fan-out buttons play MenuOpen.mp3
  // too, so that sound means the settings button only when nothing above matched. The returned
  // names must equal the sprites' own names, which the caller compares.
  if (has("scene:replace:MainMenu")) return "Bt_Back";
  if (has("request:RateGame")) return "Bt_Like";
  if (has("request:Share")) return "Bt_Share";
  if (has("store:get-bool:SoundOn")) return "Bt_Music";
  if (has("audio:play-music:13_jingle_bells.mp3:false")) return "Rhymes_1";
  if (has("audio:play-music:Twinkle Twinkle Full Mix w cheer.mp3:false")) return "Rhymes_2";
  if (has("audio:play-music:Ring_a_ring_o_roses.mp4:false")) return "Rhymes_3";
  if (has("audio:play-effect:Letsenjoymusicwithxylophone.mp3:false")) return "Xylophone";
  if (has("audio:play-effect:Letsenjoymusicwithpiano.mp3:false")) return "Piano";
  if (has("audio:play-effect:MenuOpen.mp3:false")) return "Bt_Setting";
  return "nothing";
}

// Of two controls on the same spot, the earlier in the hit order acts.
TEST(PlayAreaHitOrder, EarlierControlWinsWhereTwoOverlap) {
  using Field = engine::Sprite* PlayArea::*;
  const Field order[] = {&PlayArea::Piano,    &PlayArea::Xylophone, &PlayArea::Rhymes_1,
                         &PlayArea::Rhymes_2, &PlayArea::Rhymes_3,  &PlayArea::Bt_Setting,
                         &PlayArea::Bt_Like,  &PlayArea::Bt_Share,  &PlayArea::Bt_Back,
                         &PlayArea::Bt_Music};
  // Ten controls give nine neighbouring pairs. Each pair gets a fresh stage, since the taps and
  // moves of one would disturb the next.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    PlayAreaStage stage;
    stage.Build();
    // The fan-out buttons stand in their row, as when it is open.
    const struct {
      engine::Sprite* button;
      float x;
    } row[] = {{stage.area->Bt_Back, 158},
               {stage.area->Bt_Music, 258},
               {stage.area->Bt_Like, 358},
               {stage.area->Bt_Share, 458}};
    // Folded, these buttons lie under the settings button, which would take their taps.
    for (const auto& r : row) r.button->setPosition({r.x, 545});
    engine::Sprite* first = stage.area->*order[i];
    engine::Sprite* second = stage.area->*order[i + 1];
    SCOPED_TRACE(first->getName() + " over " + second->getName());
    second->setPosition(first->getPosition());
    stage.Forget();
    stage.Tap(first);
    EXPECT_EQ(ActedOn(stage), first->getName());
    if (order[i] == &PlayArea::Bt_Back) continue;  // the play area is on its way out
    // And alone, the later one answers for itself.
    first->setPosition({-500, -500});
    // Two seconds outlast the 1.5 s fold, during which a tap would be lost.
    stage.Seconds(2);
    stage.Forget();
    stage.Tap(second);
    EXPECT_EQ(ActedOn(stage), second->getName());
  }
}

// On 1024 x 576 scaleMin is 0.9f, a scale at which scaleMin times the factor in double and in
// float come out one step of a float apart: every pulse must reach the double product narrowed.
TEST(PlayAreaPulse, ShrinksToTheDoubleProductNarrowedToFloat) {
  const struct {
    engine::Sprite* PlayArea::*sprite;
    double factor;
    bool fanOutOpen;  // the fan-out buttons are reached in their row
  } cases[] = {{&PlayArea::Piano, 0.9, false},    {&PlayArea::Xylophone, 0.9, false},
               {&PlayArea::Rhymes_1, 0.9, false}, {&PlayArea::Rhymes_2, 0.9, false},
               {&PlayArea::Rhymes_3, 0.9, false}, {&PlayArea::Bt_Setting, 0.92, false},
               {&PlayArea::Bt_Like, 0.92, true},  {&PlayArea::Bt_Share, 0.92, true},
               {&PlayArea::Bt_Music, 0.92, true}};
  for (const auto& c : cases) {
    PlayAreaStage stage;
    // 576 / 640 is 0.9, the smaller of the two ratios to the 1136 x 640 window used elsewhere;
    // 1024 / 1136 is about 0.901.
    stage.Build(1024, 576);
    engine::Sprite* sprite = stage.area->*c.sprite;
    SCOPED_TRACE(sprite->getName());
    const float scaleMin = stage.area->scaleMin;
    const float narrowed = static_cast<float>(static_cast<double>(scaleMin) * c.factor);
    // Guards the test itself: if both products gave the same float, the checks below would pass
    // for either way of multiplying.
    ASSERT_NE(narrowed, scaleMin * static_cast<float>(c.factor))
        << "the window tells nothing apart";
    if (c.fanOutOpen) {
      stage.Tap(stage.area->Bt_Setting);
      stage.Seconds(1.2);
    }
    stage.Tap(sprite);
    stage.platform.frames(kPulseHalfFrames);
    // EXPECT_EQ is deliberate. EXPECT_FLOAT_EQ accepts values up to four float steps apart and
    // would hide the single step that matters here.
    EXPECT_EQ(sprite->getScaleX(), narrowed);
    EXPECT_EQ(sprite->getScaleY(), narrowed);
    stage.platform.frames(kPulseHalfFrames);
    EXPECT_EQ(sprite->getScaleX(), scaleMin);
  }
}

// The button is a pointer to member because the table exists before any play area does; each test
// applies it to the stage it has just built.
struct ButtonCase {
  const char* label;
  engine::Sprite* PlayArea::*button;
  std::vector<std::string> calls;
};

// The order differs between the two: like switches the touch listener off before it asks the host,
// share afterwards. The lists are compared whole, so swapping these steps fails the test.
const ButtonCase kButtonCases[] = {
    {"like",
     &PlayArea::Bt_Like,
     {"audio:stop-all-effects", "audio:play-effect:MenuOpen.mp3:false", "touch-listener:false",
      "request:RateGame"}},
    {"share",
     &PlayArea::Bt_Share,
     {"audio:stop-all-effects", "audio:play-effect:MenuOpen.mp3:false", "request:Share",
      "touch-listener:false"}},
};

void PrintTo(const ButtonCase& c, std::ostream* out) {
  *out << c.label;
}

class PlayAreaButtons : public PlayAreaControls,
                        public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PlayAreaButtons, AskTheHostAndFoldTheFanOut) {
  const ButtonCase& c = GetParam();
  Build();
  OpenFanOut();
  stage.Forget();
  engine::Sprite* button = stage.area->*c.button;
  stage.Tap(button);
  // Store and scene are in the filter although neither list names them, so a stray write or scene
  // change would fail too.
  EXPECT_EQ(stage.Calls({"audio", "store", "request", "touch-listener", "scene"}), c.calls);
  EXPECT_EQ(stage.area->isMenuOpen, 0);
  stage.platform.frames(kPulseHalfFrames);
  EXPECT_FLOAT_EQ(button->getScaleX(), 0.92f);
  stage.Seconds(1.5);
  ExpectAt(button, {58, 545}, 0.01f);
  EXPECT_TRUE(stage.area->touchListener->isEnabled());
}

std::string ButtonLabel(const ::testing::TestParamInfo<ButtonCase>& c) {
  return c.param.label;
}
INSTANTIATE_TEST_SUITE_P(FanOut, PlayAreaButtons, ::testing::ValuesIn(kButtonCases), ButtonLabel);

// There are no expected values here, because back must end the same way from every start. The
// optional before step taps something first; nullptr skips it.
struct BackCase {
  const char* label;
  std::optional<bool> stored;
  void (*before)(PlayAreaStage&);
};

const BackCase kBackCases[] = {
    {"musicOn", true, nullptr},
    {"musicOff", false, nullptr},
    {"nothingStored", std::nullopt, nullptr},
    {"xylophone", true, [](PlayAreaStage& s) { s.Tap(s.area->Xylophone); }},
    {"rhyme", false, [](PlayAreaStage& s) { s.Tap(s.area->Rhymes_2); }},
};

void PrintTo(const BackCase& c, std::ostream* out) {
  *out << c.label;
}

class PlayAreaBack : public PlayAreaControls, public ::testing::WithParamInterface<BackCase> {};

TEST_P(PlayAreaBack, LeavesWithTheMusicOnAndAnAdvert) {
  const BackCase& c = GetParam();
  Build(c.stored);
  if (c.before != nullptr) {
    c.before(stage);
    stage.Seconds(0.5);
  }
  OpenFanOut();
  stage.Forget();
  stage.Tap(stage.area->Bt_Back);

  const auto calls = stage.Calls({"audio", "store", "request", "scene"});
  // Only the first eight calls are fixed in order, and they hold no read of SoundOn: back writes
  // true whatever was stored. The advert is requested before the scene is replaced.
  EXPECT_EQ(
      Prefix(calls, 8),
      (std::vector<std::string>{
          "audio:stop-all-effects", "audio:stop-music", "audio:play-effect:MenuOpen.mp3:false",
          "store:set-bool:SoundOn:true", "store:flush", "audio:play-music:MainSound.mp3:true",
          "audio:is-music-playing", "request:IntertialCall"}));
  EXPECT_NE(std::find(calls.begin() + 8, calls.end(), "scene:replace:MainMenu"), calls.end());
  EXPECT_EQ(stage.Count("scene", {{"op", "replace"}}), 1u);
  EXPECT_EQ(PictureOf(stage.area->Bt_Music), "bt_music_on.png");
  EXPECT_EQ(Stored(), true);
  EXPECT_EQ(stage.area->isMenuOpen, 1) << "back leaves without folding the fan-out";
  EXPECT_EQ(stage.area->Bt_Back->getNumberOfRunningActions(), 1u) << "its pulse";

  stage.platform.frames(1);  // the play area is gone from here on
  // Cleared because the layer is destroyed with its scene; the checks on its sprites had to come
  // before that frame.
  stage.area = nullptr;
  EXPECT_EQ(stage.Count("scene-shown", {{"layer", "MainMenu"}}), 1u);
  const engine::Scene* running = engine::Director::getInstance()->getRunningScene();
  ASSERT_NE(running, nullptr);
  ASSERT_NE(running->getLayer(), nullptr);
  EXPECT_EQ(running->getLayer()->getName(), "MainMenu");
}

std::string BackLabel(const ::testing::TestParamInfo<BackCase>& c) {
  return c.param.label;
}
INSTANTIATE_TEST_SUITE_P(From, PlayAreaBack, ::testing::ValuesIn(kBackCases), BackLabel);

// Nothing of a visit survives it: the next one starts with the piano, speaks and asks again.
TEST_F(PlayAreaControls, EveryVisitStartsAfreshWithThePiano) {
  Build();
  stage.Tap(stage.area->Xylophone);
  stage.Seconds(0.5);
  OpenFanOut();
  stage.Tap(stage.area->Bt_Back);
  // Taken before the frame that destroys the play area; the shared pointer keeps the game state
  // for the next visit.
  const std::shared_ptr<GameState> game = stage.area->gameHandle();
  stage.platform.frames(1);
  stage.area = nullptr;
  stage.Forget();

  SceneManager::OnPlayArea(game);
  stage.platform.frames(1);
  const engine::Scene* running = engine::Director::getInstance()->getRunningScene();
  ASSERT_NE(running, nullptr);
  // The cast gives null for any other layer, so the assertion below also proves that the play area
  // is what runs.
  const auto* again = dynamic_cast<const PlayArea*>(running->getLayer());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->instrumentMode, PlayArea::InstrumentMode::Piano);
  EXPECT_EQ(again->isMenuOpen, 0);
  EXPECT_EQ(PictureOf(again->Key_1), "Key_1.png");
  // Forget ran after the first visit ended, so this one request belongs to the second visit.
  EXPECT_EQ(stage.Requests("IntertialCall"), 1u);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "Letsenjoymusicwithpiano.mp3"}}),
            1u);
}

}  // namespace
