#include "engine/Touch.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Observer.h"
#include "engine/Scene.h"

namespace engine {

namespace {

// Drawing order: children below zero, the node, then the others. Listeners are served in the
// reverse of this, so the node drawn last (on top) hears first.
void collectDrawingOrder(Node* node, std::vector<Node*>& out) {
  const auto& children = node->getChildren();
  std::size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    collectDrawingOrder(children[i], out);
  out.push_back(node);
  for (; i < children.size(); ++i) collectDrawingOrder(children[i], out);
}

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
  listeners_.push_back(listener);
}

void EventDispatcher::removeListenersForNode(Node* node) {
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
}

std::size_t EventDispatcher::listenerCount() const {
  return listeners_.size();
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch>& touches) {
  if (touches.empty()) {
    warning("touch event without touches ignored");
    return;
  }
  Scene* scene = Director::getInstance()->getRunningScene();
  if (scene == nullptr || listeners_.empty()) return;

  std::vector<Node*> order;
  collectDrawingOrder(scene, order);
  // Who is to hear this event, topmost first, fixed before anyone is called: call-backs may
  // add, remove or disable listeners and remove nodes.
  std::vector<TouchListener*> audience;
  for (auto node = order.rbegin(); node != order.rend(); ++node)
    for (TouchListener* l : listeners_)
      if (l->owner_ == *node) audience.push_back(l);
  for (TouchListener* l : audience) l->retain();

  std::vector<Touch> copies = touches;
  std::vector<Touch*> list;
  list.reserve(copies.size());
  for (Touch& t : copies) list.push_back(&t);
  Event event;

  for (TouchListener* l : audience) {
    Node* owner = l->owner_;  // null once removed, by hand or with its node
    if (owner == nullptr || !l->enabled_ || !owner->isRunning()) continue;
    TouchListener::Callback callback = callbackFor(*l, phase);
    if (!callback) continue;
    owner->retain();
    callback(list, &event);
    owner->release();
  }
  for (TouchListener* l : audience) l->release();
}

void EventDispatcher::clear() {
  std::vector<TouchListener*> listeners;
  listeners.swap(listeners_);
  for (TouchListener* l : listeners) {
    l->owner_ = nullptr;
    l->release();
  }
}

}  // namespace engine
