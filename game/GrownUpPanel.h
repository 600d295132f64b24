#pragma once

#include <string>
#include <vector>

#include "engine/Game.h"

// What the grown-ups' panels share (the question of the parent gate, the parents' corner): a
// layer over the running scene, topmost, behind a dark veil over the whole window, laid out in
// design units from the screen's centre, that hears every touch first and keeps it from the
// scene under it.
class GrownUpPanel : public engine::Layer {
 public:
  static constexpr int kTopmost = 1000;  // over everything the scene draws

 protected:
  // The veil and the panel, and the listener that swallows; false when the layer cannot be.
  bool initPanel(const char* shadeName, const char* panelName,
                 const char* panelPicture = "Gate_Panel.png");
  // A sprite of the panel at `offset` design units from the screen's centre, at scaleMin.
  engine::Sprite* AddPicture(const std::string& picture, const std::string& name,
                             engine::Vec2 offset);
  engine::Vec2 Place(engine::Vec2 offset) const;
  // A touch began, in the panel's coordinates (the first touch of the event).
  virtual void TouchAt(engine::Vec2 point) = 0;

  float scaleMin = 1.0f;
  engine::Sprite* shade = nullptr;
  engine::Sprite* panel = nullptr;
  engine::TouchListener* touchListener = nullptr;
};
