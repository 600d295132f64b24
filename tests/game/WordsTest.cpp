// The parent's words in the platform's language: with each of the thirteen languages, and with
// tags that fall back to one of them (a region, a script) or to English (one the toy does not
// speak), the corner's labels and the lock's hint are that language's pictures, present at both
// densities and not the English ones; Arabic's corner is mirrored.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ParentsCorner.h"
#include "WholeGame.h"
#include "Words.h"

namespace {

namespace fs = std::filesystem;
using whole_game::Game;

const std::vector<std::string> kWordPictures = {
    "Corner_Label_PlayAlong",   "Corner_Label_Gate",       "Corner_Label_Volume",
    "Corner_Label_EveryFinger", "Corner_Label_AnyKeyTune", "Corner_Label_PlayBack",
    "Corner_Label_Voice",       "Bt_Parents_Hint"};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Spoken {
  const char* tag;
  const char* language;
};
const Spoken kSpoken[] = {
    {"en", "en"},    {"de", "de"},         {"fr", "fr"},     {"es", "es"},        {"it", "it"},
    {"pt", "pt"},    {"nl", "nl"},         {"pl", "pl"},     {"tr", "tr"},        {"ru", "ru"},
    {"ja", "ja"},    {"zh", "zh"},         {"ar", "ar"},     {"pt-BR", "pt"},     {"de_AT", "de"},
    {"zh-CN", "zh"}, {"zh-Hans-CN", "zh"}, {"es-419", "es"}, {"AR-EG", "ar"},     {"en-GB", "en"},
    {"zh-TW", "en"}, {"zh-Hant", "en"},    {"sv", "en"},     {"x-klingon", "en"},
};

class PlatformLanguage : public ::testing::TestWithParam<Spoken> {};

TEST_P(PlatformLanguage, TheCornerAndTheHintSpeakIt) {
  const Spoken spoken = GetParam();
  EXPECT_EQ(
      Words::LanguageOf(spoken.tag).empty() ? std::string("en") : Words::LanguageOf(spoken.tag),
      spoken.language);
  Game game({{"ParentGate", false}}, "", false, {spoken.tag});
  const std::string content = game.platform.contentRoot();
  game.HoldLock(ParentsCorner::kHold + 0.1);
  ASSERT_NE(game.Find("ParentsCorner"), nullptr);
  for (const std::string& name : kWordPictures) {
    const auto* sprite = dynamic_cast<const engine::Sprite*>(game.Find(name));
    ASSERT_NE(sprite, nullptr) << name;
    const std::string expected = Words::Picture(spoken.language, name + ".png");
    EXPECT_EQ(sprite->getPictureFile(), expected) << spoken.tag;
    for (const std::string& density : {std::string(), std::string("2x/")}) {
      const std::string path = content + "/" + density + expected;
      ASSERT_TRUE(fs::is_regular_file(path)) << path;
      if (std::string(spoken.language) != "en") {
        EXPECT_NE(Bytes(path), Bytes(content + "/" + density + name + ".png"))
            << path << " is the English picture";
      }
    }
  }
  // Read right to left, the corner is mirrored: a row's icon right of its words.
  const float icon = game.Find("Corner_PlayAlong")->getPosition().x;
  const float label = game.Find("Corner_Label_PlayAlong")->getPosition().x;
  EXPECT_EQ(icon > label, std::string(spoken.language) == "ar") << spoken.tag;
}

INSTANTIATE_TEST_SUITE_P(Words, PlatformLanguage, ::testing::ValuesIn(kSpoken),
                         [](const auto& param) {
                           std::string name = param.param.tag;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// The first of the user's languages that the toy speaks, in the user's order.
TEST(PlatformLanguages, TheFirstSpokenOfTheUsersLanguagesIsTaken) {
  EXPECT_EQ(Words::Choose({"sv", "nb", "de-CH", "fr"}), "de");
  EXPECT_EQ(Words::Choose({"zh-TW", "ja"}), "ja");
  EXPECT_EQ(Words::Choose({}), "en");
  EXPECT_EQ(Words::Choose({"", "-", "x"}), "en");
}

}  // namespace
