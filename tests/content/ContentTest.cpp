// The content pack as the game uses it: every picture and sound it names by file name is in
// content/, decodes as its format, has the size the layout was drawn for (the size table of
// content-src/README.md) and sounds as it should.

#include <gtest/gtest.h>
#include <png.h>

#include "Melodies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AudioDecoder.h"
#include "Loudness.h"
#include "Words.h"
#include "engine/Sprite.h"

namespace {

namespace fs = std::filesystem;
using content_check::decodeAudio;
using content_check::DecodedAudio;

const std::string kContentDir = PMP_CONTENT_DIR;
const std::string kReadme = PMP_CONTENT_README;

enum class Role { Picture, Note, Voice, Effect, Call, Song, Loop, Melodies };

struct ContentFile {
  const char* name;
  Role role;
  double pitchHz = 0;  // notes only: the fundamental the key must sound
};

// Equal temperament, A4 = 440 Hz.
constexpr double kC4 = 261.626, kD4 = 293.665, kE4 = 329.628, kF4 = 349.228, kG4 = 391.995,
                 kA4 = 440.0, kB4 = 493.883, kC5 = 523.251, kD5 = 587.330, kE5 = 659.255,
                 kF5 = 698.456, kG5 = 783.991, kA5 = 880.0, kB5 = 987.767, kC6 = 1046.502;

// Every file the game names, spelt as the game spells it.
const ContentFile kContent[] = {
    // loading screen
    {"Lodding.jpg", Role::Picture},
    {"Load_ttle.png", Role::Picture},
    // main menu
    {"BG.png", Role::Picture},
    {"Santa1.png", Role::Picture},
    {"Santa2.png", Role::Picture},
    {"Santa3.png", Role::Picture},
    {"BT_MOre.png", Role::Picture},
    {"Play_bt.png", Role::Picture},
    {"Shadow.png", Role::Picture},
    {"ttle.png", Role::Picture},
    {"Star_2.png", Role::Picture},
    // play area
    {"BG_Playarea.png", Role::Picture},
    {"piano.png", Role::Picture},
    {"xylophone.png", Role::Picture},
    {"rhymes 1_ jingle_bells.png", Role::Picture},
    {"twinkle twinkle little star.png", Role::Picture},
    {"Ring_a_ring_o_roses.png", Role::Picture},
    {"Penal_2.png", Role::Picture},
    {"Penal_1.png", Role::Picture},
    {"Key_1.png", Role::Picture},
    {"Key_2.png", Role::Picture},
    {"Key_3.png", Role::Picture},
    {"Key_4.png", Role::Picture},
    {"Key_5.png", Role::Picture},
    {"Key_6.png", Role::Picture},
    {"Key_7.png", Role::Picture},
    {"Key_8.png", Role::Picture},
    {"Key_9.png", Role::Picture},
    {"Key_10.png", Role::Picture},
    {"Ligth.png", Role::Picture},
    {"Santa_1.png", Role::Picture},
    {"Santa_2.png", Role::Picture},
    {"Santa_3.png", Role::Picture},
    {"Santa_4.png", Role::Picture},
    {"Santa_5.png", Role::Picture},
    {"Santa_6.png", Role::Picture},
    {"Santa_7.png", Role::Picture},
    {"Santa_8.png", Role::Picture},
    {"Santa_9.png", Role::Picture},
    {"Santa_10.png", Role::Picture},
    {"Santa_11.png", Role::Picture},
    {"bt_share.png", Role::Picture},
    {"bt_like.png", Role::Picture},
    {"bt_music_off.png", Role::Picture},
    {"bt_music_on.png", Role::Picture},
    {"bt_Back.png", Role::Picture},
    {"bt_Setting.png", Role::Picture},
    {"Penel.png", Role::Picture},
    {"xylo_key1.png", Role::Picture},
    {"xylo_key2.png", Role::Picture},
    {"xylo_key3.png", Role::Picture},
    {"xylo_key4.png", Role::Picture},
    {"xylo_key5.png", Role::Picture},
    {"xylo_key6.png", Role::Picture},
    {"xylo_key7.png", Role::Picture},
    {"xylo_key8.png", Role::Picture},
    {"xylo_key9.png", Role::Picture},
    {"xylo_key10.png", Role::Picture},
    {"xylo_key11.png", Role::Picture},
    {"xylo_Light_1.png", Role::Picture},
    {"xylo_Light_2.png", Role::Picture},
    {"xylo_Light_3.png", Role::Picture},
    {"xylo_Light_4.png", Role::Picture},
    {"xylo_Light_5.png", Role::Picture},
    {"xylo_Light_6.png", Role::Picture},
    {"xylo_Light_7.png", Role::Picture},
    {"xylo_Light_8.png", Role::Picture},
    {"xylo_Light_9.png", Role::Picture},
    {"xylo_Light_10.png", Role::Picture},
    {"xylo_Light_11.png", Role::Picture},
    // playing along
    {"PlayAlong_Glow.png", Role::Picture},
    // the question for grown-ups and the parents' corner
    {"Gate_Shade.png", Role::Picture},
    {"Gate_Panel.png", Role::Picture},
    {"Gate_Sign.png", Role::Picture},
    {"Gate_Plus.png", Role::Picture},
    {"Gate_Ask.png", Role::Picture},
    {"Gate_Digit_0.png", Role::Picture},
    {"Gate_Digit_1.png", Role::Picture},
    {"Gate_Digit_2.png", Role::Picture},
    {"Gate_Digit_3.png", Role::Picture},
    {"Gate_Digit_4.png", Role::Picture},
    {"Gate_Digit_5.png", Role::Picture},
    {"Gate_Digit_6.png", Role::Picture},
    {"Gate_Digit_7.png", Role::Picture},
    {"Gate_Digit_8.png", Role::Picture},
    {"Gate_Digit_9.png", Role::Picture},
    {"Gate_Key_0.png", Role::Picture},
    {"Gate_Key_1.png", Role::Picture},
    {"Gate_Key_2.png", Role::Picture},
    {"Gate_Key_3.png", Role::Picture},
    {"Gate_Key_4.png", Role::Picture},
    {"Gate_Key_5.png", Role::Picture},
    {"Gate_Key_6.png", Role::Picture},
    {"Gate_Key_7.png", Role::Picture},
    {"Gate_Key_8.png", Role::Picture},
    {"Gate_Key_9.png", Role::Picture},
    {"Bt_Parents.png", Role::Picture},
    {"Corner_PlayAlong.png", Role::Picture},
    {"Corner_Gate.png", Role::Picture},
    {"Corner_Volume.png", Role::Picture},
    {"Corner_Switch_On.png", Role::Picture},
    {"Corner_Switch_Off.png", Role::Picture},
    {"Corner_Bar_On.png", Role::Picture},
    {"Corner_Bar_Off.png", Role::Picture},
    {"Corner_Close.png", Role::Picture},
    {"Corner_Panel.png", Role::Picture},
    {"Corner_EveryFinger.png", Role::Picture},
    {"Corner_AnyKeyTune.png", Role::Picture},
    {"Corner_PlayBack.png", Role::Picture},
    {"Corner_Pin.png", Role::Picture},
    {"Corner_Volume_Off.png", Role::Picture},
    {"Corner_Label_PlayAlong.png", Role::Picture},
    {"Corner_Label_Gate.png", Role::Picture},
    {"Corner_Label_Volume.png", Role::Picture},
    {"Corner_Label_EveryFinger.png", Role::Picture},
    {"Corner_Label_AnyKeyTune.png", Role::Picture},
    {"Corner_Label_PlayBack.png", Role::Picture},
    {"Corner_Label_Pin.png", Role::Picture},
    {"Corner_Label_Voice.png", Role::Picture},
    {"Corner_Voice_0.png", Role::Picture},
    {"Corner_Voice_1.png", Role::Picture},
    {"Corner_Voice_2.png", Role::Picture},
    {"Corner_Voice_3.png", Role::Picture},
    {"Corner_Voice_Lit.png", Role::Picture},
    {"Corner_Forget.png", Role::Picture},
    {"Bt_Parents_Hint.png", Role::Picture},
    {"Bt_Parents_Ring.png", Role::Picture},
    {"Bt_PlayBack.png", Role::Picture},
    // piano: the white keys from middle C up one octave
    {"piano_white_key1.mp3", Role::Note, kC4},
    {"piano_white_key2.mp3", Role::Note, kD4},
    {"piano_white_key3.mp3", Role::Note, kE4},
    {"piano_white_key4.mp3", Role::Note, kF4},
    {"piano_white_key5.mp3", Role::Note, kG4},
    {"piano_white_key6.mp3", Role::Note, kA4},
    {"piano_white_key7.mp3", Role::Note, kB4},
    {"piano_white_key8.mp3", Role::Note, kC5},
    // xylophone: the octave above
    {"xylophone_sound1.mp3", Role::Note, kC5},
    {"xylophone_sound2.mp3", Role::Note, kD5},
    {"xylophone_sound3.mp3", Role::Note, kE5},
    {"xylophone_sound4.mp3", Role::Note, kF5},
    {"xylophone_sound5.mp3", Role::Note, kG5},
    {"xylophone_sound6.mp3", Role::Note, kA5},
    {"xylophone_sound7.mp3", Role::Note, kB5},
    {"xylophone_sound8.mp3", Role::Note, kC6},
    // the keys' other voices (a parent's choice), on the piano's notes
    {"musicbox_key1.mp3", Role::Note, kC4},
    {"musicbox_key2.mp3", Role::Note, kD4},
    {"musicbox_key3.mp3", Role::Note, kE4},
    {"musicbox_key4.mp3", Role::Note, kF4},
    {"musicbox_key5.mp3", Role::Note, kG4},
    {"musicbox_key6.mp3", Role::Note, kA4},
    {"musicbox_key7.mp3", Role::Note, kB4},
    {"musicbox_key8.mp3", Role::Note, kC5},
    {"bells_key1.mp3", Role::Note, kC4},
    {"bells_key2.mp3", Role::Note, kD4},
    {"bells_key3.mp3", Role::Note, kE4},
    {"bells_key4.mp3", Role::Note, kF4},
    {"bells_key5.mp3", Role::Note, kG4},
    {"bells_key6.mp3", Role::Note, kA4},
    {"bells_key7.mp3", Role::Note, kB4},
    {"bells_key8.mp3", Role::Note, kC5},
    {"cat_key1.mp3", Role::Note, kC4},
    {"cat_key2.mp3", Role::Note, kD4},
    {"cat_key3.mp3", Role::Note, kE4},
    {"cat_key4.mp3", Role::Note, kF4},
    {"cat_key5.mp3", Role::Note, kG4},
    {"cat_key6.mp3", Role::Note, kA4},
    {"cat_key7.mp3", Role::Note, kB4},
    {"cat_key8.mp3", Role::Note, kC5},
    // voices
    {"Letsenjoymusicwithpiano.mp3", Role::Voice},
    {"Letsenjoymusicwithxylophone.mp3", Role::Voice},
    {"HelloFriendWellcomeourTinyTunes.mp3", Role::Voice},
    {"Santa_Hahaha.mp3", Role::Voice},
    // effects
    {"JumpSound_1.mp3", Role::Effect},
    {"TitleDrop.mp3", Role::Effect},
    {"Cheer.mp3", Role::Voice},  // children cheering: as long as a voice line
    // the rhymes' tunes for playing along
    {"melodies.txt", Role::Melodies},
    {"ClickOnButton.mp3", Role::Effect},
    {"MenuOpen.mp3", Role::Effect},
    {"Beckon.mp3", Role::Call},  // the beckoning Santa, playing along
    // music
    {"13_jingle_bells.mp3", Role::Song},
    {"Twinkle Twinkle Full Mix w cheer.mp3", Role::Song},
    {"Ring_a_ring_o_roses.mp4", Role::Song},
    {"MainSound.mp3", Role::Loop},
};

// Names the file in failure messages instead of dumping its bytes.
void PrintTo(const ContentFile& file, std::ostream* out) {
  *out << '"' << file.name << '"';
}

std::string extensionOf(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

std::string pathOf(const std::string& name) {
  return kContentDir + "/" + name;
}

std::vector<unsigned char> readBytes(const std::string& path, std::size_t most) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes(most);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(most));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// --- the size table ----------------------------------------------------------------------

struct PictureSize {
  int width = 0;
  int height = 0;
};

struct SizeTable {
  std::map<std::string, PictureSize> sizes;
  std::vector<std::string> problems;  // rows that name a file twice
};

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::optional<int> wholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(text);
}

// Rows of the form "| `file` | width | height | reason |"; other rows and tables are prose.
SizeTable readSizeTable(std::istream& in) {
  SizeTable table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(trim(cell));
    if (cells.size() < 3 || cells[0].size() < 3 || cells[0].back() != '`') continue;
    const auto width = wholeNumber(cells[1]);
    const auto height = wholeNumber(cells[2]);
    if (!width || !height) continue;
    const std::string name = cells[0].substr(1, cells[0].size() - 2);
    if (!table.sizes.emplace(name, PictureSize{*width, *height}).second)
      table.problems.push_back(name + " has two rows");
  }
  return table;
}

const SizeTable& sizeTable() {
  static const SizeTable table = [] {
    std::ifstream in(kReadme);
    return readSizeTable(in);
  }();
  return table;
}

TEST(SizeTable, ReadsFileRowsAndSkipsProse) {
  std::istringstream readme(
      "| File | Width | Height | Reason |\n"
      "|---|---|---|---|\n"
      "| `pictures/` | SVG drawings | PNG | a folder row |\n"
      "| `rhymes 1_ jingle_bells.png` | 90 | 90 | card |\n"
      "| `Penel.png` | 1100 | 388 | frame |\n"
      "| `Penel.png` | 1 | 1 | again |\n"
      "  | `Star_2.png` | 56 | 56 | not at the start of the line |\n");
  const SizeTable table = readSizeTable(readme);
  ASSERT_EQ(table.sizes.size(), 2u);
  EXPECT_EQ(table.sizes.at("rhymes 1_ jingle_bells.png").width, 90);
  EXPECT_EQ(table.sizes.at("Penel.png").width, 1100);
  EXPECT_EQ(table.sizes.at("Penel.png").height, 388);
  ASSERT_EQ(table.problems.size(), 1u);
  EXPECT_NE(table.problems[0].find("Penel.png"), std::string::npos);
}

TEST(ContentPack, SizeTableListsExactlyThePictures) {
  const SizeTable& table = sizeTable();
  ASSERT_FALSE(table.sizes.empty()) << "no size rows read from " << kReadme;
  EXPECT_TRUE(table.problems.empty()) << table.problems.front();
  std::set<std::string> pictures;
  for (const ContentFile& file : kContent)
    if (file.role == Role::Picture) pictures.insert(file.name);
  for (const std::string& name : pictures)
    EXPECT_TRUE(table.sizes.count(name)) << name << " has no row in " << kReadme;
  for (const auto& [name, size] : table.sizes)
    EXPECT_TRUE(pictures.count(name))
        << kReadme << " sizes " << name << ", which the game does not name";
}

TEST(ContentPack, FolderHoldsOnlyNamedFiles) {
  std::set<std::string> named;
  for (const ContentFile& file : kContent) named.insert(file.name);
  EXPECT_EQ(named.size(), std::size(kContent)) << "a file is listed twice";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kContentDir, error)) {
    // The double-size pictures and the other languages' words: below.
    if ((entry.path().filename() == "2x" || entry.path().filename() == "words") &&
        entry.is_directory()) {
      continue;
    }
    EXPECT_TRUE(named.count(entry.path().filename().string()))
        << entry.path() << " is not a file the game names (misspelt?)";
  }
  EXPECT_FALSE(error) << kContentDir << ": " << error.message();
  // The double-size pictures: one for each picture, and nothing else.
  std::set<std::string> doubled;
  for (const auto& entry : fs::directory_iterator(fs::path(kContentDir) / "2x", error)) {
    if (entry.path().filename() == "words" && entry.is_directory()) continue;
    doubled.insert(entry.path().filename().string());
  }
  EXPECT_FALSE(error) << kContentDir << "/2x: " << error.message();
  std::set<std::string> pictures;
  for (const ContentFile& file : kContent) {
    if (file.role == Role::Picture) pictures.insert(file.name);
  }
  EXPECT_EQ(doubled, pictures);
}

// --- pictures ----------------------------------------------------------------------------

std::vector<ContentFile> withRole(std::initializer_list<Role> roles) {
  std::vector<ContentFile> files;
  for (const ContentFile& file : kContent)
    if (std::find(roles.begin(), roles.end(), file.role) != roles.end()) files.push_back(file);
  return files;
}

// gtest case names may hold only letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<ContentFile>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class PictureFile : public testing::TestWithParam<ContentFile> {};

TEST_P(PictureFile, HasItsFormatAndSize) {
  const std::string name = GetParam().name;
  const std::string path = pathOf(name);
  ASSERT_TRUE(fs::is_regular_file(path)) << path << " is missing";
  const std::vector<unsigned char> head = readBytes(path, 33);

  if (extensionOf(name) == "png") {
    static const std::array<unsigned char, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1a, '\n'};
    ASSERT_GE(head.size(), 33u) << path << " is too short for a PNG";
    ASSERT_TRUE(std::equal(kSignature.begin(), kSignature.end(), head.begin()))
        << path << " is not a PNG";
    ASSERT_TRUE(std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) << path;
    EXPECT_EQ(head[24], 8) << path << ": 8 bits per channel expected";
    EXPECT_EQ(head[25], 6) << path << ": colour type " << int(head[25])
                           << ", RGBA (6) expected for transparency";
  } else {
    ASSERT_EQ(extensionOf(name), "jpg");
    ASSERT_GE(head.size(), 3u) << path;
    EXPECT_TRUE(head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) << path << " is not a JPEG";
  }

  int width = 0, height = 0;
  ASSERT_TRUE(engine::readPictureSize(path, width, height)) << path << " has no readable size";
  const auto row = sizeTable().sizes.find(name);
  ASSERT_NE(row, sizeTable().sizes.end()) << name << " has no size in " << kReadme;
  EXPECT_EQ(width, row->second.width) << name;
  EXPECT_EQ(height, row->second.height) << name;
  // Its double-size picture, for screens of 1.5 pixels a point or more: the same format,
  // exactly twice the size.
  const std::string doubled = kContentDir + "/2x/" + name;
  int doubleWidth = 0, doubleHeight = 0;
  ASSERT_TRUE(engine::readPictureSize(doubled, doubleWidth, doubleHeight)) << doubled;
  EXPECT_EQ(doubleWidth, 2 * row->second.width) << doubled;
  EXPECT_EQ(doubleHeight, 2 * row->second.height) << doubled;
  if (extensionOf(name) == "png") {
    const std::vector<unsigned char> doubledHead = readBytes(doubled, 26);
    ASSERT_GE(doubledHead.size(), 26u) << doubled;
    EXPECT_EQ(doubledHead[25], 6) << doubled << ": RGBA expected";
  }
}

INSTANTIATE_TEST_SUITE_P(Content, PictureFile, testing::ValuesIn(withRole({Role::Picture})),
                         caseName);

// --- the parent's words ---------------------------------------------------------------------
//
// content-src/words/ has one gettext catalogue a language; each picture a catalogue names (its
// msgctxt) is drawn by tools/make-content in every language: English under its own name, the
// others in words/LANG/ (and 2x/words/LANG/).

const std::string kWordsDir = PMP_CONTENT_WORDS;

// A catalogue's entries, msgctxt to msgstr (the form polib writes: one line each).
std::map<std::string, std::string> readCatalogue(const std::string& path) {
  std::map<std::string, std::string> entries;
  std::ifstream in(path);
  std::string line, context;
  const auto quoted = [](const std::string& text) {
    const std::size_t open = text.find('"');
    const std::size_t close = text.rfind('"');
    return open == std::string::npos || close <= open ? std::string()
                                                      : text.substr(open + 1, close - open - 1);
  };
  while (std::getline(in, line)) {
    if (line.rfind("msgctxt ", 0) == 0) context = quoted(line);
    if (line.rfind("msgstr ", 0) == 0 && !context.empty()) {
      entries[context] = quoted(line);
      context.clear();
    }
  }
  return entries;
}

std::vector<std::string> wordPictures() {
  std::vector<std::string> pictures;
  for (const auto& [context, text] : readCatalogue(kWordsDir + "/en.po")) {
    if (context.rfind("Corner_Label_", 0) == 0 || context == "Bt_Parents_Hint") {
      pictures.push_back(context + ".png");
    }
  }
  return pictures;
}

TEST(Words, EveryCatalogueHasEveryWordAndEveryLanguageItsPictures) {
  const auto english = readCatalogue(kWordsDir + "/en.po");
  ASSERT_GE(english.size(), 10u);
  std::set<std::string> catalogues;
  for (const auto& entry : fs::directory_iterator(kWordsDir)) {
    if (entry.path().extension() == ".po") catalogues.insert(entry.path().stem().string());
  }
  const std::vector<std::string>& languages = Words::Languages();
  EXPECT_EQ(catalogues, std::set<std::string>(languages.begin(), languages.end()));
  for (const std::string& language : languages) {
    const auto words = readCatalogue(kWordsDir + "/" + language + ".po");
    for (const auto& [context, text] : english) {
      const auto found = words.find(context);
      EXPECT_TRUE(found != words.end() && !found->second.empty())
          << language << ".po has no words for " << context;
    }
    EXPECT_EQ(words.size(), english.size()) << language << ".po has words the English has not";
    for (const std::string& picture : wordPictures()) {
      for (const char* density : {"", "2x/"}) {
        EXPECT_TRUE(
            fs::is_regular_file(kContentDir + "/" + density + Words::Picture(language, picture)))
            << language << ": " << density << picture;
      }
    }
  }
  // Nothing else in words/: only the languages spoken, only their word pictures.
  for (const char* density : {"", "2x/"}) {
    for (const auto& entry :
         fs::recursive_directory_iterator(kContentDir + "/" + density + "words")) {
      if (entry.is_directory()) continue;
      const std::string language = entry.path().parent_path().filename().string();
      const std::string name = entry.path().filename().string();
      const auto pictures = wordPictures();
      EXPECT_TRUE(std::find(languages.begin(), languages.end(), language) != languages.end() &&
                  std::find(pictures.begin(), pictures.end(), name) != pictures.end())
          << entry.path() << " is no language's word picture";
    }
  }
}

// Every language's words fit their picture: at its size and twice it, the English picture's
// size, and no ink on its outermost pixels (a word cut at an edge would leave some there).
class WordPicture : public testing::TestWithParam<std::string> {};

TEST_P(WordPicture, FitsItsPlaceInEveryLanguage) {
  const std::string picture = GetParam();
  const auto row = sizeTable().sizes.find(picture);
  ASSERT_NE(row, sizeTable().sizes.end()) << picture << " has no size in " << kReadme;
  for (const std::string& language : Words::Languages()) {
    for (int scale : {1, 2}) {
      const std::string path =
          kContentDir + (scale == 2 ? "/2x/" : "/") + Words::Picture(language, picture);
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << path;
      image.format = PNG_FORMAT_RGBA;
      EXPECT_EQ(image.width, static_cast<png_uint_32>(scale * row->second.width)) << path;
      EXPECT_EQ(image.height, static_cast<png_uint_32>(scale * row->second.height)) << path;
      std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
      ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << path;
      const auto alpha = [&](png_uint_32 x, png_uint_32 y) {
        return pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
      };
      int inked = 0;
      for (png_uint_32 x = 0; x < image.width; ++x) {
        inked += alpha(x, 0) > 24;
        inked += alpha(x, image.height - 1) > 24;
      }
      for (png_uint_32 y = 0; y < image.height; ++y) {
        inked += alpha(0, y) > 24;
        inked += alpha(image.width - 1, y) > 24;
      }
      // The hint's bubble is drawn to its edges, by design, with its words well inside.
      if (picture != "Bt_Parents_Hint.png") {
        EXPECT_EQ(inked, 0) << path << ": the words are cut";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Content, WordPicture, testing::ValuesIn(wordPictures()),
                         [](const auto& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// --- sounds ------------------------------------------------------------------------------

double rms(const std::vector<float>& x, std::size_t from, std::size_t count) {
  count = std::min(count, x.size() > from ? x.size() - from : 0);
  if (count == 0) return 0;
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / double(count));
}

float peak(const std::vector<float>& x) {
  float most = 0;
  for (float v : x) most = std::max(most, std::fabs(v));
  return most;
}

// Fundamental frequency of x[from, from + window) by the YIN difference function: the first
// dip of the cumulative-mean-normalised difference below the threshold is the period, which
// keeps a strong overtone from being taken for the note.
std::optional<double> fundamentalHz(const std::vector<float>& x, int rate, std::size_t from,
                                    std::size_t window, double lowestHz, double highestHz) {
  const auto minLag = static_cast<std::size_t>(rate / highestHz);
  const auto maxLag = static_cast<std::size_t>(rate / lowestHz) + 1;
  if (from + window + maxLag + 1 > x.size()) return std::nullopt;
  std::vector<double> d(maxLag + 2, 0.0);
  for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (std::size_t i = from; i < from + window; ++i) {
      const double diff = double(x[i]) - x[i + lag];
      sum += diff * diff;
    }
    d[lag] = sum;
  }
  std::vector<double> normalised(d.size(), 1.0);
  double running = 0;
  for (std::size_t lag = 1; lag < d.size(); ++lag) {
    running += d[lag];
    normalised[lag] = running > 0 ? d[lag] * double(lag) / running : 1.0;
  }
  for (std::size_t lag = std::max<std::size_t>(minLag, 2); lag <= maxLag; ++lag) {
    if (normalised[lag] < 0.2) {
      while (lag + 1 <= maxLag && normalised[lag + 1] < normalised[lag]) ++lag;
      // Parabola through the dip and its neighbours, for a period between samples.
      const double a = normalised[lag - 1], b = normalised[lag], c = normalised[lag + 1];
      const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
      return rate / (double(lag) + shift);
    }
  }
  return std::nullopt;
}

// The frequency of a note's fundamental to a fraction of a cent: from the coarse estimate, the
// fundamental's phase (a Hann-windowed transform at that frequency) advances between two windows
// a little apart by its true frequency. Neither the note's decay nor its other partials, however
// far from harmonic (a tine's, a bell's), move it, where a period measured in the waveform
// reads them as a sharper or flatter note.
std::optional<double> steadyHz(const std::vector<float>& x, int rate, std::size_t from,
                               std::size_t window) {
  auto hz = fundamentalHz(x, rate, from, window, 100.0, 2500.0);
  constexpr std::size_t kApart = 1000;  // samples: unambiguous within 22 Hz of the estimate
  if (!hz || from + window + kApart > x.size()) return std::nullopt;
  const auto phaseAt = [&](std::size_t start, double f) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < window; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(window));
      sum += hann * double(x[start + i]) *
             std::polar(1.0, -2 * std::numbers::pi * f * double(i) / rate);
    }
    return std::arg(sum);
  };
  for (int pass = 0; pass < 3; ++pass) {
    const double expected = 2 * std::numbers::pi * *hz * double(kApart) / rate;
    double turned = phaseAt(from + kApart, *hz) - phaseAt(from, *hz) - expected;
    turned = std::remainder(turned, 2 * std::numbers::pi);
    *hz += turned * rate / (2 * std::numbers::pi * double(kApart));
  }
  return hz;
}

class SoundFile : public testing::TestWithParam<ContentFile> {};

TEST_P(SoundFile, DecodesAndIsHeard) {
  const ContentFile file = GetParam();
  const std::string path = pathOf(file.name);
  ASSERT_TRUE(fs::is_regular_file(path)) << path << " is missing";
  const DecodedAudio audio = decodeAudio(path);
  ASSERT_TRUE(audio.ok()) << audio.error;

  if (extensionOf(file.name) == "mp3") {
    EXPECT_EQ(audio.container, "mp3") << path;
    EXPECT_EQ(audio.codec, "mp3") << path;
  } else {
    ASSERT_EQ(extensionOf(file.name), "mp4");
    EXPECT_NE(audio.container.find("mp4"), std::string::npos) << path << ": " << audio.container;
    EXPECT_EQ(audio.codec, "aac") << path;
  }
  EXPECT_TRUE(audio.sampleRate == 44100 || audio.sampleRate == 48000)
      << path << ": " << audio.sampleRate << " Hz";
  // How loud each kind is, is the loudness windows' business (below); this only catches silence.
  EXPECT_GE(peak(audio.samples), 0.05f) << path << " is nearly silent";
  EXPECT_GE(rms(audio.samples, 0, audio.samples.size()), 0.01) << path << " is nearly silent";

  switch (file.role) {
    case Role::Note:
      EXPECT_LE(audio.seconds(), 1.6) << path << " should have faded out by about 1.5 s";
      break;
    case Role::Voice:
      EXPECT_GE(audio.seconds(), 0.5) << path;
      EXPECT_LE(audio.seconds(), 6.0) << path;
      break;
    case Role::Effect:
    case Role::Call:
      EXPECT_LE(audio.seconds(), 1.5) << path << " is long for a short effect";
      break;
    case Role::Song:
      EXPECT_GE(audio.seconds(), 15.0) << path;
      EXPECT_LE(audio.seconds(), 45.0) << path;
      break;
    case Role::Loop:
      EXPECT_GE(audio.seconds(), 10.0) << path;
      break;
    case Role::Picture:
    case Role::Melodies:
      break;
  }
}

// MP3s carry the Xing/Info frame with the LAME extension: it records the encoder delay and
// padding, so decoders start at the first real sample and loops close without a gap.
class Mp3File : public testing::TestWithParam<ContentFile> {};

TEST_P(Mp3File, CarriesTheEncoderDelay) {
  const std::string name = GetParam().name;
  const std::vector<unsigned char> head = readBytes(pathOf(name), 16384);
  const std::string text(head.begin(), head.end());
  auto tag = text.find("Info");
  if (tag == std::string::npos) tag = text.find("Xing");
  ASSERT_NE(tag, std::string::npos) << name << " has no Xing/Info frame";
  const std::string extension = text.substr(tag, 160);
  EXPECT_TRUE(extension.find("LAME") != std::string::npos ||
              extension.find("Lavc") != std::string::npos ||
              extension.find("Lavf") != std::string::npos)
      << name << " has no LAME extension in its Info frame";
}

std::vector<ContentFile> mp3Files() {
  std::vector<ContentFile> files;
  for (const ContentFile& file : kContent)
    if (extensionOf(file.name) == "mp3") files.push_back(file);
  return files;
}

INSTANTIATE_TEST_SUITE_P(Content, Mp3File, testing::ValuesIn(mp3Files()), caseName);

INSTANTIATE_TEST_SUITE_P(Content, SoundFile,
                         testing::ValuesIn(withRole({Role::Note, Role::Voice, Role::Effect,
                                                     Role::Call, Role::Song, Role::Loop})),
                         caseName);

// Each kind of sound at one loudness, so that nothing jumps out at a child: every note within
// 1 LU of the others, the rhymes likewise (as loud as the playing), the menu's music a
// background, voices and effects near theirs, and no file's true peak above -3 dBTP.
const content_check::LoudnessWindow& windowOf(Role role) {
  switch (role) {
    case Role::Note:
      return content_check::kNoteLoudness;
    case Role::Song:
      return content_check::kSongLoudness;
    case Role::Loop:
      return content_check::kMusicLoudness;
    case Role::Call:
      return content_check::kCallLoudness;
    default:
      return content_check::kVoiceLoudness;
  }
}

class SoundLoudness : public testing::TestWithParam<ContentFile> {};

TEST_P(SoundLoudness, IsInsideItsKindsWindow) {
  const DecodedAudio audio = decodeAudio(pathOf(GetParam().name));
  ASSERT_TRUE(audio.ok()) << audio.error;
  EXPECT_EQ(
      content_check::checkLoudness(audio.samples, audio.sampleRate, windowOf(GetParam().role)), "")
      << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Content, SoundLoudness,
                         testing::ValuesIn(withRole({Role::Note, Role::Voice, Role::Effect,
                                                     Role::Call, Role::Song, Role::Loop})),
                         caseName);

TEST(Loudness, NotesLeftAsTheyWereMasteredFailTheirWindow) {
  // Two keys as they were before the pack was levelled, each mastered to -1.5 dBFS: the piano's
  // G 12 LU louder than the notes' level, the xylophone's C 4 LU louder, peaking at -1.5 dBTP.
  const DecodedAudio piano = decodeAudio(PMP_CONTENT_FIXTURES "/piano_white_key5-unlevelled.mp3");
  ASSERT_TRUE(piano.ok()) << piano.error;
  const std::string loud =
      content_check::checkLoudness(piano.samples, piano.sampleRate, content_check::kNoteLoudness);
  EXPECT_NE(loud.find("outside its kind's loudness"), std::string::npos) << loud;
  const DecodedAudio xylophone =
      decodeAudio(PMP_CONTENT_FIXTURES "/xylophone_sound1-unlevelled.mp3");
  ASSERT_TRUE(xylophone.ok()) << xylophone.error;
  const std::string peaky = content_check::checkLoudness(xylophone.samples, xylophone.sampleRate,
                                                         content_check::kNoteLoudness);
  EXPECT_NE(peaky.find("outside its kind's loudness"), std::string::npos) << peaky;
}

TEST(Loudness, MeasuresAKnownToneAsTheStandardSays) {
  // A 997 Hz sine at -20 dBFS peak reads -23.0 LUFS on one channel (BS.1770's own check, less
  // the 3 dB a second channel would add); its true peak is its peak.
  constexpr int kRate = 48000;
  std::vector<float> tone(kRate * 2);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 997.0 * double(i) / kRate));
  }
  const auto measured = content_check::measureLoudness(tone, kRate);
  ASSERT_TRUE(measured.has_value());
  EXPECT_NEAR(measured->lufs, -23.0, 0.1);
  EXPECT_NEAR(measured->truePeakDb, -20.0, 0.1);
  // A click of 40 ms is measured repeated over a second, not lost under the meter's gate.
  std::vector<float> click(tone.begin(), tone.begin() + kRate / 25);
  const auto short_ = content_check::measureLoudness(click, kRate);
  ASSERT_TRUE(short_.has_value());
  EXPECT_NEAR(short_->lufs, -23.0, 0.3);
  // Bursts near full scale in silence: at any loudness they are, their peak is too high.
  std::vector<float> bursts(kRate * 2, 0.0f);
  for (std::size_t start = 0; start + kRate / 100 < bursts.size(); start += kRate / 2) {
    for (std::size_t i = 0; i < kRate / 100; ++i) bursts[start + i] = 0.9f * tone[i] * 10.0f;
  }
  const auto level = content_check::measureLoudness(bursts, kRate);
  ASSERT_TRUE(level.has_value());
  const std::string fault = content_check::checkLoudness(bursts, kRate, {level->lufs, 0.5, 0});
  EXPECT_NE(fault.find("true peak"), std::string::npos) << fault;
}

TEST(Loudness, TheCheerIsNoLouderThanTheSongItEnds) {
  // Twinkle Twinkle's cheer rings out over its last two seconds, after the song's last chord:
  // no louder than the song before it (it was 4 LU louder before the pack was levelled).
  const DecodedAudio twinkle = decodeAudio(pathOf("Twinkle Twinkle Full Mix w cheer.mp3"));
  ASSERT_TRUE(twinkle.ok()) << twinkle.error;
  const auto cut = static_cast<std::size_t>(2.0 * twinkle.sampleRate);
  ASSERT_GT(twinkle.samples.size(), 4 * cut);
  const std::vector<float> song(twinkle.samples.begin(), twinkle.samples.end() - cut);
  const std::vector<float> cheer(twinkle.samples.end() - cut, twinkle.samples.end());
  const auto songLevel = content_check::measureLoudness(song, twinkle.sampleRate);
  const auto cheerLevel = content_check::measureLoudness(cheer, twinkle.sampleRate);
  ASSERT_TRUE(songLevel && cheerLevel);
  EXPECT_LE(cheerLevel->lufs, songLevel->lufs) << "the cheer jumps out of the song";
  // The cheer that ends a tune played along is no louder than the notes that played it.
  const DecodedAudio ending = decodeAudio(pathOf("Cheer.mp3"));
  ASSERT_TRUE(ending.ok()) << ending.error;
  const auto endingLevel = content_check::measureLoudness(ending.samples, ending.sampleRate);
  ASSERT_TRUE(endingLevel.has_value());
  EXPECT_LE(endingLevel->lufs, content_check::kNoteLoudness.lufs);
}

// Every rhyme card can be played along: the melodies file reads as the game reads it, and holds
// a tune for each card's song.
TEST(ContentPack, MelodiesHoldATuneForEveryRhymeCard) {
  std::ifstream in(pathOf("melodies.txt"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Melodies melodies;
  std::string error;
  ASSERT_TRUE(ParseMelodies(text.str(), melodies, error)) << error;
  for (const char* song :
       {"13_jingle_bells.mp3", "Twinkle Twinkle Full Mix w cheer.mp3", "Ring_a_ring_o_roses.mp4"}) {
    ASSERT_TRUE(melodies.count(song)) << song << " has no tune";
    EXPECT_GE(melodies.at(song).size(), 20u) << song;
  }
  EXPECT_EQ(melodies.size(), 3u);
  // Twinkle Twinkle starts as everyone knows it: C C G G A A G.
  std::vector<int> start;
  for (std::size_t i = 0; i < 7; ++i)
    start.push_back(melodies.at("Twinkle Twinkle Full Mix w cheer.mp3")[i].degree);
  EXPECT_EQ(start, (std::vector<int>{1, 1, 5, 5, 6, 6, 5}));
}

class NoteFile : public testing::TestWithParam<ContentFile> {};

TEST_P(NoteFile, StartsAtOnceAtItsPitch) {
  const ContentFile note = GetParam();
  const DecodedAudio audio = decodeAudio(pathOf(note.name));
  ASSERT_TRUE(audio.ok()) << audio.error;

  const auto attack = std::find_if(audio.samples.begin(), audio.samples.end(),
                                   [](float v) { return std::fabs(v) > 0.02f; });
  ASSERT_NE(attack, audio.samples.end()) << note.name << " never rises above -34 dB";
  const double attackMs = 1000.0 * double(attack - audio.samples.begin()) / audio.sampleRate;
  EXPECT_LE(attackMs, 5.0) << note.name << " is silent for " << attackMs << " ms before its attack";

  // No step from silence at the start (heard as a click on top of the attack), but the attack
  // itself within the first millisecond, rising to a good part of the note's peak. What is
  // left at the first sample is the encoder's noise, well below the 0.06 to 0.37 of full scale
  // that an unfaded start had.
  ASSERT_FALSE(audio.samples.empty());
  EXPECT_LE(std::fabs(audio.samples.front()), 0.03f) << note.name << " starts with a step";
  const auto firstMs = static_cast<std::size_t>(0.001 * audio.sampleRate);
  float early = 0.0f;
  for (std::size_t i = 0; i < firstMs && i < audio.samples.size(); ++i)
    early = std::max(early, std::fabs(audio.samples[i]));
  EXPECT_GE(early, 0.06f * peak(audio.samples))
      << note.name << " has no attack in its first millisecond";

  // A note that stops while still loud clicks at its end.
  const auto tail = static_cast<std::size_t>(0.03 * audio.sampleRate);
  EXPECT_LE(rms(audio.samples, audio.samples.size() - tail, tail), 0.01)
      << note.name << " has not faded out by its end";

  // Past the hammer or mallet noise, while the note rings.
  const auto from = static_cast<std::size_t>(0.05 * audio.sampleRate);
  const auto window = static_cast<std::size_t>(0.05 * audio.sampleRate);
  const auto hz = fundamentalHz(audio.samples, audio.sampleRate, from, window, 100.0, 2500.0);
  ASSERT_TRUE(hz.has_value()) << note.name << " has no clear pitch";
  const double semitones = 12.0 * std::log2(*hz / note.pitchHz);
  EXPECT_LT(std::fabs(semitones), 1.0)
      << note.name << " sounds at " << *hz << " Hz, expected " << note.pitchHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Content, NoteFile, testing::ValuesIn(withRole({Role::Note})), caseName);

// The keys' other voices stand in for the piano's notes: each in tune with the piano's note of
// its degree (within 5 cents, both measured alike) and as loud (within 1 LU over a strike's
// first 0.5 s), so that a parent's switch of voice changes the sound, not the tune or the level.
class VoiceNote : public testing::TestWithParam<int> {};

TEST_P(VoiceNote, IsOnThePianosPitchAndLevel) {
  const int degree = GetParam();
  const std::string piano = "piano_white_key" + std::to_string(degree) + ".mp3";
  const DecodedAudio reference = decodeAudio(pathOf(piano));
  ASSERT_TRUE(reference.ok()) << reference.error;
  const auto measure = [](const DecodedAudio& audio) {
    const auto at = [&](double seconds) {
      return static_cast<std::size_t>(seconds * audio.sampleRate);
    };
    return steadyHz(audio.samples, audio.sampleRate, at(0.1), at(0.2));
  };
  const auto pianoHz = measure(reference);
  ASSERT_TRUE(pianoHz.has_value()) << piano << " has no clear pitch";
  const auto pianoLevel = content_check::measureLoudness(reference.samples, reference.sampleRate,
                                                         content_check::kNoteLoudness.window);
  ASSERT_TRUE(pianoLevel.has_value());
  for (const char* voice : {"musicbox", "bells", "cat"}) {
    const std::string name = std::string(voice) + "_key" + std::to_string(degree) + ".mp3";
    const DecodedAudio audio = decodeAudio(pathOf(name));
    ASSERT_TRUE(audio.ok()) << audio.error;
    const auto hz = measure(audio);
    ASSERT_TRUE(hz.has_value()) << name << " has no clear pitch";
    const double cents = 1200.0 * std::log2(*hz / *pianoHz);
    EXPECT_LE(std::fabs(cents), 5.0)
        << name << " sounds at " << *hz << " Hz, the piano's " << *pianoHz << " Hz";
    const auto level = content_check::measureLoudness(audio.samples, audio.sampleRate,
                                                      content_check::kNoteLoudness.window);
    ASSERT_TRUE(level.has_value());
    EXPECT_LE(std::fabs(level->lufs - pianoLevel->lufs), 1.0)
        << name << " at " << level->lufs << " LUFS, the piano's " << pianoLevel->lufs;
    EXPECT_LE(level->truePeakDb, content_check::kMostTruePeakDb) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Content, VoiceNote, testing::Range(1, 9));

TEST(PitchMeasure, FindsTheFundamentalUnderStrongOvertones) {
  const int rate = 44100;
  for (double hz : {kC4, kA4, kC6}) {
    std::vector<float> tone(rate / 4);
    for (std::size_t i = 0; i < tone.size(); ++i) {
      const double t = double(i) / rate;
      tone[i] = float(0.3 * std::sin(2 * std::numbers::pi * hz * t) +
                      0.5 * std::sin(2 * std::numbers::pi * 2 * hz * t) +
                      0.4 * std::sin(2 * std::numbers::pi * 3 * hz * t));
    }
    const auto found = fundamentalHz(tone, rate, 2000, 2205, 100.0, 2500.0);
    ASSERT_TRUE(found.has_value()) << hz;
    EXPECT_NEAR(*found, hz, hz * 0.01);
  }
  const std::vector<float> silence(rate / 4, 0.0f);
  EXPECT_FALSE(fundamentalHz(silence, rate, 2000, 2205, 100.0, 2500.0).has_value());
}

// The menu music loops for ever: its last sample must run on into its first without a
// click, and neither end may be a gap of silence.
TEST(MenuMusic, LoopsWithoutClickOrGap) {
  const DecodedAudio audio = decodeAudio(pathOf("MainSound.mp3"));
  ASSERT_TRUE(audio.ok()) << audio.error;
  const std::vector<float>& x = audio.samples;
  double step = 0;
  for (std::size_t i = 1; i < x.size(); ++i) step += std::fabs(double(x[i]) - x[i - 1]);
  step /= double(x.size() - 1);
  const double seam = std::fabs(double(x.front()) - x.back());
  EXPECT_LE(seam, 3 * step) << "the loop jumps by " << seam << " where a step is about " << step;
  const auto edge = static_cast<std::size_t>(0.05 * audio.sampleRate);
  EXPECT_GE(rms(x, 0, edge), 0.003) << "the loop starts with silence";
  EXPECT_GE(rms(x, x.size() - edge, edge), 0.003) << "the loop ends with silence";
}

TEST(AudioDecoder, ReportsFilesThatDoNotDecode) {
  const fs::path dir = fs::temp_directory_path() / ("content_tests_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string garbage = (dir / "garbage.mp3").string();
  {
    std::ofstream out(garbage, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) & 0x7f));
  }
  const std::string empty = (dir / "empty.mp4").string();
  std::ofstream(empty).close();
  const std::string missing = (dir / "missing.mp3").string();

  for (const std::string& path : {garbage, empty, missing}) {
    const DecodedAudio audio = decodeAudio(path);
    EXPECT_FALSE(audio.ok()) << path << " decoded";
    EXPECT_NE(audio.error.find(path), std::string::npos) << audio.error;
    EXPECT_TRUE(audio.samples.empty());
  }
  fs::remove_all(dir);
}

}  // namespace
