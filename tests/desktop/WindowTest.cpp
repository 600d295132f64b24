#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlayArea.h"
#include "engine/Engine.h"
#include "engine/Game.h"
#include "engine/desktop/DesktopWindow.h"
#include "engine/headless/HeadlessPlatform.h"

namespace {

SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
    event.motion.which = 0;
  } else {
    event.button.x = x;
    event.button.y = y;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.which = 0;
  }
  return event;
}

// A window made square after the game laid itself out for 1136 x 640: the picture is scaled
// to fit with bars above and below, and a click lands on the picture under the pointer.
class ResizedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::string error;
    ASSERT_TRUE(window.open("My Game", {{1136, 640}, false}, &error)) << error;
    platform.useRenderer(&window.sceneRenderer());
    SDL_SetWindowSize(window.sdlWindow(), 800, 800);
    SDL_PumpEvents();
    engine().resized(window.outputPixels());
  }
  engine::Engine& engine() { return platform.engine(); }
  // What the engine sees of a mouse or finger event of the window.
  bool handle(const SDL_Event& event) { return input.handle(event, window, engine()); }

  engine::headless::HeadlessPlatform platform;  // the 1136 x 640 scene, drawn into the window
  engine::desktop::DesktopWindow window;
  engine::desktop::TouchInput input;
};

TEST_F(ResizedWindow, ViewPointsFollowTheLetterbox) {
  ASSERT_EQ(window.windowPoints().width, 800.0f);
  ASSERT_EQ(window.windowPoints().height, 800.0f);
  const float scale = 800.0f / 1136.0f;
  const float bar = (800.0f - 640.0f * scale) / 2.0f;
  auto toView = [&](engine::Vec2 point) {
    return engine().pixelToView(window.windowToPixel(point));
  };
  const engine::Vec2 centre = toView({400, 400});
  EXPECT_NEAR(centre.x, 568.0f, 0.01f);
  EXPECT_NEAR(centre.y, 320.0f, 0.01f);
  const engine::Vec2 corner = toView({0, bar});
  EXPECT_NEAR(corner.x, 0.0f, 0.01f);
  EXPECT_NEAR(corner.y, 0.0f, 0.01f);
  EXPECT_LT(toView({400, bar / 2}).y, 0.0f);  // on the bar: above the scene
}

TEST_F(ResizedWindow, ClickOnAKeysPictureStrikesThatKey) {
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(PlayArea::create());
  engine::Director::getInstance()->runWithScene(scene);
  engine::Director::getInstance()->runFrame(0.0);

  // Where key 4 is drawn in the window, from the drawing transform alone.
  engine::Node* key = scene->findNamed("Key_4");
  ASSERT_NE(key, nullptr);
  const auto quad = engine::desktop::nodeQuadInPixels(*key, window.sceneRenderer().viewport());
  const int x = static_cast<int>((quad[0].x + quad[2].x) / 2);
  const int y = static_cast<int>((quad[0].y + quad[2].y) / 2);

  EXPECT_TRUE(handle(mouse(SDL_MOUSEBUTTONDOWN, x, y)));
  EXPECT_TRUE(handle(mouse(SDL_MOUSEMOTION, x + 2, y)));
  EXPECT_TRUE(handle(mouse(SDL_MOUSEBUTTONUP, x + 2, y)));
  engine::Director::getInstance()->runFrame(1.0 / 60);
  for (int n = 1; n <= 11; ++n) {
    EXPECT_EQ(scene->findNamed("Light_Key_" + std::to_string(n))->isVisible(), n == 4)
        << "light " << n;
  }

  // The drawn frame has the bars: black above the scene, the scene's picture inside it.
  std::string error;
  const std::string shot = ::testing::TempDir() + "/resized.png";
  ASSERT_TRUE(window.saveScreenshot(shot, &error)) << error;
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->w, 800);
  EXPECT_EQ(pixels->h, 800);
  auto at = [&](int px, int py) {
    return reinterpret_cast<const Uint32*>(static_cast<const char*>(pixels->pixels) +
                                           static_cast<long>(py) * pixels->pitch)[px] &
           0xFFFFFF;
  };
  const int bar = static_cast<int>((800.0f - 640.0f * 800.0f / 1136.0f) / 2.0f);
  EXPECT_EQ(at(400, bar / 2), 0u);        // the bar above
  EXPECT_EQ(at(400, 800 - bar / 2), 0u);  // the bar below
  EXPECT_NE(at(400, bar + 5), 0u);        // the scene's background
  EXPECT_NE(at(x, y), 0u);                // the key
  SDL_FreeSurface(pixels);
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event event{};
  event.type = type;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = id;
  event.tfinger.x = x;
  event.tfinger.y = y;
  return event;
}

// Fingers of a touch screen are touches with the smallest free id; a move carries every finger
// down, the first one down first; began and ended carry the finger that came or went. The
// mouse SDL makes up from a finger is not a second touch.
TEST_F(ResizedWindow, FingersAreAllAtOnceTouches) {
  engine::Scene* scene = engine::Scene::create();
  engine::Node* layer = engine::Layer::create();
  scene->addChild(layer);
  engine::Director::getInstance()->runWithScene(scene);
  engine::Director::getInstance()->runFrame(0.0);
  std::vector<std::string> seen;
  auto record = [&seen](const char* phase) {
    return [&seen, phase](const std::vector<engine::Touch*>& touches, engine::Event*) {
      std::string line = phase;
      for (const engine::Touch* touch : touches) {
        line += " " + std::to_string(touch->getId()) + "@" +
                std::to_string(static_cast<int>(std::lround(touch->getLocationInView().x))) + "," +
                std::to_string(static_cast<int>(std::lround(touch->getLocationInView().y)));
      }
      seen.push_back(line);
    };
  };
  engine::TouchListener* listener = engine::TouchListener::create();
  listener->onTouchesBegan = record("began");
  listener->onTouchesMoved = record("moved");
  listener->onTouchesEnded = record("ended");
  engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
      listener, layer);

  // The 800 x 800 window shows the 1136 x 640 scene between bars: window (400, 400) is the
  // scene's centre, and a quarter of the width is a quarter of the scene's.
  handle(finger(SDL_FINGERDOWN, 100, 0.25f, 0.5f));
  handle(finger(SDL_FINGERDOWN, 200, 0.75f, 0.5f));
  SDL_Event synthetic = mouse(SDL_MOUSEBUTTONDOWN, 600, 400);
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  EXPECT_TRUE(handle(synthetic));
  handle(finger(SDL_FINGERMOTION, 200, 0.5f, 0.5f));
  handle(finger(SDL_FINGERUP, 100, 0.25f, 0.5f));
  handle(finger(SDL_FINGERDOWN, 300, 0.5f, 0.5f));
  const std::vector<std::string> expected{"began 0@284,320", "began 1@852,320",
                                          "moved 0@284,320 1@568,320", "ended 0@284,320",
                                          "began 0@568,320"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
