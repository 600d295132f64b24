// Playing along: with the store's "PlayAlong" on, a rhyme card starts its tune on the keys;
// whatever key is struck, the tune's next note sounds on the active instrument, a glow shows
// the key of the note after, and the ending follows the last note. With it off, a card plays
// its recording as before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "Melodies.h"
#include "PlayAreaStage.h"

namespace playarea_test {
namespace {

namespace fs = std::filesystem;

// The fixture pictures, with a melodies file of the given text (none for "-").
std::string ContentWithMelodies(const std::string& name, const std::string& text) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("playalong-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(FixtureContentRoot())) {
    const fs::path link = dir / entry.path().filename();
    if (!fs::exists(link)) fs::create_symlink(entry.path(), link);
  }
  if (text != "-") std::ofstream(dir / kMelodiesFile, std::ios::binary) << text;
  return dir.string();
}

std::string ProjectMelodies() {
  std::ifstream in(std::string(PMP_CONTENT_DIR) + "/" + kMelodiesFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const Melodies& Tunes() {
  static const Melodies tunes = [] {
    Melodies parsed;
    std::string error;
    EXPECT_TRUE(ParseMelodies(ProjectMelodies(), parsed, error)) << error;
    return parsed;
  }();
  return tunes;
}

// The melodies file reads the same whatever locale the host set: its beats ("0.5") are not
// read as 0 where a half is written "0,5".
TEST(Melodies, ReadTheSameInACommaDecimalLocale) {
  const pmp::test::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no comma-decimal locale could be had";
  Melodies parsed;
  std::string error;
  ASSERT_TRUE(ParseMelodies(ProjectMelodies(), parsed, error)) << error;
  ASSERT_EQ(parsed.size(), Tunes().size());
  for (const auto& [song, tune] : Tunes()) {
    ASSERT_EQ(parsed.at(song).size(), tune.size()) << song;
    for (std::size_t i = 0; i < tune.size(); ++i) {
      EXPECT_EQ(parsed.at(song)[i].beats, tune[i].beats) << song << " note " << i;
    }
  }
}

class PlayAlong : public ::testing::Test {
 protected:
  void Build(bool on, const std::string& root = ContentWithMelodies("real", ProjectMelodies())) {
    if (on) stage.platform.preset("PlayAlong", true);
    stage.Build(1136, 640, true, root);
  }
  // The notes the tune played, in order, from the trace.
  std::vector<std::string> PlayedNotes() {
    std::vector<std::string> files;
    for (const auto* e : stage.platform.trace().find("play-along", {{"op", "note"}})) {
      files.push_back(e->str("file"));
    }
    return files;
  }
  // Strikes the key and lets the hop finish, so the next strike is heard.
  void Strike(int key) {
    stage.Tap(stage.area->KeyAt(key));
    stage.Seconds(0.25);
  }
  PlayAreaStage stage;
};

struct TuneCase {
  const char* card;
  const char* song;
  bool xylophone;
};

class WholeTune : public PlayAlong, public ::testing::WithParamInterface<TuneCase> {};

// Whatever keys the child strikes, the tune comes out note by note, then the ending.
TEST_P(WholeTune, AnyKeysPlayTheTunesNotesInOrderThenTheEnding) {
  const TuneCase c = GetParam();
  Build(true);
  if (c.xylophone) {
    stage.Tap(stage.area->Xylophone);
    stage.Seconds(0.5);
  }
  stage.Forget();
  engine::Sprite* card = c.card == std::string("Rhymes_1")   ? stage.area->Rhymes_1
                         : c.card == std::string("Rhymes_2") ? stage.area->Rhymes_2
                                                             : stage.area->Rhymes_3;
  stage.Tap(card);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-music"}}), 0u) << "no recording plays";
  EXPECT_EQ(stage.Count("audio", {{"op", "stop-music"}}), 1u);
  const Melody& tune = Tunes().at(c.song);
  ASSERT_EQ(stage.Count("play-along", {{"op", "start"}, {"rhyme", c.song}}), 1u);
  ASSERT_NE(stage.area->playAlong.Glow(), nullptr);
  EXPECT_TRUE(stage.area->playAlong.Glow()->isVisible());
  EXPECT_EQ(stage.area->playAlong.Glow()->getPosition(),
            stage.area->LightAt(tune.front().degree)->getPosition());

  const int keys = c.xylophone ? 11 : 10;
  for (std::size_t i = 0; i < tune.size(); ++i) {
    Strike(static_cast<int>((i * 7) % static_cast<std::size_t>(keys)) + 1);
    // The glow leads to the next note's key, and is out once the tune is over.
    if (i + 1 < tune.size()) {
      EXPECT_EQ(stage.area->playAlong.Glow()->getPosition(),
                stage.area->LightAt(tune[i + 1].degree)->getPosition())
          << "after note " << i;
      // It breathes: between its dim and its bright light, never still.
      EXPECT_GE(stage.area->playAlong.Glow()->getOpacity(), 150);
      EXPECT_EQ(stage.area->playAlong.Glow()->getNumberOfRunningActions(), 1u);
    }
  }
  std::vector<std::string> expected;
  for (const MelodyNote& note : tune) {
    expected.push_back((c.xylophone ? "xylophone_sound" : "piano_white_key") +
                       std::to_string(note.degree) + ".mp3");
  }
  EXPECT_EQ(PlayedNotes(), expected);
  // Each note is played as every effect is.
  for (const std::string& file : expected) {
    EXPECT_GE(stage.Count("audio", {{"op", "play-effect"}, {"file", file}}), 1u) << file;
  }
  EXPECT_EQ(stage.Count("play-along", {{"op", "end"}, {"reason", "played"}}), 1u);
  EXPECT_FALSE(stage.area->playAlong.Glow()->isVisible());
  stage.Seconds(1.0);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "Cheer.mp3"}}), 1u);
  std::size_t stars = 0;
  for (engine::Node* child : stage.area->Penal_2->getChildren()) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(child)) {
      stars += sprite->getPictureFile() == "Star_2.png";
    }
  }
  EXPECT_GE(stars, 12u) << "a burst of stars over the whole keyboard";
  stage.Seconds(2.0);
  for (engine::Node* child : stage.area->Penal_2->getChildren()) {
    EXPECT_NE(child->getName(), "") << "the stars are gone once they have faded";
  }
  // The mode waits for the next card: a key strike plays the key's own note again.
  stage.Forget();
  Strike(3);
  EXPECT_EQ(stage.Count("play-along"), 0u);
  EXPECT_EQ(stage.Count("audio",
                        {{"op", "play-effect"},
                         {"file", c.xylophone ? "xylophone_sound3.mp3" : "piano_white_key3.mp3"}}),
            1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rhymes, WholeTune,
    ::testing::Values(TuneCase{"Rhymes_1", "13_jingle_bells.mp3", false},
                      TuneCase{"Rhymes_2", "Twinkle Twinkle Full Mix w cheer.mp3", false},
                      TuneCase{"Rhymes_3", "Ring_a_ring_o_roses.mp4", false},
                      TuneCase{"Rhymes_1", "13_jingle_bells.mp3", true},
                      TuneCase{"Rhymes_2", "Twinkle Twinkle Full Mix w cheer.mp3", true},
                      TuneCase{"Rhymes_3", "Ring_a_ring_o_roses.mp4", true}),
    [](const ::testing::TestParamInfo<TuneCase>& param) {
      return std::string(param.param.card) + (param.param.xylophone ? "Xylophone" : "Piano");
    });

// A slide across the keys strikes as before; each strike takes the next note.
TEST_F(PlayAlong, ASlideAdvancesOneNotePerStrike) {
  Build(true);
  stage.Tap(stage.area->Rhymes_2);
  stage.Forget();
  for (int key = 1; key <= 6; ++key) {
    stage.Move(stage.area->KeyAt(key));
    stage.Seconds(0.25);
  }
  const auto notes = stage.platform.trace().find("play-along", {{"op", "note"}});
  ASSERT_EQ(notes.size(), 6u);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i]->num("index"), static_cast<double>(i));
    EXPECT_EQ(notes[i]->num("struck"), static_cast<double>(i + 1));
  }
}

// Switching the instrument keeps the place in the tune; the glow moves to the new
// instrument's key and the next note sounds on it.
TEST_F(PlayAlong, AnInstrumentSwitchKeepsThePlace) {
  Build(true);
  stage.Tap(stage.area->Rhymes_2);
  for (int i = 0; i < 3; ++i) Strike(1);
  const Melody& tune = Tunes().at("Twinkle Twinkle Full Mix w cheer.mp3");
  stage.Tap(stage.area->Xylophone);
  stage.Seconds(0.5);
  EXPECT_EQ(stage.area->playAlong.Glow()->getPosition(),
            stage.area->LightAt(tune[3].degree)->getPosition());
  // The glow is stretched over the xylophone's bar, with some to spare all round.
  EXPECT_EQ(PictureOf(stage.area->playAlong.Glow()), "PlayAlong_Glow.png");
  const engine::Rect glow = stage.area->playAlong.Glow()->getBoundingBox();
  const engine::Rect bar = stage.area->LightAt(tune[3].degree)->getBoundingBox();
  EXPECT_TRUE(glow.minX < bar.minX && glow.maxX > bar.maxX && glow.minY < bar.minY &&
              glow.maxY > bar.maxY);
  stage.Forget();
  Strike(1);
  const auto notes = stage.platform.trace().find("play-along", {{"op", "note"}});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->num("index"), 3.0);
  EXPECT_EQ(notes[0]->str("file"), "xylophone_sound" + std::to_string(tune[3].degree) + ".mp3");
}

// The back button, a new card and leaving the scene each end the tune.
TEST_F(PlayAlong, BackANewCardOrLeavingEndsTheTune) {
  Build(true);
  stage.Tap(stage.area->Rhymes_1);
  Strike(2);
  stage.Tap(stage.area->Rhymes_3);
  EXPECT_EQ(stage.Count("play-along",
                        {{"op", "end"}, {"reason", "new-card"}, {"rhyme", "13_jingle_bells.mp3"}}),
            1u);
  EXPECT_EQ(stage.Count("play-along", {{"op", "start"}, {"rhyme", "Ring_a_ring_o_roses.mp4"}}), 1u);
  Strike(2);
  const auto notes = stage.platform.trace().find("play-along", {{"op", "note"}});
  EXPECT_EQ(notes.back()->num("index"), 0.0) << "the new tune starts from its first note";

  // Back: open the fan-out, then tap the back button where it stands.
  stage.Tap(stage.area->Bt_Setting);
  stage.Seconds(1.5);
  stage.Tap(stage.area->Bt_Back);
  EXPECT_EQ(stage.Count("play-along", {{"op", "end"}, {"reason", "back"}}), 1u);
  stage.Seconds(0.1);
  EXPECT_EQ(stage.Count("play-along", {{"op", "end"}}), 2u) << "nothing more when it leaves";
}

// With the option off (the default), a card plays its recording and nothing plays along.
TEST_F(PlayAlong, OffACardPlaysItsRecordingAsBefore) {
  Build(false);
  stage.Tap(stage.area->Rhymes_2);
  Strike(4);
  EXPECT_EQ(stage.Count("audio",
                        {{"op", "play-music"}, {"file", "Twinkle Twinkle Full Mix w cheer.mp3"}}),
            1u);
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "piano_white_key4.mp3"}}), 1u);
  EXPECT_EQ(stage.Count("play-along"), 0u);
  EXPECT_EQ(stage.area->playAlong.Glow(), nullptr);
  // The melodies are not even read (the fixture content has no sounds: those warnings aside).
  for (const auto* warning : stage.platform.trace().find("warning")) {
    EXPECT_EQ(warning->str("text").find("melodies"), std::string::npos) << warning->str("text");
  }
}

// A missing or damaged melodies file: one warning, and the cards play their recordings.
TEST_F(PlayAlong, AMissingOrDamagedMelodiesFileFallsBackToTheRecordings) {
  const std::string head = "# pocket-melody-parade melodies 1\n";
  static constexpr char kWithNul[] = "13_jingle_bells.mp3\t3/1\0 3/1\n# end\n";
  struct Bad {
    std::string name;
    std::string text;
    std::string says;  // what the warning says is wrong
  };
  for (const auto& [name, text, says] : std::vector<Bad>{
           {"missing", "-", "not found"},
           {"damaged", head + "13_jingle_bells.mp3\t3/1 9/1\n# end\n", "the degree is not 1 to 8"},
           {"bad beats", head + "13_jingle_bells.mp3\t3/1 3/1.5x\n# end\n",
            "the beats are not a number"},
           {"too many beats", head + "13_jingle_bells.mp3\t3/1 3/65\n# end\n",
            "the beats are not more than 0 and at most 64"},
           {"foreign", "[melodies]\njingle=3 3 3\n", "not a melodies file"},
           {"cut", head + "13_jingle_bells.mp3\t3/1 3/1\n", "truncated"},
           {"a NUL", head + std::string(kWithNul, sizeof kWithNul - 1), "NUL"},
           {"no card's songs", head + "Baa Baa Black Sheep.mp3\t1/1 1/1 5/1 5/1\n# end\n",
            "none of its songs is a rhyme card's"},
           {"1 MB", head + std::string(1u << 20, '#') + "\n# end\n", "more than 64 KiB"}}) {
    PlayAreaStage fresh;
    fresh.platform.preset("PlayAlong", true);
    fresh.Build(1136, 640, true, ContentWithMelodies(name, text));
    fresh.Tap(fresh.area->Rhymes_1);
    fresh.Seconds(0.5);
    fresh.Tap(fresh.area->Rhymes_2);
    EXPECT_EQ(fresh.Count("audio", {{"op", "play-music"}}), 2u) << name;
    EXPECT_EQ(fresh.Count("play-along"), 0u) << name;
    // The fixture content has no sounds: only the melodies' warning counts here.
    std::vector<const engine::trace::TraceEvent*> warnings;
    for (const auto* warning : fresh.platform.trace().find("warning")) {
      if (warning->str("text").find("melodies") != std::string::npos) warnings.push_back(warning);
    }
    ASSERT_EQ(warnings.size(), 1u) << name;
    EXPECT_NE(warnings[0]->str("text").find("melodies.txt"), std::string::npos) << name;
    EXPECT_NE(warnings[0]->str("text").find("play their recordings"), std::string::npos) << name;
    EXPECT_NE(warnings[0]->str("text").find(says), std::string::npos)
        << name << ": " << warnings[0]->str("text");
  }
}

}  // namespace
}  // namespace playarea_test

namespace playarea_test {
namespace {

// Waiting gets help: after 4 s without a strike, and every 4 s after, the Santa over the key
// that glows beckons (a small hop, a soft call, a "hint" event); a strike starts the 4 s again, and
// the end of the tune or leaving stops it.
TEST_F(PlayAlong, TheSantaOverTheNextKeyBeckonsAfterFourSecondsWithoutAStrike) {
  Build(true);
  stage.Tap(stage.area->Rhymes_2);
  const Melody& tune = Tunes().at("Twinkle Twinkle Full Mix w cheer.mp3");
  engine::Sprite* santa = stage.area->SantaAt(tune[0].degree);
  const engine::Vec2 rest = santa->getPosition();
  stage.Seconds(3.9);
  EXPECT_EQ(stage.Count("play-along", {{"op", "hint"}}), 0u);
  stage.Seconds(0.2);
  ASSERT_EQ(stage.Count("play-along", {{"op", "hint"}}), 1u);
  EXPECT_EQ(stage.platform.trace().find("play-along", {{"op", "hint"}}).back()->num("key"),
            static_cast<double>(tune[0].degree));
  EXPECT_GT(santa->getPositionY(), rest.y) << "he hops";
  EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "Beckon.mp3"}}), 1u)
      << "and calls, for a child who looked away";
  stage.Seconds(0.5);
  EXPECT_EQ(santa->getPosition(), rest) << "and is back where he stands";
  stage.Seconds(4.0);
  EXPECT_EQ(stage.Count("play-along", {{"op", "hint"}}), 2u) << "every 4 s";
  // A strike: the next key's Santa is the one who beckons, 4 s after it.
  Strike(5);
  stage.Forget();
  stage.Seconds(3.5);
  EXPECT_EQ(stage.Count("play-along", {{"op", "hint"}}), 0u);
  stage.Seconds(0.6);
  ASSERT_EQ(stage.Count("play-along", {{"op", "hint"}}), 1u);
  EXPECT_EQ(stage.platform.trace().find("play-along", {{"op", "hint"}}).back()->num("key"),
            static_cast<double>(tune[1].degree));
  // The back button ends the tune: no more beckoning.
  stage.Forget();
  stage.Tap(stage.area->Bt_Setting);
  stage.Seconds(1.5);
  stage.Tap(stage.area->Bt_Back);
  stage.Seconds(9.0);
  EXPECT_EQ(stage.Count("play-along", {{"op", "hint"}}), 0u);
}

// The ending is worth waiting for: every Santa hops once while the stars burst.
TEST_F(PlayAlong, AtTheEndEverySantaHopsOnce) {
  Build(true);
  stage.Tap(stage.area->Rhymes_2);
  const Melody& tune = Tunes().at("Twinkle Twinkle Full Mix w cheer.mp3");
  for (std::size_t i = 0; i < tune.size(); ++i) Strike(1);
  std::vector<float> rests;
  for (int n = 1; n <= 10; ++n) rests.push_back(stage.area->SantaAt(n)->getPositionY());
  stage.Seconds(0.6);  // the cheer
  std::vector<float> highest = rests;
  for (int step = 0; step < 90; ++step) {
    stage.platform.frames(1);
    for (int n = 1; n <= 10; ++n) {
      highest[n - 1] = std::max(highest[n - 1], stage.area->SantaAt(n)->getPositionY());
    }
  }
  for (int n = 1; n <= 10; ++n) {
    EXPECT_GT(highest[n - 1], rests[n - 1] + 20) << "Santa " << n << " hops";
    EXPECT_EQ(stage.area->SantaAt(n)->getPositionY(), rests[n - 1]) << "and lands";
  }
  EXPECT_EQ(stage.Count("play-along", {{"op", "hint"}}), 0u) << "no beckoning once it is over";
}

// Any key plays the tune (the youngest's way): one key, struck again and again, plays each
// card's tune to its end in order, lighting and hopping the struck key; no glow, no beckoning,
// no recording; then the cheer.
TEST_F(PlayAlong, AnyKeyPlaysEachCardsTuneToItsCheerByOneKey) {
  Build(false);
  stage.area->settings().SetAnyKeyTune(true);
  const struct {
    engine::Sprite* PlayArea::*card;
    const char* song;
  } cards[] = {{&PlayArea::Rhymes_1, "13_jingle_bells.mp3"},
               {&PlayArea::Rhymes_2, "Twinkle Twinkle Full Mix w cheer.mp3"},
               {&PlayArea::Rhymes_3, "Ring_a_ring_o_roses.mp4"}};
  for (const auto& card : cards) {
    SCOPED_TRACE(card.song);
    stage.Forget();
    stage.Tap(stage.area->*card.card);
    EXPECT_EQ(stage.Count("audio", {{"op", "play-music"}}), 0u) << "no recording plays";
    ASSERT_EQ(
        stage.Count("play-along", {{"op", "start"}, {"mode", "any-key"}, {"rhyme", card.song}}),
        1u);
    const Melody& tune = Tunes().at(card.song);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < tune.size(); ++i) {
      Strike(4);
      expected.push_back("piano_white_key" + std::to_string(tune[i].degree) + ".mp3");
      if (i == 0) {
        EXPECT_TRUE(stage.area->playAlong.Glow() == nullptr ||
                    !stage.area->playAlong.Glow()->isVisible())
            << "no glow shows a key";
      }
    }
    EXPECT_EQ(PlayedNotes(), expected);
    for (const auto* e : stage.platform.trace().find("play-along", {{"op", "note"}})) {
      EXPECT_EQ(e->str("mode"), "any-key");
      EXPECT_EQ(e->num("struck"), 4);
      EXPECT_EQ(e->get("key"), nullptr) << "no key to follow";
    }
    std::size_t lit = 0;
    for (const auto* e : stage.platform.trace().find("log")) {
      lit += e->str("text").rfind("Light_Key_4->", 0) == 0;
    }
    EXPECT_EQ(lit, tune.size()) << "the struck key lights each time";
    stage.Seconds(5.0);
    EXPECT_EQ(stage.Count("play-along", {{"op", "hint"}}), 0u);
    EXPECT_EQ(stage.Count("play-along", {{"op", "end"}, {"reason", "played"}}), 1u);
    EXPECT_EQ(stage.Count("audio", {{"op", "play-effect"}, {"file", "Cheer.mp3"}}), 1u);
  }
}

// A toddler's quick slaps on an any-key tune, one finger or every finger: ten slaps 0.15 s
// apart on different keys bring ten notes; no two notes come closer than 0.1 s (slaps 0.05 s
// apart bring every other one); with play back on, the card then plays back what the child
// heard, the tune's notes, not the keys' own.
TEST(PlayAlongAnyKey, EveryQuickSlapBringsANoteAndPlayBackPlaysTheTuneAsHeard) {
  for (const bool everyFinger : {false, true}) {
    SCOPED_TRACE(everyFinger ? "every finger" : "one finger");
    PlayAreaStage stage;
    auto game = std::make_shared<GameState>(*engine::KeyValueStore::getInstance(), std::mt19937(1));
    game->settings.SetAnyKeyTune(true);
    game->settings.SetPlayBack(true);
    game->settings.SetEveryFinger(everyFinger);
    stage.Build(1136, 640, true, ContentWithMelodies("real", ProjectMelodies()), game);
    const auto heard = [&stage] {
      std::vector<std::string> files;
      for (const auto* e : stage.platform.trace().find("play-along", {{"op", "note"}})) {
        files.push_back(e->str("file"));
      }
      return files;
    };
    stage.Tap(stage.area->Rhymes_2);
    stage.Forget();
    for (int slap = 0; slap < 10; ++slap) {
      stage.Tap(stage.area->KeyAt(1 + slap % 8));
      stage.Seconds(0.15);
    }
    ASSERT_EQ(heard().size(), 10u) << "every slap a note";
    for (int slap = 0; slap < 6; ++slap) {
      stage.Tap(stage.area->KeyAt(1 + slap % 8));
      stage.Seconds(0.05);
    }
    EXPECT_EQ(heard().size(), 13u) << "at most a note every 0.1 s";
    // Play back: the tune's notes as the child played them.
    stage.Seconds(PlayBack::kNewTuneAfter + 0.5);
    ASSERT_NE(stage.area->playBack.Card(), nullptr);
    EXPECT_TRUE(stage.area->playBack.Card()->isVisible());
    std::vector<std::string> kept;
    for (const PlayBack::Note& note : stage.area->playBack.Tune()) kept.push_back(note.file);
    EXPECT_EQ(kept, heard());
    engine::Director::getInstance()->reset();
  }
}

// Any key shows no key to follow, also after the child switches the instrument mid-tune.
TEST_F(PlayAlong, AnyKeyShowsNoGlowAfterAnInstrumentSwitch) {
  Build(false);
  stage.area->settings().SetAnyKeyTune(true);
  stage.Tap(stage.area->Rhymes_2);
  Strike(4);
  for (engine::Sprite* card : {stage.area->Xylophone, stage.area->Piano}) {
    stage.Tap(card);
    stage.Seconds(0.5);
    EXPECT_TRUE(stage.area->playAlong.Glow() == nullptr ||
                !stage.area->playAlong.Glow()->isVisible());
    Strike(2);
  }
  EXPECT_EQ(PlayedNotes().size(), 3u) << "the tune went on";
}

// Playing along and any key exclude each other (a store with both plays along: the scenario
// parents_options).
TEST_F(PlayAlong, PlayingAlongWinsOverAnyKey) {
  Build(true);
  stage.area->settings().SetAnyKeyTune(true);
  EXPECT_FALSE(stage.area->settings().PlayAlong()) << "switching one on switches the other off";
  stage.area->settings().SetPlayAlong(true);
  EXPECT_FALSE(stage.area->settings().AnyKeyTune());
  stage.Tap(stage.area->Rhymes_2);
  EXPECT_EQ(stage.Count("play-along", {{"op", "start"}, {"mode", "follow"}}), 1u);
}

}  // namespace
}  // namespace playarea_test
