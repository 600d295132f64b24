/*
 * Builds the veil, the panel picture and the touch listener that a grown-ups' panel stands on.
 * initPanel has to run before other pictures are added, because it sets the scaleMin that Place
 * and AddPicture use.
 */
#include "GrownUpPanel.h"

#include "DesignSpace.h"

namespace {
constexpr std::uint8_t kShadeOpacity = 170;
constexpr float kShadePicture = 16.0f;  // Gate_Shade.png's size, stretched over the window
}  // namespace

engine::Vec2 GrownUpPanel::Place(engine::Vec2 offset) const {
  const engine::Size window = engine::Director::getInstance()->getWinSize();
  // In a 1136 x 640 window at scaleMin 1, the offset {100, -50} gives {668, 270}.
  return {window.width / 2 + offset.x * scaleMin, window.height / 2 + offset.y * scaleMin};
}

engine::Sprite* GrownUpPanel::AddPicture(const std::string& picture, const std::string& name,
                                         engine::Vec2 offset) {
  engine::Sprite* sprite = engine::Sprite::create(picture);
  sprite->setName(name);
  sprite->setPosition(Place(offset));
  sprite->setScale(scaleMin);
  addChild(sprite);
  return sprite;
}

bool GrownUpPanel::initPanel(const char* shadeName, const char* panelName,
                             const char* panelPicture) {
  if (!Layer::init()) return false;
  const engine::Size window = engine::Director::getInstance()->getWinSize();
  scaleMin = design::scalesFor(window).scaleMin;
  shade = AddPicture("Gate_Shade.png", shadeName, {0, 0});
  // Replaces the uniform scale AddPicture gave: the square picture has to stretch on each axis
  // separately to fill the window.
  design::coverOutput(shade, {kShadePicture, kShadePicture}, true);
  shade->setOpacity(kShadeOpacity);
  panel = AddPicture(panelPicture, panelName, {0, 0});

  touchListener = engine::TouchListener::create();
  touchListener->setSwallowTouches(true);
  touchListener->onTouchesBegan = [this](const std::vector<engine::Touch*>& touches,
                                         engine::Event*) {
    // An event without a usable first touch is dropped before firstTouchWorld reads it.
    if (touches.empty() || touches.front() == nullptr) return;
    TouchAt(convertToNodeSpace(design::firstTouchWorld(touches)));
  };
  // Panels act when the finger comes down, so the rest of the touch does nothing.
  const auto ignore = [](const std::vector<engine::Touch*>&, engine::Event*) {};
  touchListener->onTouchesMoved = ignore;
  touchListener->onTouchesEnded = ignore;
  touchListener->onTouchesCancelled = ignore;
  engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
      touchListener, this);
  return true;
}
