/*
 * Draws scenes into frames in memory and checks the pixels against the engine's own geometry, so
 * that what is seen and what a touch hits stay in agreement. The placement cases compare one
 * four-coloured picture with its node's transform; other tests cover opacity, failed requests,
 * letterboxing and the light of a struck key. World coordinates have their origin at the bottom
 * left and frames at the top left, so rows are flipped wherever the two meet. The Director and the
 * content root are shared by all tests, so those that rely on them set them up again first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Fixtures.h"
#include "PlayArea.h"
#include "engine/Game.h"
#include "engine/desktop/Offscreen.h"
#include "engine/desktop/SceneRenderer.h"

namespace {

using engine::Rect;
using engine::Vec2;
using engine::desktop::Frame;

// Pixels are read as alpha, red, green, blue from the highest byte down.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// Frames of this size have one pixel per world unit, so the tests compare world boxes with pixel
// positions without scaling.
constexpr engine::Size kWindow{400.0f, 300.0f};

// One case: a parent node's placement, then that of the picture inside it. The name becomes part
// of the test's name, so it must be unique and use only letters, digits and underscores.
struct Placement {
  const char* name;
  Vec2 parentPosition;
  float parentScaleX, parentScaleY, parentRotation;
  Vec2 position;
  Vec2 anchor;
  float scaleX, scaleY, rotation;
};

// Pictures are 40 x 20; every case keeps them inside the 400 x 300 window.
const Placement kPlacements[] = {
    {"centred", {0, 0}, 1, 1, 0, {200, 150}, {0.5f, 0.5f}, 2, 2, 0},
    {"anchored_bottom_left", {0, 0}, 1, 1, 0, {50, 60}, {0, 0}, 3, 2, 0},
    {"per_axis_scale", {0, 0}, 1, 1, 0, {200, 150}, {0.5f, 0.5f}, 4, 1.5f, 0},
    {"turned_90", {0, 0}, 1, 1, 0, {200, 150}, {0.5f, 0.5f}, 2, 2, 90},
    {"turned_30", {0, 0}, 1, 1, 0, {200, 150}, {0.5f, 0.5f}, 3, 3, 30},
    {"mirrored", {0, 0}, 1, 1, 0, {200, 150}, {0.5f, 0.5f}, -2, 2, 0},
    {"upside_down", {0, 0}, 1, 1, 0, {200, 150}, {0.25f, 0.75f}, 2, -3, 0},
    {"nested_scaled", {100, 80}, 1.5f, 1.5f, 0, {60, 40}, {0.5f, 0.5f}, 2, 2, 0},
    {"nested_turned_parent", {200, 150}, 1.2f, 1.2f, 45, {20, 10}, {0.5f, 0.5f}, 2, 2, -15},
    {"nested_half_turn", {150, 120}, 2, 2, 0, {30, 20}, {0.5f, 0.5f}, 1.5f, 1.5f, 180},
    {"skewed_by_parent", {200, 150}, 2, 1, 0, {0, 0}, {0.5f, 0.5f}, 2, 2, 45},
};

// Ignores alpha, so the opaque black background counts as unlit. Each of the four colours used has
// at least one full channel and counts as lit.
bool lit(std::uint32_t pixel) {
  return (pixel & 0x00FFFFFF) != 0;
}

// The screen pixel under a world point.
std::uint32_t pixelAt(const Frame& frame, Vec2 world) {
  // World y = 300 is row 0 and y = 150 is row 150. A point on the bottom edge, y = 0, would give
  // row 300, which the clamp brings back to the last row, 299.
  const int x = static_cast<int>(std::floor(world.x));
  const int y = static_cast<int>(std::floor(kWindow.height - world.y));
  return frame.at(std::clamp(x, 0, frame.width - 1), std::clamp(y, 0, frame.height - 1));
}

class DrawingTransform : public ::testing::TestWithParam<Placement> {
 protected:
  void SetUp() override {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setWinSize(kWindow);
    engine::setContentRoot(fixtures::tempDir());
    // The colours go in top row first: green and white above, red and blue below. Four different
    // quarters make every mirroring or turn visible.
    fixtures::writeQuarteredPng("quarters.png", 40, 20, kGreen, kWhite, kRed, kBlue);
  }
  void TearDown() override { engine::Director::getInstance()->reset(); }
};

TEST_P(DrawingTransform, PictureLandsOnTheCoreBoxesWithItsOrientation) {
  const Placement& p = GetParam();
  engine::Scene* scene = engine::Scene::create();
  engine::Node* parent = engine::Node::create();
  parent->setPosition(p.parentPosition);
  parent->setScaleX(p.parentScaleX);
  parent->setScaleY(p.parentScaleY);
  parent->setRotation(p.parentRotation);
  scene->addChild(parent);
  engine::Sprite* sprite = engine::Sprite::create("quarters.png");
  sprite->setPosition(p.position);
  sprite->setAnchorPoint(p.anchor);
  sprite->setScaleX(p.scaleX);
  sprite->setScaleY(p.scaleY);
  sprite->setRotation(p.rotation);
  parent->addChild(sprite);
  // Proves that the picture was really loaded, as the expected boxes below are built from its 40 x
  // 20 size.
  ASSERT_EQ(sprite->getContentSize().width, 40.0f);

  Frame frame;
  std::string error;
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, kWindow, frame, &error)) << error;

  // Starts inside out, so the first lit pixel sets all four sides. The check for lit pixels after
  // the loop keeps this start value from being compared.
  Rect drawn{1e9f, 1e9f, -1e9f, -1e9f};
  long litPixels = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (!lit(frame.at(x, y))) continue;
      ++litPixels;
      drawn.minX = std::min(drawn.minX, static_cast<float>(x));
      // A pixel covers the span from x to x + 1, so the right side takes the far edge; without the
      // 1 the box would come out a pixel too narrow.
      drawn.maxX = std::max(drawn.maxX, static_cast<float>(x + 1));
      // Back to world rows: origin bottom left.
      drawn.minY = std::min(drawn.minY, kWindow.height - static_cast<float>(y + 1));
      drawn.maxY = std::max(drawn.maxY, kWindow.height - static_cast<float>(y));
    }
  }
  ASSERT_GT(litPixels, 0);

  // The tight box of the picture as the hit tests see it.
  const engine::AffineTransform toWorld = sprite->getNodeToWorldTransform();
  // For the case "centred", 40 x 20 at scale 2 around (200, 150) gives x from 160 to 240 and y
  // from 130 to 170.
  const Rect tight = toWorld.apply(Rect{0, 0, 40, 20});
  // The sharp corner of a turned picture covers too little of its pixel to show: allow it.
  const bool turned = toWorld.b != 0.0f || toWorld.c != 0.0f;
  const float slack = turned ? 3.0f : 1.5f;
  EXPECT_NEAR(drawn.minX, tight.minX, slack);
  EXPECT_NEAR(drawn.maxX, tight.maxX, slack);
  EXPECT_NEAR(drawn.minY, tight.minY, slack);
  EXPECT_NEAR(drawn.maxY, tight.maxY, slack);

  // The core's bounding box (in the parent's space) carried to the world: exactly the drawn
  // box while the parent is not turned, a box around it when it is.
  const Rect core = parent->getNodeToWorldTransform().apply(sprite->getBoundingBox());
  if (p.parentRotation == 0.0f) {
    EXPECT_NEAR(drawn.minX, core.minX, slack);
    EXPECT_NEAR(drawn.maxX, core.maxX, slack);
    EXPECT_NEAR(drawn.minY, core.minY, slack);
    EXPECT_NEAR(drawn.maxY, core.maxY, slack);
  } else {
    EXPECT_LE(core.minX, drawn.minX + 1.5f);
    EXPECT_GE(core.maxX, drawn.maxX - 1.5f);
    EXPECT_LE(core.minY, drawn.minY + 1.5f);
    EXPECT_GE(core.maxY, drawn.maxY - 1.5f);
  }

  // A turned picture covers its own area, not its box's (its soft edges lose about a pixel).
  const double area = std::fabs(static_cast<double>(toWorld.a) * toWorld.d -
                                static_cast<double>(toWorld.b) * toWorld.c) *
                      40.0 * 20.0;
  // The area is the picture's 800 square units times the transform's determinant: at scale 2 by 2
  // that is 3200 pixels, give or take 96. A mirrored picture has a negative determinant, -4 for
  // scale -2 by 2, hence the absolute value.
  EXPECT_NEAR(static_cast<double>(litPixels), area, area * (turned ? 0.08 : 0.03));

  // Each quarter of the picture is where the transform puts it: nothing mirrored or turned
  // that should not be.
  EXPECT_EQ(pixelAt(frame, toWorld.apply(Vec2{10, 5})), kRed);
  EXPECT_EQ(pixelAt(frame, toWorld.apply(Vec2{30, 5})), kBlue);
  EXPECT_EQ(pixelAt(frame, toWorld.apply(Vec2{10, 15})), kGreen);
  EXPECT_EQ(pixelAt(frame, toWorld.apply(Vec2{30, 15})), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Placements, DrawingTransform, ::testing::ValuesIn(kPlacements),
                         [](const auto& placement) { return std::string(placement.param.name); });

TEST(Drawing, OpacityHidingAndMissingPicturesFollowTheParentChain) {
  engine::Director::getInstance()->reset();
  engine::Director::getInstance()->setWinSize(kWindow);
  engine::setContentRoot(fixtures::tempDir());
  fixtures::writeQuarteredPng("white.png", 40, 20, kWhite, kWhite, kWhite, kWhite);
  engine::Scene* scene = engine::Scene::create();
  engine::Node* half = engine::Node::create();
  // The parent draws nothing itself; its opacity shows only through the child.
  half->setOpacity(128);
  scene->addChild(half);
  engine::Sprite* faded = engine::Sprite::create("white.png");
  faded->setPosition(100, 150);
  faded->setOpacity(128);
  half->addChild(faded);
  engine::Node* hidden = engine::Node::create();
  // Only the parent is hidden. The sprite under it keeps its own visibility, so it stays dark only
  // if the drawing respects the chain above it.
  hidden->setVisible(false);
  scene->addChild(hidden);
  engine::Sprite* underHidden = engine::Sprite::create("white.png");
  underHidden->setPosition(200, 150);
  hidden->addChild(underHidden);
  // A picture that cannot be found must still give a node that can be placed and added, and that
  // leaves the background black.
  engine::Sprite* missing = engine::Sprite::create("no-such-picture.png");
  missing->setPosition(300, 150);
  scene->addChild(missing);

  Frame frame;
  std::string error;
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, kWindow, frame, &error)) << error;
  // 128/255 of 128/255 of white over black: about a quarter.
  const std::uint32_t blended = pixelAt(frame, {100, 150}) & 0xFF;
  // The expected value is about 64. If the parent's opacity were left out it would be about 128,
  // far beyond the tolerance of 3.
  EXPECT_NEAR(static_cast<double>(blended), 255.0 * (128.0 / 255) * (128.0 / 255), 3.0);
  EXPECT_EQ(pixelAt(frame, {200, 150}) & 0xFFFFFF, 0u);
  EXPECT_EQ(pixelAt(frame, {300, 150}) & 0xFFFFFF, 0u);
  engine::Director::getInstance()->reset();
}

// Tries a null scene, a window without area and a folder that does not exist, then a good request
// to show that the same scene can be written. The error text is cleared after each failure, so a
// message left by one call cannot pass for that of the next.
TEST(Offscreen, BadRequestsAreErrorsNotCrashes) {
  engine::Director::getInstance()->reset();
  engine::Scene* scene = engine::Scene::create();
  std::string error;
  EXPECT_FALSE(engine::desktop::renderSceneToPng(nullptr, kWindow, "/tmp/x.png", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(engine::desktop::renderSceneToPng(scene, {0, 0}, "/tmp/x.png", &error));
  EXPECT_NE(error.find("not drawable"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(engine::desktop::renderSceneToPng(scene, kWindow, "/no/such/folder/x.png", &error));
  EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos) << error;
  const std::string good = fixtures::tempDir() + "/good.png";
  EXPECT_TRUE(engine::desktop::renderSceneToPng(scene, kWindow, good, &error)) << error;
  int w = 0;
  int h = 0;
  // Reads the size back from the written file: a window of 400 x 300 points gives a picture of 400
  // x 300 pixels.
  EXPECT_TRUE(engine::readPictureSize(good, w, h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  engine::Director::getInstance()->reset();
}

// A letterboxed window maps a view point to the same spot of the scene that it draws at.
TEST(Viewport, LetterboxKeepsTouchesOnThePicture) {
  // The scale is the smaller of 1000 / 1136 and 1000 / 640, about 0.88. The picture is then about
  // 563 pixels high, leaving a bar of about 218 above and below.
  const auto viewport = engine::desktop::Viewport::fit({1136, 640}, {1000, 1000});
  EXPECT_FLOAT_EQ(viewport.pixelsPerPoint, 1000.0f / 1136.0f);
  EXPECT_FLOAT_EQ(viewport.offset.x, 0.0f);
  EXPECT_NEAR(viewport.offset.y, (1000.0 - 640.0 * 1000.0 / 1136.0) / 2.0, 1e-3);
  // Each point goes from the world to a pixel and back to the view, whose y runs downwards: world
  // (70, 500) must return as view (70, 140). The corners show that the bars are added and removed
  // by the same amount.
  for (const Vec2 world : {Vec2{0, 0}, Vec2{568, 320}, Vec2{1136, 640}, Vec2{70, 500}}) {
    const Vec2 pixel = viewport.worldToPixel(world);
    const Vec2 view = viewport.pixelToView(pixel);
    EXPECT_NEAR(view.x, world.x, 1e-3);
    EXPECT_NEAR(view.y, 640.0f - world.y, 1e-3);
  }
}

// The lit light of a struck key changes the picture at that key and nowhere near another.
TEST(PlayAreaPicture, StruckKeyShowsItsLight) {
  engine::Director* director = engine::Director::getInstance();
  director->reset();
  director->setWinSize({1136, 640});
  engine::setContentRoot(PMP_CONTENT_DIR);
  engine::Scene* scene = engine::Scene::create();
  engine::Layer* playArea = PlayArea::create();
  ASSERT_NE(playArea, nullptr);
  scene->addChild(playArea);
  director->runWithScene(scene);
  director->runFrame(0.0);

  engine::Node* key = playArea->findNamed("Key_3");
  engine::Node* light = playArea->findNamed("Light_Key_3");
  engine::Node* otherLight = playArea->findNamed("Light_Key_8");
  ASSERT_TRUE(key != nullptr && light != nullptr && otherLight != nullptr);
  // The light must start hidden, or the two pictures could not show that the touch lit it.
  ASSERT_FALSE(light->isVisible());

  Frame unlit;
  Frame lit;
  std::string error;
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, {1136, 640}, unlit, &error)) << error;
  const engine::Size size = key->getContentSize();
  const Vec2 centre = key->getNodeToWorldTransform().apply(Vec2{size.width / 2, size.height / 2});
  const std::vector<engine::Touch> touch{engine::Touch(0, {centre.x, 640.0f - centre.y})};
  director->getEventDispatcher()->dispatchTouches(engine::TouchPhase::Began, touch);
  // The finger is lifted before the next frame runs, so the light has to outlast the touch to be
  // seen in the second picture.
  director->getEventDispatcher()->dispatchTouches(engine::TouchPhase::Ended, touch);
  director->runFrame(1.0 / 60);
  ASSERT_TRUE(light->isVisible());
  ASSERT_TRUE(engine::desktop::renderSceneToFrame(scene, {1136, 640}, lit, &error)) << error;

  const engine::desktop::Viewport viewport =
      engine::desktop::Viewport::fit({1136, 640}, {1136, 640});
  // Counts the pixels in a node's box that differ between the two pictures, and hands back through
  // inside how many were compared. Looking only inside the box keeps movement elsewhere on the
  // screen out of the result.
  auto changedInside = [&](const engine::Node& node, long& inside) {
    const auto quad = engine::desktop::nodeQuadInPixels(node, viewport);
    // Corners 0 and 2 are opposite, and taking the smaller and larger of them works whichever
    // comes first. Rounding inwards leaves out partly covered edge pixels: a box from 10.3 to 50.7
    // is compared from 11 to 49.
    const int x0 = static_cast<int>(std::ceil(std::min(quad[0].x, quad[2].x)));
    const int x1 = static_cast<int>(std::floor(std::max(quad[0].x, quad[2].x)));
    const int y0 = static_cast<int>(std::ceil(std::min(quad[0].y, quad[2].y)));
    const int y1 = static_cast<int>(std::floor(std::max(quad[0].y, quad[2].y)));
    long changed = 0;
    inside = 0;
    // The limits are held to the picture, since a node may reach beyond the window.
    for (int y = std::max(y0, 0); y < std::min(y1, lit.height); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, lit.width); ++x) {
        ++inside;
        if (lit.at(x, y) != unlit.at(x, y)) ++changed;
      }
    }
    return changed;
  };
  long inside = 0;
  const long changedAtKey = changedInside(*light, inside);
  // A box of a few pixels would make the share below mean little.
  ASSERT_GT(inside, 100);
  EXPECT_GT(changedAtKey, inside / 5) << "the light of key 3 barely shows";
  // Not one pixel may differ here. The box comes from the node's geometry, so it can be taken for
  // a light that is not shown.
  EXPECT_EQ(changedInside(*otherLight, inside), 0) << "key 8 changed though it was not struck";
  director->reset();
}

}  // namespace
