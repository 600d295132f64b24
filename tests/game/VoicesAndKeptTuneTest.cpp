// The keys' other voices (a parent's choice in the corner: a music box, bells, a cat singing)
// and the child's last tune kept for the next run, through the whole game on the headless
// platform: the files each key plays, playing along and any key in the chosen voice, the
// corner's choice kept, the tune's card at the next start playing the same notes, the parent
// forgetting it, and a kept tune that does not read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Instruments.h"
#include "ParentsCorner.h"
#include "PlayArea.h"
#include "WholeGame.h"

namespace {

namespace fs = std::filesystem;
using whole_game::Game;

constexpr const char* kVoicePrefix[] = {"piano_white_key", "musicbox_key", "bells_key", "cat_key"};

// The files played since the trace was last cleared, in order.
std::vector<std::string> Effects(Game& game) {
  std::vector<std::string> files;
  for (const auto* e : game.platform.trace().find("audio", {{"op", "play-effect"}})) {
    files.push_back(e->str("file"));
  }
  return files;
}

// Strikes key n and lets the Santa's hop finish; the files it played.
std::vector<std::string> Strike(Game& game, int n) {
  game.platform.trace().clear();
  game.Tap("Key_" + std::to_string(n));
  game.platform.advance(0.25);
  return Effects(game);
}

class KeyVoice : public ::testing::TestWithParam<int> {};

TEST_P(KeyVoice, ThePianosKeysPlayTheChosenVoiceAndTheXylophoneItsOwn) {
  const int voice = GetParam();
  Game game({{"Voice", static_cast<float>(voice)}});
  game.ToPlayArea();
  std::set<std::string> first8;
  for (int n = 1; n <= Keyboard::kKeys; ++n) {
    const std::vector<std::string> played = Strike(game, n);
    if (n == 11) {
      EXPECT_TRUE(played.empty()) << "the piano's eleventh key only lights up";
      continue;
    }
    const int degree = n <= 8 ? n : n - 8;  // keys 9 and 10 repeat the first two notes
    ASSERT_EQ(played.size(), 1u) << "key " << n;
    EXPECT_EQ(played[0], kVoicePrefix[voice] + std::to_string(degree) + ".mp3") << "key " << n;
    if (n <= 8) first8.insert(played[0]);
  }
  EXPECT_EQ(first8.size(), 8u) << "keys 1 to 8: eight different notes";

  game.Tap("Xylophone");
  game.platform.advance(0.5);
  for (int n = 1; n <= Keyboard::kKeys; ++n) {
    const std::vector<std::string> played = Strike(game, n);
    ASSERT_EQ(played.size(), 1u) << "xylophone key " << n;
    EXPECT_EQ(played[0], Instruments::HopOf(Instruments::Mode::Xylophone, n, false).note)
        << "the child's instrument switch still changes the sound";
  }
}

INSTANTIATE_TEST_SUITE_P(Voices, KeyVoice, ::testing::Range(0, 4),
                         [](const auto& voice) { return std::string(kVoicePrefix[voice.param]); });

// Playing along and any key: the tune's notes in the chosen voice, the trace naming them.
TEST(KeyVoiceTune, PlayAlongAndAnyKeyPlayTheTuneInTheChosenVoice) {
  for (const char* mode : {"PlayAlong", "AnyKeyTune"}) {
    Game game({{"Voice", 2.0f}, {mode, true}});
    game.ToPlayArea();
    game.Tap("Rhymes_2");  // Twinkle Twinkle
    game.platform.advance(0.5);
    for (int strike = 0; strike < 6; ++strike) {
      // Following, the glowing key; any key, the same key again and again.
      int key = 5;
      if (std::string(mode) == "PlayAlong") {
        const auto* glow = game.Find("PlayAlongGlow");
        ASSERT_NE(glow, nullptr);
        for (int n = 1; n <= 8; ++n) {
          if (game.Find("Light_Key_" + std::to_string(n))->getPosition() == glow->getPosition()) {
            key = n;
            break;
          }
        }
      }
      game.Tap("Key_" + std::to_string(key));
      game.platform.advance(0.25);
    }
    std::vector<std::string> files;
    for (const auto* e : game.platform.trace().find("play-along", {{"op", "note"}})) {
      files.push_back(e->str("file"));
    }
    EXPECT_EQ(files.size(), 6u) << mode;
    for (const std::string& file : files) {
      EXPECT_EQ(file.rfind("bells_key", 0), 0u) << mode << ": " << file;
    }
  }
}

// Only the chosen voice's notes are decoded ahead (each voice's eight notes would hold some
// 3 MB decoded); the instrument's own always are.
TEST(KeyVoiceTune, OnlyTheChosenVoiceIsDecodedAhead) {
  for (int chosen = 0; chosen < Settings::kVoices; ++chosen) {
    Game game({{"Voice", static_cast<float>(chosen)}});
    EXPECT_TRUE(game.app.decodesAhead("piano_white_key1.mp3"));
    EXPECT_TRUE(game.app.decodesAhead("xylophone_sound8.mp3"));
    for (int voice = 1; voice < Settings::kVoices; ++voice) {
      EXPECT_EQ(game.app.decodesAhead(kVoicePrefix[voice] + std::string("3.mp3")), voice == chosen)
          << "voice " << voice << ", chosen " << chosen;
    }
  }
}

class KeptTune : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("kept-tune-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    storeFile = (dir / "store.txt").string();
    fs::remove(storeFile);
  }
  void TearDown() override { fs::remove_all(dir); }

  static bool CardShows(Game& game) {
    const engine::Node* card = game.Find("Bt_PlayBack");
    return card != nullptr && card->isVisible();
  }
  // A tune of five strikes 0.3 s apart on the piano; what the keys played.
  static std::vector<std::string> PlayATune(Game& game) {
    std::vector<std::string> files;
    for (int key : {1, 3, 5, 3, 8}) {
      for (const std::string& file : Strike(game, key)) files.push_back(file);
      game.platform.advance(0.05);
    }
    return files;
  }
  // The card tapped and the tune played through: each note's key, file and time from the first.
  struct Heard {
    std::vector<long long> keys;
    std::vector<std::string> files;
    std::vector<double> times;
  };
  static Heard PlayItBack(Game& game) {
    game.platform.trace().clear();
    game.Tap("Bt_PlayBack");
    game.platform.advance(4.0);
    Heard heard;
    for (const auto* e : game.platform.trace().find("play-back", {{"op", "note"}})) {
      heard.keys.push_back(static_cast<long long>(e->num("key")));
      heard.files.push_back(e->str("file"));
      heard.times.push_back(e->t);
    }
    const double first = heard.times.empty() ? 0 : heard.times.front();
    for (double& t : heard.times) t -= first;
    return heard;
  }

  fs::path dir;
  std::string storeFile;
};

// Written when the tune ends (3 s without a strike), when the play area is left, or when the toy
// goes to the background: the next start's play area shows the card at once, and it plays the
// same keys and notes at the same times.
TEST_F(KeptTune, TheLastRunsTuneIsOnItsCardAtTheNextStartAndPlaysTheSame) {
  enum class Ends { Pause, Leaving, Background };
  for (Ends end : {Ends::Pause, Ends::Leaving, Ends::Background}) {
    fs::remove(storeFile);
    std::vector<std::string> played;
    Heard before;
    {
      Game game({{"PlayBack", true}, {"Voice", 3.0f}}, storeFile);
      game.ToPlayArea();
      played = PlayATune(game);
      switch (end) {
        case Ends::Pause:
          game.platform.advance(3.5);
          ASSERT_TRUE(CardShows(game));
          before = PlayItBack(game);
          break;
        case Ends::Leaving:
          game.platform.backKey();  // opens the settings
          game.platform.advance(1.5);
          game.Tap("Bt_Back");
          game.platform.advance(1.0);
          ASSERT_EQ(game.Layer()->getName(), "MainMenu");
          break;
        case Ends::Background:
          game.platform.background();
          break;
      }
    }
    Game next({}, storeFile);
    next.ToPlayArea();
    EXPECT_TRUE(CardShows(next)) << "the card at once";
    const Heard heard = PlayItBack(next);
    EXPECT_EQ(heard.keys, (std::vector<long long>{1, 3, 5, 3, 8}));
    EXPECT_EQ(heard.files, played) << "the very notes played, in the voice they were played in";
    ASSERT_EQ(heard.times.size(), 5u);
    for (std::size_t i = 1; i < heard.times.size(); ++i) {
      EXPECT_NEAR(heard.times[i] - heard.times[i - 1], 0.3, 0.02) << "note " << i;
    }
    if (end == Ends::Pause) {
      EXPECT_EQ(heard.files, before.files);
    }
  }
}

// Leaves the corner by its close button.
void Close(Game& game) {
  game.Tap("Corner_Close");
  game.platform.advance(0.5);
}

TEST_F(KeptTune, TheParentForgetsItAndSwitchingPlayBackOffForgetsItToo) {
  const auto keep = [this] {
    Game game({{"PlayBack", true}, {"ParentGate", false}}, storeFile);
    game.ToPlayArea();
    PlayATune(game);
    game.platform.advance(3.5);
    ASSERT_TRUE(CardShows(game));
  };
  keep();
  {
    Game game({}, storeFile);
    game.ToPlayArea();
    ASSERT_TRUE(CardShows(game));
    game.HoldLock(ParentsCorner::kHold + 0.1);
    ASSERT_TRUE(game.Find("Corner_Forget")->isVisible()) << "a tune is kept";
    game.Tap("Corner_Forget");
    EXPECT_FALSE(game.Find("Corner_Forget")->isVisible());
    Close(game);
    EXPECT_FALSE(CardShows(game)) << "the card goes with the tune";
  }
  {
    Game game({}, storeFile);
    game.ToPlayArea();
    EXPECT_FALSE(CardShows(game)) << "forgotten for the next runs too";
    game.HoldLock(ParentsCorner::kHold + 0.1);
    EXPECT_FALSE(game.Find("Corner_Forget")->isVisible()) << "nothing kept: no button";
  }
  keep();
  {
    Game game({}, storeFile);
    game.ToPlayArea();
    game.HoldLock(ParentsCorner::kHold + 0.1);
    game.Tap("Corner_PlayBack_Switch");  // off
    game.Tap("Corner_PlayBack_Switch");  // and on again
    Close(game);
    EXPECT_FALSE(CardShows(game));
  }
  Game game({}, storeFile);
  game.ToPlayArea();
  EXPECT_FALSE(CardShows(game)) << "switched off, the tune was forgotten";
}

// A kept tune that does not read (damaged, or from another version): dropped with one warning,
// no card, and the store no longer holds it (the next start says nothing).
TEST_F(KeptTune, ATuneThatDoesNotReadIsDroppedWithOneWarning) {
  // Key 3, the piano's third note (place 2), at 0.5 s: 3 + 32 * 2 + 2048 * 50.
  const float good = 3 + 32 * 2 + 2048 * 50;
  struct Damage {
    const char* name;
    std::vector<std::pair<std::string, engine::StoreValue>> values;
  };
  const std::vector<Damage> damages = {
      {"another version", {{"PlayBackTune", 2004.0f}}},
      {"no strikes", {{"PlayBackTune", 1000.5f}}},
      {"a strike missing", {{"PlayBackTune", 1004.0f}, {"PlayBackTune1", 67.0f}}},
      {"no key", {{"PlayBackTune", 1001.0f}, {"PlayBackTune1", 64.0f}}},
      {"no such note", {{"PlayBackTune", 1001.0f}, {"PlayBackTune1", 3 + 32 * 63.0f}}},
      {"time runs back",
       {{"PlayBackTune", 1002.0f}, {"PlayBackTune1", good}, {"PlayBackTune2", 67.0f}}},
      {"not a number", {{"PlayBackTune", 1001.0f}, {"PlayBackTune1", true}}},
  };
  for (const Damage& damage : damages) {
    fs::remove(storeFile);
    {
      std::vector<std::pair<std::string, engine::StoreValue>> presets = damage.values;
      presets.push_back({"PlayBack", true});
      Game game(presets, storeFile);
      std::size_t warnings = 0;
      for (const auto* e : game.platform.trace().find("warning")) {
        warnings += e->str("text").find("the kept tune does not read") != std::string::npos;
      }
      EXPECT_EQ(warnings, 1u) << damage.name;
      game.ToPlayArea();
      EXPECT_FALSE(CardShows(game)) << damage.name;
      EXPECT_EQ(game.Stored().at("PlayBackTune"), engine::StoreValue(0.0f)) << damage.name;
    }
    Game next({}, storeFile);
    EXPECT_TRUE(next.platform.trace().find("warning").empty()) << damage.name;
  }
  // The same store with a whole tune reads.
  Game whole({{"PlayBack", true},
              {"PlayBackTune", 1004.0f},
              {"PlayBackTune1", 67.0f},
              {"PlayBackTune2", good},
              {"PlayBackTune3", good + 2048},
              {"PlayBackTune4", good + 4096}});
  whole.ToPlayArea();
  EXPECT_TRUE(CardShows(whole));
  EXPECT_TRUE(whole.platform.trace().find("warning").empty());
}

// The corner's row of voices: the chosen one lit, a tap choosing another and playing its note,
// kept for the next runs.
TEST(CornerVoice, AVoiceIsChosenByItsIconLitAndKept) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("voice-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string storeFile = (dir / "store.txt").string();
  fs::remove(storeFile);
  const auto lit = [](Game& game) {
    int chosen = -1;
    const engine::Vec2 ring = game.Find("Corner_Voice_Lit")->getPosition();
    for (int voice = 0; voice < Settings::kVoices; ++voice) {
      const engine::Node* icon = game.Find("Corner_Voice_" + std::to_string(voice));
      if (icon->getPosition() == ring) {
        EXPECT_EQ(icon->getOpacity(), 255);
        chosen = voice;
      } else {
        EXPECT_LT(icon->getOpacity(), 255);
      }
    }
    return chosen;
  };
  {
    Game game({{"ParentGate", false}}, storeFile);
    game.HoldLock(ParentsCorner::kHold + 0.1);
    EXPECT_EQ(lit(game), 0) << "the instrument's own, where none is chosen";
    for (int voice : {1, 2, 3, 2}) {
      game.platform.trace().clear();
      game.Tap("Corner_Voice_" + std::to_string(voice));
      EXPECT_EQ(lit(game), voice);
      EXPECT_EQ(game.Stored().at("Voice"), engine::StoreValue(static_cast<float>(voice)));
      EXPECT_EQ(Effects(game),
                std::vector<std::string>{kVoicePrefix[voice] + std::string("5.mp3")});
    }
  }
  Game game({}, storeFile);
  game.ToPlayArea();
  EXPECT_EQ(Strike(game, 3), std::vector<std::string>{"bells_key3.mp3"});
  game.HoldLock(ParentsCorner::kHold + 0.1);
  EXPECT_EQ(lit(game), 2);
  fs::remove_all(dir);
}

}  // namespace
