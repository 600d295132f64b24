#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "engine/Game.h"
#include "engine/desktop/ContentFolder.h"
#include "engine/desktop/Offscreen.h"
#include "engine/desktop/PictureCache.h"

namespace {

using engine::desktop::PictureCache;

// The first picture a screen needs is asked for while the worker is decoding it or about to:
// whoever comes second waits for the first, so every picture is decoded once.
TEST(PictureCache, APictureAskedForWhileTheWorkerHasItIsDecodedOnce) {
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(fixtures::writeQuarteredPng("cache" + std::to_string(i) + ".png", 1136, 640,
                                                0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0));
  }
  PictureCache& cache = PictureCache::instance();
  for (int round = 0; round < 10; ++round) {
    cache.clear();
    const std::size_t before = cache.decodeCount();
    cache.preload(paths);
    for (const std::string& path : paths) ASSERT_NE(cache.get(path), nullptr) << path;
    cache.waitForPreload();
    EXPECT_EQ(cache.decodeCount() - before, paths.size()) << "round " << round;
  }
  cache.clear();
}

// On SDL's software renderer a drawn picture's pixels are its texture's, not also the cache's:
// when the renderer goes (a screenshot's) a picture decoded ahead comes back, drawn the same
// the next time and not decoded again; one decoded on demand is let go.
TEST(PictureCache, ADrawnPicturesPixelsGoBackToTheCacheOnlyWhenItWasDecodedAhead) {
  engine::Director::getInstance()->reset();
  engine::setContentRoot(fixtures::tempDir());
  const std::string ahead = fixtures::writeQuarteredPng("ahead.png", 64, 32, 0xFF102030, 0xFF405060,
                                                        0xFF708090, 0xFFA0B0C0);
  const std::string onDemand = fixtures::writeQuarteredPng("shown.png", 64, 32, 0xFFC0B0A0,
                                                           0xFF908070, 0xFF605040, 0xFF302010);
  PictureCache& cache = PictureCache::instance();
  cache.clear();
  cache.preload({ahead});
  cache.waitForPreload();
  ASSERT_TRUE(cache.holds(ahead));
  engine::Scene* scene = engine::Scene::create();
  engine::Sprite* first = engine::Sprite::create("ahead.png");
  first->setPosition({40, 40});
  scene->addChild(first);
  engine::Sprite* second = engine::Sprite::create("shown.png");
  second->setPosition({120, 40});
  second->setScale(1.5f);  // drawn from a scaled copy of the texture's own pixels
  scene->addChild(second);
  const std::size_t decoded = cache.decodeCount();
  engine::desktop::Frame once;
  engine::desktop::Frame again;
  std::string error;
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, {200, 80}, once, &error)) << error;
  EXPECT_TRUE(cache.holds(ahead)) << "given back as the renderer went";
  EXPECT_FALSE(cache.holds(onDemand)) << "let go";
  EXPECT_EQ(cache.decodeCount(), decoded + 1) << "only the one not decoded ahead";
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, {200, 80}, again, &error)) << error;
  EXPECT_EQ(cache.decodeCount(), decoded + 2) << "the one let go, again; the other not";
  EXPECT_EQ(once.argb, again.argb);
  cache.clear();
  engine::Director::getInstance()->reset();
}

// The pictures decoded ahead are those the scenes will ask for: the double-size ones on a
// screen of two pixels a point.
TEST(PictureCache, TheDoubleSizePicturesAreDecodedAheadWhereTheScreenShowsThem) {
  const std::string root = fixtures::tempDir() + "/density";
  std::filesystem::create_directories(root + "/2x");
  engine::setContentRoot(root);
  fixtures::writeQuarteredPng("density/pic.png", 8, 8, 0xFF000000, 0xFF000000, 0xFF000000,
                              0xFF000000);
  fixtures::writeQuarteredPng("density/2x/pic.png", 16, 16, 0xFF000000, 0xFF000000, 0xFF000000,
                              0xFF000000);
  engine::setPixelsPerPoint(1.0f);
  EXPECT_EQ(engine::desktop::picturesToDecodeAhead(root),
            std::vector<std::string>{engine::contentPath("pic.png")});
  engine::setPixelsPerPoint(2.0f);
  EXPECT_EQ(engine::desktop::picturesToDecodeAhead(root),
            std::vector<std::string>{engine::contentPath("2x/pic.png")});
  engine::setPixelsPerPoint(1.0f);
  engine::Director::getInstance()->reset();  // the textures made for their paths
}

}  // namespace
