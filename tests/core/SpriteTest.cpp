#include <sys/stat.h>

#include <fstream>

#include "CoreFixture.h"

namespace coretest {
namespace {

using namespace engine;

using SpriteTest = CoreTest;

TEST_F(SpriteTest, ContentSizeIsThePicturesPixelSize) {
  Sprite* png = Sprite::create("red.png");
  Sprite* jpeg = Sprite::create("blue.jpg");
  EXPECT_EQ(png->getContentSize(), (Size{20, 10}));
  EXPECT_EQ(jpeg->getContentSize(), (Size{30, 40}));
  EXPECT_EQ(png->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(png->getPictureFile(), "red.png");
  // The texture knows the resolved path, while the sprite keeps the bare name it was asked for.
  EXPECT_EQ(png->getTexture()->getPath(), (content_ / "red.png").string());
  EXPECT_TRUE(observer_.lines.empty());
}

struct BadPicture {
  const char* name;
  // A std::string and not a char pointer, because the contents may hold zero bytes.
  std::string bytes;  // written as the file; "-" for no file at all
  const char* warning;
  friend void PrintTo(const BadPicture& c, std::ostream* os) { *os << c.name; }
};

class BadPictureTest : public CoreTest, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(BadPictureTest, GivesSizeZeroAndWarnsOncePerFile) {
  const BadPicture& c = GetParam();
  if (c.bytes != "-") writeFile(c.name, c.bytes);
  for (int i = 0; i < 3; ++i) {
    Sprite* sprite = Sprite::create(c.name);
    // A bad picture still yields a sprite, only one of size zero with an invalid texture.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (Size{0, 0}));
    EXPECT_FALSE(sprite->getTexture()->valid());
    // Without the purge the cache would answer the second and third request, and the limit of one
    // warning per file would go untested.
    director()->purgeTextureCache();  // a new scene asks again; still one warning
  }
  EXPECT_EQ(observer_.count(c.warning), 1u);
  EXPECT_EQ(observer_.lines.size(), 4u);  // the warning and three purges
}

// These two must stay above the table, which cuts pieces from them: objects in one source file are
// initialised in the order they are written.
const std::string kPng = pngHeader(20, 10);
const std::string kJpeg = jpegHeader(30, 40);

// Each row breaks one thing. PNG keeps the width in bytes 16 to 19 and the height in 20 to 23, so
// 20 bytes end just before the height. 0x80000000 is one more than a signed 32-bit int can hold.
// The JPEG cut at 27 bytes still has the frame's height but not its width. A segment length of 1
// is impossible, as the length counts its own two bytes.
const BadPicture kBadPictures[] = {
    {"missing.png", "-", "warning: picture not found: missing.png"},
    {"text.png", "not a picture at all", "warning: picture unreadable: text.png"},
    {"empty.png", "", "warning: picture unreadable: empty.png"},
    {"cutPng.png", kPng.substr(0, 20), "warning: picture unreadable: cutPng.png"},
    {"zeroWide.png", pngHeader(0, 10), "warning: picture unreadable: zeroWide.png"},
    {"huge.png", pngHeader(0x80000000u, 1), "warning: picture unreadable: huge.png"},
    {"cutJpeg.jpg", kJpeg.substr(0, 27), "warning: picture unreadable: cutJpeg.jpg"},
    {"noFrame.jpg", std::string("\xff\xd8\xff\xd9", 4), "warning: picture unreadable: noFrame.jpg"},
    {"badSegment.jpg", std::string("\xff\xd8\xff\xe0\x00\x01", 6),
     "warning: picture unreadable: badSegment.jpg"},
    {"gif.png", "GIF89a\x01\x00\x01\x00", "warning: picture unreadable: gif.png"},
};

INSTANTIATE_TEST_SUITE_P(Pictures, BadPictureTest, ::testing::ValuesIn(kBadPictures),
                         [](const ::testing::TestParamInfo<BadPicture>& param) {
                           std::string name = param.param.name;
                           // Test names may not contain a dot, so "missing.png" becomes "missing";
                           // the part before the dot must therefore be unique in the table.
                           return name.substr(0, name.find('.'));
                         });

// A FIFO would block whoever opens it until something writes to it: only regular files are
// pictures, so the game starts with a missing picture instead of hanging.
TEST_F(SpriteTest, AFifoInPlaceOfAPictureIsAMissingPicture) {
  // An assertion that stops the test: with no FIFO in place the checks below would pass for a file
  // that is merely absent.
  ASSERT_EQ(::mkfifo((content_ / "fifo.png").c_str(), 0600), 0);
  Sprite* sprite = Sprite::create("fifo.png");
  EXPECT_EQ(sprite->getContentSize(), (Size{0, 0}));
  EXPECT_EQ(observer_.count("warning: picture not found: fifo.png"), 1u);
  int w = 0;
  int h = 0;
  // The reader must refuse the FIFO by itself too, not only when reached through a sprite.
  EXPECT_FALSE(readPictureSize((content_ / "fifo.png").string(), w, h));
}

// On a screen of 2 pixels a point the double-size picture stands in for its picture only when
// it is exactly twice its size; any other (of another size, empty, foreign) is passed over for
// the picture itself with one warning naming it, so the layout never changes.
TEST_F(SpriteTest, ADoubleSizePictureIsTakenOnlyAtExactlyTwiceTheSize) {
  std::filesystem::create_directories(content_ / "2x");
  const struct {
    const char* name;
    std::string doubled;  // the bytes of 2x/red.png
    int density;
    const char* warning;  // part of the one warning; "" for none
  } cases[] = {
      {"twice", pngHeader(40, 20), 2, ""},
      {"another size", pngHeader(1136, 640), 1,
       "2x/red.png is 1136 x 640 pixels, not twice red.png's 20 x 10; red.png is drawn"},
      {"half again", pngHeader(30, 15), 1, "not twice"},
      {"empty", "", 1, "double-size picture unreadable: 2x/red.png"},
      {"foreign", "GIF89a", 1, "double-size picture unreadable: 2x/red.png"},
  };
  engine::setPixelsPerPoint(2.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("2x/red.png", c.doubled);
    director()->getTextureCache()->reset();
    observer_.lines.clear();
    for (int i = 0; i < 2; ++i) {
      Sprite* sprite = Sprite::create("red.png");
      EXPECT_EQ(sprite->getContentSize(), (Size{20, 10}));
      EXPECT_EQ(sprite->getTexture()->getDensity(), c.density);
      EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 20 * c.density);
    }
    if (std::string(c.warning).empty()) {
      EXPECT_TRUE(observer_.lines.empty()) << observer_.lines.front();
    } else {
      ASSERT_EQ(observer_.lines.size(), 1u);
      EXPECT_NE(observer_.lines[0].find(c.warning), std::string::npos) << observer_.lines[0];
    }
  }
  engine::setPixelsPerPoint(1.0f);
}

TEST_F(SpriteTest, RepicturingTakesTheNewSize) {
  Sprite* sprite = Sprite::create("red.png");
  sprite->setTexture("blue.jpg");
  EXPECT_EQ(sprite->getContentSize(), (Size{30, 40}));
  EXPECT_EQ(sprite->getPictureFile(), "blue.jpg");
  sprite->setTexture("missing.png");
  // The failed picture must not leave the old 30 by 40 behind.
  EXPECT_EQ(sprite->getContentSize(), (Size{0, 0}));
  sprite->setTexture(director()->getTextureCache()->addImage("red.png"));
  EXPECT_EQ(sprite->getContentSize(), (Size{20, 10}));
  // The cast names the overload that takes a texture; null clears the file name and the size
  // together.
  sprite->setTexture(static_cast<Texture*>(nullptr));
  EXPECT_EQ(sprite->getPictureFile(), "");
  EXPECT_EQ(sprite->getContentSize(), (Size{0, 0}));
}

TEST_F(SpriteTest, PurgeDropsOnlyTheCachesReferences) {
  Sprite* sprite = Sprite::create("red.png");
  // Keeps the sprite, and through it the texture, alive past the drain in frames(1).
  sprite->retain();
  Texture* shown = sprite->getTexture();
  TextureCache* cache = director()->getTextureCache();
  EXPECT_EQ(cache->addImage("red.png"), shown);
  EXPECT_EQ(cache->size(), 1u);
  // Once the pool is empty, only the cache and the sprite hold the texture, so exactly one
  // reference is left after the purge.
  frames(1);
  director()->purgeTextureCache();
  EXPECT_EQ(cache->size(), 0u);
  EXPECT_EQ(observer_.count("purge"), 1u);
  // The sprite's picture is alive and whole (ASan would see otherwise)...
  EXPECT_EQ(shown->referenceCount(), 1);
  EXPECT_EQ(shown->getPixelsWide(), 20);
  // ... and the next request reads the file again, into a texture of its own.
  writeFile("red.png", pngHeader(8, 8));
  // The file now says 8 by 8, so the width tells a new read from a remembered one.
  Texture* fresh = cache->addImage("red.png");
  EXPECT_NE(fresh, shown);
  EXPECT_EQ(fresh->getPixelsWide(), 8);
  sprite->release();
}

TEST_F(SpriteTest, ContentRootResolvesBareNames) {
  setContentRoot("pictures");
  EXPECT_EQ(contentPath("a.png"), "pictures/a.png");
  // A slash is added only where the root does not already end in one.
  setContentRoot("pictures/");
  EXPECT_EQ(contentPath("a.png"), "pictures/a.png");
  setContentRoot("");
  EXPECT_EQ(contentPath("a.png"), "a.png");
}

TEST(PictureSize, JpegWithProgressiveFrameAndFillBytes) {
  std::string bytes = jpegHeader(300, 200);
  // Has to come before the insertion below, which moves this byte from index 21 to 23.
  bytes[21] = '\xc2';               // the start of frame becomes progressive
  bytes.insert(20, "\xff\xff", 2);  // fill bytes before the marker
  const auto path = std::filesystem::temp_directory_path() / "core-test-progressive.jpg";
  {
    // The inner block closes the stream, so the bytes are on file before they are read back.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  int width = 0, height = 0;
  EXPECT_TRUE(readPictureSize(path.string(), width, height));
  // JPEG stores the height first; unequal sides make a swap show up.
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace coretest
