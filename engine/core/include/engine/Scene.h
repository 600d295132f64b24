#pragma once

#include <vector>

#include "engine/Node.h"

namespace engine {

class Touch;
class Event;

// The root of what is on screen. Its content size is the window size; anchor at the origin.
class Scene : public Node {
 public:
  static Scene* create();  // autoreleased
  bool init() override;
  // The scene's layer: its first child, or null.
  Node* getLayer() const;

 protected:
  Scene() = default;
};

// A full-screen layer: the base of every game screen. The touch hooks do nothing unless a
// layer overrides them; a layer's touch listener routes to them.
class Layer : public Node {
 public:
  static Layer* create();  // autoreleased
  bool init() override;    // fails only when fault injection asks it to (tests)

  virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
  virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
  virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
  virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

  // Test hook: the next `count` Layer::init() calls fail.
  static void failNextInitsForTesting(int count);

 protected:
  Layer() = default;
};

}  // namespace engine
