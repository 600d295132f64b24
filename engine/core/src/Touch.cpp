#include "engine/Touch.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/DrawingOrder.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Observer.h"
#include "engine/Scene.h"

namespace engine {

namespace {

// Collects, in drawing order, the nodes that have a listener.
struct ListenerNodes {
  static constexpr bool kWorldTransforms = false;
  std::vector<Node*>& nodes;
  bool enter(Node&, const AffineTransform&) { return true; }
  void visit(Node& node, const AffineTransform&) {
    if (node.hasTouchListener()) nodes.push_back(&node);
  }
  void leave(Node&) {}
};

const TouchListener::Callback& callbackFor(const TouchListener& listener, TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return listener.onTouchesBegan;
    case TouchPhase::Moved:
      return listener.onTouchesMoved;
    case TouchPhase::Ended:
      return listener.onTouchesEnded;
    case TouchPhase::Cancelled:
      break;
  }
  return listener.onTouchesCancelled;
}

}  // namespace

Vec2 Touch::getLocation() const {
  return Director::getInstance()->convertToGL(view_);
}

TouchListener* TouchListener::create() {
  auto* listener = new TouchListener();
  listener->autorelease();
  return listener;
}

void TouchListener::setEnabled(bool enabled) {
  enabled_ = enabled;
  observer().onTouchListenerEnabled(owner_, enabled);
}

EventDispatcher::~EventDispatcher() {
  clear();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(TouchListener* listener, Node* node) {
  if (listener == nullptr || node == nullptr) {
    warning("touch listener: %s", listener == nullptr ? "no listener given" : "no node given");
    return;
  }
  if (listener->owner_ != nullptr) {
    warning("touch listener: already registered with a node");
    return;
  }
  listener->retain();
  listener->owner_ = node;
  node->touchListeners_.push_back(listener);
  listeners_.push_back(listener);
}

void EventDispatcher::removeListenersForNode(Node* node) {
  if (node == nullptr || node->touchListeners_.empty()) return;
  std::vector<TouchListener*> removed;
  std::erase_if(listeners_, [&](TouchListener* l) {
    if (l->owner_ != node) return false;
    removed.push_back(l);
    return true;
  });
  for (TouchListener* l : removed) {
    l->owner_ = nullptr;
    l->release();
  }
  node->touchListeners_.clear();
}

std::size_t EventDispatcher::listenerCount() const {
  return listeners_.size();
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch>& touches) {
  if (touches.empty()) {
    warning("touch event without touches ignored");
    return;
  }
  Director* director = Director::getInstance();
  Scene* scene = director->getRunningScene();
  if (scene == nullptr || listeners_.empty()) return;
  // A scene that is being replaced takes no more touches: a second tap on a button that
  // changes the scene, before the change is on screen, would build the next scene twice.
  if (director->getNextScene() != nullptr) return;
  detail::sceneChanged();  // a touch is drawn at once, whatever it does

  // A call-back that dispatches again (it should not, but may) gets buffers of its own; the
  // outermost dispatch reuses the kept ones, so a steady dispatch allocates nothing.
  Buffers local;
  Buffers& buffers = dispatching_ ? local : buffers_;
  const bool outermost = !dispatching_;
  dispatching_ = true;

  // Who is to hear this event, topmost first, fixed before anyone is called: call-backs may
  // add, remove or disable listeners and remove nodes. One walk of the running scene finds the
  // nodes that have listeners; a node's own listeners hear in the order they were added.
  auto& audience = buffers.audience;
  audience.clear();
  if (listeners_.size() == 1) {
    // One listener (a screen's layer, the usual case): no order to find, only whether its
    // node is in the running scene.
    TouchListener* only = listeners_.front();
    Node* up = only->owner_;
    while (up != nullptr && up != scene) up = up->getParent();
    if (up == scene) audience.push_back(only);
  } else {
    buffers.nodes.clear();
    ListenerNodes collect{buffers.nodes};
    walkDrawingOrder(*scene, collect);
    for (auto node = buffers.nodes.rbegin(); node != buffers.nodes.rend(); ++node) {
      for (TouchListener* l : (*node)->touchListeners_) audience.push_back(l);
    }
  }
  for (TouchListener* l : audience) l->retain();

  buffers.copies.assign(touches.begin(), touches.end());
  buffers.list.clear();
  for (Touch& t : buffers.copies) buffers.list.push_back(&t);
  Event event;

  for (TouchListener* l : audience) {
    Node* owner = l->owner_;  // null once removed, by hand or with its node
    if (owner == nullptr || !l->enabled_ || !owner->isRunning()) continue;
    const TouchListener::Callback& callback = callbackFor(*l, phase);
    if (!callback) continue;
    // Taken before the call-back, which may close the panel that swallows: the event that
    // closed it is still its own.
    const bool swallow = l->swallow_;
    owner->retain();
    // A copy: the call-back may replace itself on the listener while it runs.
    TouchListener::Callback running = callback;
    running(buffers.list, &event);
    owner->release();
    if (swallow) break;
  }
  for (TouchListener* l : audience) l->release();
  if (outermost) dispatching_ = false;
}

void EventDispatcher::clear() {
  std::vector<TouchListener*> listeners;
  listeners.swap(listeners_);
  for (TouchListener* l : listeners) {
    if (l->owner_ != nullptr) l->owner_->touchListeners_.clear();
    l->owner_ = nullptr;
    l->release();
  }
}

}  // namespace engine
