#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;

// One finger. The platform reports view points (origin top left, y downwards, in points).
class Touch {
 public:
  Touch(int id, Vec2 viewLocation) : id_(id), view_(viewLocation) {}
  int getId() const { return id_; }
  Vec2 getLocationInView() const { return view_; }
  Vec2 getLocation() const;  // world point: origin bottom left (the director's convertToGL)

 private:
  int id_;
  Vec2 view_;
};

class Event {};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// The all-at-once listener: every call-back gets the whole list of touches of one event.
// While disabled it gets nothing, and nothing is kept for later.
class TouchListener : public Ref {
 public:
  using Callback = std::function<void(const std::vector<Touch*>&, Event*)>;
  static TouchListener* create();  // autoreleased
  Callback onTouchesBegan;
  Callback onTouchesMoved;
  Callback onTouchesEnded;
  Callback onTouchesCancelled;
  void setEnabled(bool enabled);  // reported to the observer with the owner node
  bool isEnabled() const { return enabled_; }
  // A swallowing listener (a panel over the scene) keeps the events it hears from every
  // listener below it.
  void setSwallowTouches(bool swallow) { swallow_ = swallow; }
  bool isSwallowTouches() const { return swallow_; }
  Node* getOwner() const { return owner_; }

 private:
  friend class EventDispatcher;
  TouchListener() = default;
  bool enabled_ = true;
  bool swallow_ = false;
  Node* owner_ = nullptr;
};

// Delivers touch events at once, between frames, to the enabled listeners of running nodes,
// the topmost node (last drawn) first. While a new scene waits to come on screen, the one it
// replaces hears nothing. A listener goes with its node: when the node is
// destroyed the listener is dropped.
class EventDispatcher {
 public:
  ~EventDispatcher();
  void addEventListenerWithSceneGraphPriority(TouchListener* listener, Node* node);
  void removeListenersForNode(Node* node);
  std::size_t listenerCount() const;
  // One walk of the running scene and a sort of its listeners: linear in the nodes, and no
  // allocation once the buffers have grown to the scene's size.
  void dispatchTouches(TouchPhase phase, const std::vector<Touch>& touches);
  void clear();

 private:
  struct Buffers {
    std::vector<Node*> nodes;
    std::vector<TouchListener*> audience;
    std::vector<Touch> copies;
    std::vector<Touch*> list;
  };
  std::vector<TouchListener*> listeners_;  // retained
  Buffers buffers_;
  bool dispatching_ = false;
};

}  // namespace engine
