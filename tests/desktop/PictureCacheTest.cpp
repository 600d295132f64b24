#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"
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

}  // namespace
