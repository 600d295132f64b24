// Drawing only what changed is drawing it whole: two software surfaces, each with its own scene
// renderer, are drawn frame by frame through a scripted minute of the game (the loading screen,
// the animated main menu, the play area with its keys, cards, fan-out, instruments and a tune
// played along to its ending, and back); one redraws only each frame's damage, the other every
// frame whole, and after every frame both hold the same pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "GameStage.h"
#include "MainMenu.h"
#include "PlayArea.h"
#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/desktop/SceneRenderer.h"

namespace {

using engine::desktop::SceneRenderer;

// A software surface and its scene renderer.
struct Output {
  Output(int width, int height, bool damage) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer != nullptr) {
      scene = std::make_unique<SceneRenderer>(renderer, engine::Viewport{});
      scene->setDamageDrawing(damage);
    }
  }
  ~Output() {
    scene.reset();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SceneRenderer> scene;
};

// Both outputs get every viewport and invalidation; the damage drawing gets every frame, the
// whole drawing the frames that are compared (it draws everything each time: it needs no other).
class Twin : public engine::Renderer {
 public:
  Twin(SceneRenderer& a, SceneRenderer& b) : a_(a), b_(b) {}
  void drawScene(engine::Scene* scene) override {
    a_.drawScene(scene);
    if (wholeToo) b_.drawScene(scene);
    ++frames;
  }
  bool wholeToo = true;
  void setViewport(const engine::Viewport& viewport, engine::Size pixels) override {
    a_.setViewport(viewport, pixels);
    b_.setViewport(viewport, pixels);
  }
  void invalidate() override {
    a_.invalidate();
    b_.invalidate();
  }
  int frames = 0;

 private:
  SceneRenderer& a_;
  SceneRenderer& b_;
};

// The first pixel where two surfaces differ, and how many do; empty when none.
std::string difference(SDL_Surface* a, SDL_Surface* b) {
  int count = 0;
  std::string first;
  for (int y = 0; y < a->h; ++y) {
    const auto* rowA = reinterpret_cast<const Uint32*>(static_cast<const char*>(a->pixels) +
                                                       static_cast<long>(y) * a->pitch);
    const auto* rowB = reinterpret_cast<const Uint32*>(static_cast<const char*>(b->pixels) +
                                                       static_cast<long>(y) * b->pitch);
    if (std::memcmp(rowA, rowB, static_cast<std::size_t>(a->w) * 4) == 0) continue;
    for (int x = 0; x < a->w; ++x) {
      if (rowA[x] == rowB[x]) continue;
      if (count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "at (%d, %d): %08x by damage, %08x whole", x, y, rowA[x],
                      rowB[x]);
        first = text;
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, first " + first;
}

class DamageDrawing : public ::testing::TestWithParam<engine::Size> {};

// Under the sanitizers (ten times slower) every fourth frame drawn is compared, the same minute
// played: the damage drawing still draws every frame.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kCompareEvery = 4;
#else
constexpr int kCompareEvery = 1;
#endif

TEST_P(DamageDrawing, EveryFrameOfAMinuteIsTheFrameDrawnWhole) {
  const engine::Size size = GetParam();
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  Output damage(width, height, true);
  Output whole(width, height, false);
  ASSERT_NE(damage.scene, nullptr) << SDL_GetError();
  ASSERT_NE(whole.scene, nullptr) << SDL_GetError();
  Twin twin(*damage.scene, *whole.scene);

  pmp::test::GameStage stage;
  stage.platform.setWindowSize(size.width, size.height);
  stage.platform.preset("PlayAlong", true);
  stage.platform.useRenderer(&twin);
  stage.launch();

  int compared = 0;
  int partly = 0;
  std::string failure;
  const auto run = [&](double seconds) {
    const std::uint64_t frames = stage.platform.framesFor(seconds);
    for (std::uint64_t i = 0; i < frames && failure.empty(); ++i) {
      const int before = twin.frames;
      twin.wholeToo = (before + 1) % kCompareEvery == 0;
      stage.platform.frames(1);
      if (twin.frames == before || !twin.wholeToo) continue;  // nothing drawn, or not compared
      SDL_RenderFlush(damage.renderer);
      SDL_RenderFlush(whole.renderer);
      ++compared;
      if (!damage.scene->drewWhole()) ++partly;
      const std::string diff = difference(damage.surface, whole.surface);
      if (!diff.empty()) {
        failure = "frame " + std::to_string(stage.platform.frame()) + " (t " +
                  std::to_string(stage.platform.time()) + " s): " + diff;
      }
    }
  };
  // A tap on a node of the running screen, at its centre.
  const auto tap = [&](const engine::Node* node) {
    ASSERT_NE(node, nullptr);
    const engine::Rect box = node->getBoundingBox();
    const engine::Vec2 centre = node->getParent()->convertToWorldSpace(
        engine::Vec2{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2});
    stage.platform.tap({centre.x, size.height - centre.y});
  };

  run(12.0);  // the loading screen, the menu's entrance, the menu at play
  MainMenu* menu = pmp::test::runningScreen<MainMenu>();
  ASSERT_NE(menu, nullptr);
  tap(menu->Bt_Play);
  run(4.0);
  PlayArea* area = pmp::test::runningScreen<PlayArea>();
  ASSERT_NE(area, nullptr) << failure;
  for (int n = 1; n <= 11 && failure.empty(); ++n) {
    tap(area->KeyAt(n));
    run(0.3);
  }
  tap(area->Bt_Setting);  // the fan-out, open and closed
  run(1.5);
  tap(area->Bt_Setting);
  run(1.5);
  tap(area->Xylophone);
  run(3.0);
  for (int n = 11; n >= 1 && failure.empty(); --n) {
    tap(area->KeyAt(n));
    run(0.25);
  }
  tap(area->Rhymes_2);  // Twinkle Twinkle played along, key by key, to its ending
  run(1.0);
  int notes = 0;
  for (; notes < 80 && area->playAlong.Playing() && failure.empty(); ++notes) {
    tap(area->playAlong.Glow());
    run(0.2);
  }
  EXPECT_FALSE(area->playAlong.Playing()) << "the tune played through: " << notes << " notes";
  run(4.0);  // the ending's stars and hops
  tap(area->Bt_Setting);
  run(1.0);
  tap(area->Bt_Back);
  run(15.0);  // the main menu again

  EXPECT_EQ(failure, "");
  EXPECT_GT(compared, 1500 / kCompareEvery) << "frames drawn and compared";
  EXPECT_GT(partly, compared / 2) << "most frames redraw only what changed";
}

INSTANTIATE_TEST_SUITE_P(Sizes, DamageDrawing,
                         // The last so wide that its backgrounds are scaled only where they
                         // show (each more than four outputs when scaled whole).
                         ::testing::Values(engine::Size{1136.0f, 640.0f},
                                           engine::Size{568.0f, 320.0f},
                                           engine::Size{3000.0f, 240.0f}),
                         [](const ::testing::TestParamInfo<engine::Size>& size) {
                           return std::to_string(static_cast<int>(size.param.width)) + "x" +
                                  std::to_string(static_cast<int>(size.param.height));
                         });

}  // namespace
