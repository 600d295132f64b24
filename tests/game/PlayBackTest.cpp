// Play back: with the parents' option on, the play area keeps the child's last tune and its card
// plays it back on the keys, each strike at its time (a pause over 1 s as 1 s); the child's
// strike, a control or leaving stops it; off, there is no card and nothing is kept.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PlayAreaStage.h"

namespace {

using playarea_test::PlayAreaStage;

constexpr double kFrame = 1.0 / 60;

struct Played {
  int key;
  std::string file;
  double at;  // seconds after play back's first note
};

class PlayBackTest : public ::testing::Test {
 protected:
  void Build(bool on) {
    auto game = std::make_shared<GameState>(*engine::KeyValueStore::getInstance(), std::mt19937(1));
    game->settings.SetPlayBack(on);
    stage.Build(1136, 640, true, playarea_test::FixtureContentRoot(), game);
    stage.Forget();
  }
  void Strike(int key) { stage.Tap(stage.area->KeyAt(key)); }
  engine::Sprite* Card() { return stage.area->playBack.Card(); }
  bool CardShows() { return Card() != nullptr && Card()->isVisible(); }
  // Taps the card, lets the tune play, and reads what was played back.
  std::vector<Played> PlayBack(double seconds = 40.0) {
    stage.Forget();
    stage.Tap(Card());
    std::vector<Played> played;
    double first = -1.0;
    for (double waited = 0; waited < seconds; waited += 0.5) {
      if (stage.Count("play-back", {{"op", "end"}}) != 0) break;
      stage.Seconds(0.5);
    }
    for (const auto* e : stage.platform.trace().find("play-back", {{"op", "note"}})) {
      if (first < 0) first = e->t;
      played.push_back({static_cast<int>(e->num("key")), e->str("file"), e->t - first});
    }
    return played;
  }
  static std::string Piano(int key) { return "piano_white_key" + std::to_string(key) + ".mp3"; }
  PlayAreaStage stage;
};

struct TuneCase {
  const char* name;
  std::vector<std::pair<int, double>> strikes;  // key, then seconds before the next strike
  std::vector<Played> expected;                 // played back (empty: no card)
  bool switchAfterThird = false;                // to the xylophone after the third strike
};

std::vector<std::pair<int, double>> Run(int count, double apart) {
  std::vector<std::pair<int, double>> strikes;
  for (int i = 0; i < count; ++i) strikes.push_back({i % 8 + 1, apart});
  return strikes;
}
std::vector<Played> RunPlayed(int first, int count, double apart) {
  std::vector<Played> played;
  for (int i = first; i < first + count; ++i) {
    played.push_back(
        {i % 8 + 1, "piano_white_key" + std::to_string(i % 8 + 1) + ".mp3", (i - first) * apart});
  }
  return played;
}

const TuneCase kTunes[] = {
    {"four strikes", {{1, 0.3}, {2, 0.3}, {3, 0.3}, {4, 0.3}}, RunPlayed(0, 4, 0.3)},
    {"a pause under 1 s and one over",
     {{5, 0.8}, {3, 2.5}, {1, 0.2}, {8, 0.2}},
     {{5, "piano_white_key5.mp3", 0},
      {3, "piano_white_key3.mp3", 0.8},
      {1, "piano_white_key1.mp3", 1.8},
      {8, "piano_white_key8.mp3", 2.0}}},
    {"three strikes: no card", {{1, 0.3}, {2, 0.3}, {3, 0.3}}, {}},
    {"a pause over 3 s begins a new tune",
     {{1, 0.3}, {2, 0.3}, {3, 0.3}, {4, 3.5}, {6, 0.4}, {7, 0.4}, {8, 0.4}, {6, 0.4}},
     {{6, "piano_white_key6.mp3", 0},
      {7, "piano_white_key7.mp3", 0.4},
      {8, "piano_white_key8.mp3", 0.8},
      {6, "piano_white_key6.mp3", 1.2}}},
    {"at most 64 strikes: the oldest go", Run(70, 0.25), RunPlayed(6, 64, 0.25)},
    {"at most 30 s: the oldest go", Run(40, 0.9), RunPlayed(6, 34, 0.9)},
    {"an instrument switch begins a new tune",
     {{1, 0.3}, {2, 0.3}, {3, 0.5}, {1, 0.3}, {2, 0.3}, {3, 0.3}, {5, 0.3}},
     {{1, "xylophone_sound1.mp3", 0},
      {2, "xylophone_sound2.mp3", 0.3},
      {3, "xylophone_sound3.mp3", 0.6},
      {5, "xylophone_sound5.mp3", 0.9}},
     true},
};

class PlayBackTunes : public PlayBackTest, public ::testing::WithParamInterface<TuneCase> {};

TEST_P(PlayBackTunes, TheKeptTuneIsPlayedBackAsItWasPlayed) {
  const TuneCase& c = GetParam();
  Build(true);
  for (std::size_t i = 0; i < c.strikes.size(); ++i) {
    Strike(c.strikes[i].first);
    EXPECT_FALSE(CardShows()) << "no card while the child plays (strike " << i << ")";
    stage.Seconds(c.strikes[i].second);
    if (c.switchAfterThird && i == 2) {
      stage.Tap(stage.area->Xylophone);
      stage.Seconds(0.5);
    }
  }
  stage.Seconds(3.0);
  if (c.expected.empty()) {
    EXPECT_FALSE(CardShows());
    return;
  }
  ASSERT_TRUE(CardShows());
  const std::vector<Played> played = PlayBack();
  ASSERT_EQ(played.size(), c.expected.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i].key, c.expected[i].key) << i;
    EXPECT_EQ(played[i].file, c.expected[i].file) << i;
    EXPECT_NEAR(played[i].at, c.expected[i].at, kFrame + 1e-6) << i;
    // Each one with its key's light, its Santa's hop and its note.
    EXPECT_GT(stage.Count("audio", {{"op", "play-effect"}, {"file", c.expected[i].file}}), 0u);
  }
  EXPECT_EQ(stage.Count("play-back", {{"op", "start"}, {"notes", std::to_string(played.size())}}),
            1u);
  EXPECT_EQ(stage.Count("play-back", {{"op", "end"}, {"reason", "played"}}), 1u);
  EXPECT_TRUE(CardShows()) << "the card stays while its tune is kept";
}

INSTANTIATE_TEST_SUITE_P(Tunes, PlayBackTunes, ::testing::ValuesIn(kTunes),
                         [](const ::testing::TestParamInfo<TuneCase>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(PlayBackTest, PlayingBackLightsAndHopsAndEndsWithTheSantasTogether) {
  Build(true);
  for (int key : {1, 2, 3, 4}) {
    Strike(key);
    stage.Seconds(0.3);
  }
  stage.Seconds(3.0);
  stage.Forget();
  stage.Tap(Card());
  stage.platform.frames(1);
  EXPECT_TRUE(stage.area->LightAt(1)->isVisible()) << "the first note's light";
  EXPECT_GE(stage.area->SantaAt(1)->getNumberOfRunningActions(), 1u) << "and its Santa's hop";
  EXPECT_GE(Card()->getNumberOfRunningActions(), 1u) << "the card pulses";
  stage.Seconds(1.4);  // the last note at 0.9 s, then the Santas together
  for (int n = 1; n <= 10; ++n) {
    EXPECT_GE(stage.area->SantaAt(n)->getNumberOfRunningActions(), 1u) << n;
  }
  EXPECT_EQ(stage.Count("play-back", {{"op", "end"}, {"reason", "played"}}), 1u);
  EXPECT_EQ(Card()->getNumberOfRunningActions(), 0u);
  EXPECT_FLOAT_EQ(Card()->getScaleX(), stage.area->scaleMin);
}

// The child's strike stops play back at once and sounds; a control or leaving stops it too.
TEST_F(PlayBackTest, AStrikeAControlOrLeavingStopsIt) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"strike", "touched"}, {"card", "left"}, {"xylophone", "left"}, {"leave", "left"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(true);
    for (int key : {1, 2, 3, 4, 5, 6}) {
      Strike(key);
      stage.Seconds(0.5);
    }
    stage.Seconds(3.0);
    stage.Forget();
    stage.Tap(Card());
    stage.Seconds(0.6);
    const std::string name = c.name;
    if (name == "strike") {
      Strike(8);
      EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", Piano(8)}}), 1u);
    } else if (name == "card") {
      stage.Tap(stage.area->Rhymes_1);
    } else if (name == "xylophone") {
      stage.Tap(stage.area->Xylophone);
    } else {
      SceneManager::go(PlayArea::create());
      stage.platform.frames(1);
    }
    EXPECT_EQ(stage.Count("play-back", {{"op", "end"}, {"reason", c.reason}}), 1u);
    const std::size_t notes = stage.Count("play-back", {{"op", "note"}});
    EXPECT_EQ(notes, 2u) << "two notes in 0.6 s";
    stage.Seconds(3.0);
    EXPECT_EQ(stage.Count("play-back", {{"op", "note"}}), notes) << "nothing after it stopped";
    EXPECT_EQ(stage.Count("play-back", {{"op", "end"}}), 1u);
  }
}

// A strike between the last note and the Santas' hop together stops play back there: the
// ending it was waiting for does not come after all (no Santa but the struck key's hops).
TEST_F(PlayBackTest, AStrikeAfterTheLastNoteCallsOffTheEnding) {
  Build(true);
  for (int key : {1, 2, 3, 4}) {
    Strike(key);
    stage.Seconds(0.5);
  }
  stage.Seconds(3.0);
  ASSERT_TRUE(CardShows());
  stage.Forget();
  stage.Tap(Card());
  for (int wait = 0; wait < 100 && stage.Count("play-back", {{"op", "note"}}) < 4; ++wait) {
    stage.Seconds(0.05);
  }
  ASSERT_EQ(stage.Count("play-back", {{"op", "note"}}), 4u);
  stage.Seconds(0.1);  // the ending comes 0.4 s after the last note
  Strike(8);
  EXPECT_EQ(stage.Count("play-back", {{"op", "end"}, {"reason", "touched"}}), 1u);
  stage.Seconds(0.4);
  for (int n = 1; n <= 7; ++n) {
    EXPECT_EQ(stage.area->SantaAt(n)->getNumberOfRunningActions(), 0) << "Santa " << n;
  }
  EXPECT_EQ(stage.Count("play-back", {{"op", "end"}}), 1u);
}

TEST_F(PlayBackTest, OffThereIsNoCardAndNoEvent) {
  Build(false);
  for (int key : {1, 2, 3, 4, 5}) {
    Strike(key);
    stage.Seconds(0.3);
  }
  stage.Seconds(4.0);
  EXPECT_EQ(Card(), nullptr);
  EXPECT_EQ(stage.area->findNamed("Bt_PlayBack"), nullptr);
  EXPECT_EQ(stage.Count("play-back"), 0u);
}

}  // namespace
