#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Game.h"

// The arithmetic every scene shares: the 1136 x 640 design space scaled to the real window, the
// touch convention and the one-shot sound effect. The scenes' scale fields live in their base
// (GameScene); their own GetPositionMin / GetPositionMinPhone / TouchEnable members delegate
// here so the numbers come out of one piece of code.
namespace design {

constexpr float kWidth = 1136.0f;
constexpr float kHeight = 640.0f;

struct Scales {
  float scaleX;
  float scaleY;
  float scaleMin;  // scaleY when the two are equal
  float scaleMax;  // scaleX when the two are equal
};

Scales scalesFor(engine::Size window);

// Stretched independently on both axes.
engine::Vec2 positionMin(engine::Vec2 p, float scaleX, float scaleY);

// Uniform by scaleMin; on a screen relatively wider than 1136 : 640 shifted so that design
// x = centre lands where positionMin would put it.
engine::Vec2 positionMinPhone(engine::Vec2 p, float scaleX, float scaleMin, float centre);

// The tap pulse's target: scaleMin times the factor, computed in double, narrowed to float.
float pulseScale(float scaleMin, double factor);

// A background (of `picture` points unscaled) over the whole output: centred on it and scaled
// to cover it, uniformly or stretched on both axes. The output is the window but where the
// platform fits the scene inside a screen's insets; the background then reaches the edges.
void coverOutput(engine::Sprite* background, engine::Size picture, bool stretch);

// The first touch of an event, converted from the view to world coordinates (bottom-left
// origin).
engine::Vec2 firstTouchWorld(const std::vector<engine::Touch*>& touches);

// The scene's all-at-once touch listener: made, routed to the layer's began, moved and ended
// hooks (the cancelled call-back stays unset) and registered at the layer's scene-graph
// priority, so that it goes with the layer.
engine::TouchListener* listenForTouches(engine::Layer* layer);

// The running scene's layer (the scene class: PlayArea, MainMenu, ...), or null.
engine::Node* runningLayer();
// Whether the content's part ("menu", "rest") has arrived: always, but on a page that is still
// fetching it.
bool contentArrived(const std::string& part);
// `then` now where the content's part has arrived; otherwise as soon as it has, checked every tenth
// of a second on `owner`'s timers (gone with it). A second wait on the same owner and part takes
// the first's place.
void whenArrived(engine::Node* owner, const std::string& part, std::function<void()> then);

// A one-shot effect: no loop, pitch 1, pan 0, gain 1.
void playEffect(const std::string& file);

}  // namespace design
