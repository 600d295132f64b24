// The OpenGL ES 2.0 renderer against SDL's software renderer: every screen of the game drawn
// off-screen by both agrees pixel for pixel within a small tolerance. Mesa's software GL
// (llvmpipe) runs it with no display and no graphics card.
//
// Why a tolerance: the two filter a scaled or turned picture differently (GL samples the
// texture bilinearly at each pixel's centre; SDL's software scaler steps through the source in
// fixed point) and round their blending differently: by a level or two of 255 on the
// pictures' soft edges, and by more on the high-contrast edges of pictures scaled or turned.
// The tolerance: a mean of 2.5 levels over the frame, and at most 2 % of its pixels off by more
// than 40 levels in a channel. A picture in the wrong place, the wrong order, the wrong opacity
// or the wrong colour channel differs by far more, over far more pixels (checked below).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LoadingScreen.h"
#include "MainMenu.h"
#include "PlayArea.h"
#include "engine/Game.h"
#include "engine/desktop/DesktopWindow.h"
#include "engine/desktop/Offscreen.h"
#include "engine/gles2/Gles2Renderer.h"

namespace {

struct Difference {
  double meanLevels = 0.0;   // mean of the largest channel difference, in levels of 255
  double farFraction = 0.0;  // pixels off by more than kFar levels in a channel
};
constexpr int kFar = 40;

Difference compare(const engine::desktop::Frame& a, const engine::desktop::Frame& b) {
  Difference d;
  long far = 0;
  double total = 0;
  for (std::size_t i = 0; i < a.argb.size(); ++i) {
    int largest = 0;
    for (int shift : {0, 8, 16}) {
      const int x = static_cast<int>((a.argb[i] >> shift) & 0xFF);
      const int y = static_cast<int>((b.argb[i] >> shift) & 0xFF);
      largest = std::max(largest, std::abs(x - y));
    }
    total += largest;
    far += largest > kFar ? 1 : 0;
  }
  d.meanLevels = total / static_cast<double>(a.argb.size());
  d.farFraction = static_cast<double>(far) / static_cast<double>(a.argb.size());
  return d;
}

class Gles2Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setWinSize({1136, 640});
    engine::setContentRoot(PMP_CONTENT_DIR);
    std::string error;
    opened_ = window_.open("gles2 test", {{1136, 640}, false, true}, &error);
    if (!opened_) GTEST_SKIP() << "no OpenGL ES 2.0 here: " << error;
    ASSERT_TRUE(window_.usesGles2());
  }
  void TearDown() override { engine::Director::getInstance()->reset(); }

  // The scene as it stands after `seconds`, drawn by both renderers.
  Difference drawBoth(engine::Layer* layer, double seconds, std::size_t* drawCalls = nullptr) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(scene);
    for (double t = 0; t < seconds; t += 1.0 / 60) director->runFrame(1.0 / 60);
    engine::desktop::Frame software;
    engine::desktop::Frame gl;
    std::string error;
    EXPECT_TRUE(engine::desktop::renderSceneToFrame(scene, {1136, 640}, software, &error)) << error;
    window_.drawing().drawScene(scene);
    EXPECT_TRUE(window_.readFrame(gl, &error)) << error;
    if (const char* dump = std::getenv("PMP_GLES2_DIFF")) {
      // For a person looking into a difference: both frames as PPM pictures.
      for (const auto* frame : {&software, &gl}) {
        const std::string path = std::string(dump) + (frame == &gl ? "-gl.ppm" : "-sw.ppm");
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
          std::fprintf(out, "P6 %d %d 255\n", frame->width, frame->height);
          for (std::uint32_t p : frame->argb) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                          static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, out);
          }
          std::fclose(out);
        }
      }
    }
    if (drawCalls != nullptr) {
      *drawCalls = static_cast<engine::gles2::Gles2Renderer&>(window_.drawing()).drawCalls();
    }
    EXPECT_EQ(gl.width, software.width);
    EXPECT_EQ(gl.height, software.height);
    if (gl.argb.size() != software.argb.size()) return {255, 1};
    return compare(gl, software);
  }

  engine::desktop::DesktopWindow window_;
  bool opened_ = false;
};

TEST_F(Gles2Drawing, EveryScreenAgreesWithTheSoftwareRenderer) {
  struct Screen {
    const char* name;
    engine::Layer* (*make)();
    double seconds;
  };
  const Screen screens[] = {
      {"loading screen", [] { return static_cast<engine::Layer*>(LoadingScreen::create()); }, 0.1},
      {"main menu, entering", [] { return static_cast<engine::Layer*>(MainMenu::create()); }, 1.3},
      {"main menu, at rest", [] { return static_cast<engine::Layer*>(MainMenu::create()); }, 6.0},
      {"play area", [] { return static_cast<engine::Layer*>(PlayArea::create()); }, 0.5},
  };
  for (const Screen& screen : screens) {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setWinSize({1136, 640});
    const Difference d = drawBoth(screen.make(), screen.seconds);
    std::printf(
        "gles2 against software, %s: mean %.2f levels, %.3f %% of pixels off by more "
        "than %d\n",
        screen.name, d.meanLevels, 100.0 * d.farFraction, kFar);
    // Measured: at most 0.03 levels and no far pixel on screens at rest; 1.6 levels and 1.4 %
    // of pixels on the menu's wobbling title and buttons (scaled every frame) and its turning
    // stars, where the two scalers' filtering meets high-contrast edges.
    EXPECT_LT(d.meanLevels, 2.5) << screen.name;
    EXPECT_LT(d.farFraction, 0.02) << screen.name;
  }
}

// The comparison can fail: a scene drawn wrong (here with its background left out) is far off.
TEST_F(Gles2Drawing, AWrongDrawingIsFarOff) {
  PlayArea* area = PlayArea::create();
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(area);
  engine::Director::getInstance()->runWithScene(scene);
  engine::Director::getInstance()->runFrame(1.0 / 60);
  engine::desktop::Frame software;
  std::string error;
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, {1136, 640}, software, &error));
  area->BG_Playarea->setVisible(false);
  window_.drawing().drawScene(scene);
  engine::desktop::Frame gl;
  ASSERT_TRUE(window_.readFrame(gl, &error));
  const Difference d = compare(gl, software);
  EXPECT_GT(d.farFraction, 0.05);
}

// Sprites of one picture one after another go in one draw call: the play area's eleven lights
// and keys share few pictures, so the calls are fewer than the sprites.
TEST_F(Gles2Drawing, ConsecutiveSpritesOfOnePictureShareADrawCall) {
  engine::Node* layer = engine::Layer::create();
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(layer);
  for (int i = 0; i < 500; ++i) {
    engine::Sprite* star = engine::Sprite::create("Star_2.png");
    star->setPosition(static_cast<float>(i % 50) * 22.0f, static_cast<float>(i / 50) * 60.0f);
    layer->addChild(star);
  }
  engine::Director::getInstance()->runWithScene(scene);
  engine::Director::getInstance()->runFrame(1.0 / 60);
  auto& gl = static_cast<engine::gles2::Gles2Renderer&>(window_.drawing());
  gl.drawScene(scene);
  EXPECT_EQ(gl.spritesDrawn(), 500u);
  EXPECT_EQ(gl.drawCalls(), 1u);
  EXPECT_EQ(gl.uploads(), 1u) << "one picture, uploaded once";
  gl.drawScene(scene);
  EXPECT_EQ(gl.uploads(), 1u) << "and not again";
  // Emptying the texture cache drops the uploads; the next drawing uploads anew.
  engine::Director::getInstance()->reset();
}

// Where the buffer still holds the last frame (EGL's buffer age 1), drawing only what changed,
// under a scissor, gives the frame drawn whole: the animated main menu, every frame of ten
// seconds (its entrance, wobbles, the walking Santa and bursts of stars).
TEST_F(Gles2Drawing, AKeptBufferRedrawnUnderAScissorIsTheFrameDrawnWhole) {
  auto& gl = static_cast<engine::gles2::Gles2Renderer&>(window_.drawing());
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(MainMenu::create());
  engine::Director* director = engine::Director::getInstance();
  director->setRenderer(&gl);
  director->runWithScene(scene);
  int partly = 0;
  int frames = 0;
  std::string failure;
  for (int i = 0; i < 600 && failure.empty(); ++i) {
    gl.setBufferAge(1);  // nothing is swapped here: the buffer keeps what was drawn
    director->runFrame(1.0 / 60);
    if (!director->lastFrameDrew()) continue;
    ++frames;
    if (!gl.drewWhole()) ++partly;
    engine::desktop::Frame scissored;
    engine::desktop::Frame whole;
    std::string error;
    ASSERT_TRUE(window_.readFrame(scissored, &error)) << error;
    gl.setBufferAge(0);  // the same frame drawn whole
    gl.drawScene(scene);
    ASSERT_TRUE(window_.readFrame(whole, &error)) << error;
    if (scissored.argb != whole.argb) {
      std::size_t differ = 0;
      for (std::size_t p = 0; p < whole.argb.size(); ++p)
        differ += scissored.argb[p] != whole.argb[p];
      failure = "frame " + std::to_string(i) + ": " + std::to_string(differ) + " pixels differ";
    }
  }
  director->setRenderer(nullptr);
  EXPECT_EQ(failure, "");
  EXPECT_GT(partly, frames / 2) << "most of " << frames << " frames drew only what changed";
}

// A finger on a window drawn with GL lands on the GL drawable's pixel under it, as with SDL's
// renderer.
TEST_F(Gles2Drawing, PointsMapToTheDrawablesPixels) {
  const engine::Vec2 pixel = window_.windowToPixel({568, 320});
  EXPECT_FLOAT_EQ(pixel.x, 568.0f);
  EXPECT_FLOAT_EQ(pixel.y, 320.0f);
}

}  // namespace
