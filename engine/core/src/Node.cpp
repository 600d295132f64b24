/*
 * Keeps the scene tree: a parent holds one reference to each child, in a list sorted by z order
 * and then by order of arrival. Adding a child under a running parent starts it at once; otherwise
 * the parent's own onEnter reaches it later, and onExit and cleanup go down the tree the same way.
 * A node's transform is computed on demand and cached, while world transforms are composed up the
 * parent chain on each call. Actions, timers and listeners live in the Director's managers under
 * the node's pointer, so the destructor has to take them out.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Counts up for each successful addChild, so siblings of equal z order have a definite sequence.
std::uint64_t nextArrival = 0;

// Runs f on each child of a snapshot of the list, each held by a reference for the duration:
// a child's onEnter/onExit may add or remove siblings (or itself) without pulling the list
// from under the loop.
template <class F>
void forEachChild(const std::vector<Node*>& children, F f) {
  if (children.empty()) return;
  std::vector<Node*> snapshot = children;
  // The whole snapshot is retained before the first call, because f on one child may remove a
  // later one.
  for (Node* child : snapshot) child->retain();
  for (Node* child : snapshot) f(child);
  for (Node* child : snapshot) child->release();
}

// sin and cos of a clockwise rotation, exact on the quarter turns so that boxes of nodes turned
// by 90 degrees keep their edges on whole numbers.
void rotationOf(float degrees, double& cosine, double& sine) {
  // The sign survives fmod: -90 gives quarter -1, index -1, then 3, so cosine 0 and sine -1. 450
  // folds to 90 and index 1.
  const double turns = std::fmod(static_cast<double>(degrees), 360.0);
  const double quarter = turns / 90.0;
  if (quarter == std::floor(quarter)) {
    static const double cosines[4] = {1.0, 0.0, -1.0, 0.0};
    static const double sines[4] = {0.0, 1.0, 0.0, -1.0};
    int index = static_cast<int>(quarter) % 4;
    if (index < 0) index += 4;
    cosine = cosines[index];
    sine = sines[index];
    return;
  }
  const double radians = turns * std::numbers::pi / 180.0;
  cosine = std::cos(radians);
  sine = std::sin(radians);
}

}  // namespace

Node::Node() = default;

Node::~Node() {
  Director* director = Director::getInstance();
  director->getActionManager()->removeAllFromTarget(this);
  director->getScheduler()->unscheduleAll(this);
  director->getEventDispatcher()->removeListenersForNode(this);
  std::vector<Node*> children;
  // The list is emptied before any release, so code run by a child's destructor finds no
  // half-released children here. A child that someone else still holds lives on with no parent.
  children.swap(children_);
  for (Node* child : children) {
    child->parent_ = nullptr;
    child->release();
  }
}

Node* Node::create() {
  Node* node = new Node();
  if (!node->init()) {
    delete node;
    return nullptr;
  }
  // The pool gives up the creation reference at its next drain; a node to be kept needs a parent
  // or a retain before then.
  node->autorelease();
  return node;
}

void Node::addChild(Node* child) {
  addChild(child, 0);
}

void Node::addChild(Node* child, int localZOrder) {
  if (child == nullptr) {
    warning("addChild: no child given");
    return;
  }
  if (child == this || child->parent_ != nullptr) {
    warning("addChild: the node '%s' already has a parent", child->name_.c_str());
    return;
  }
  // The child has no parent here, so it can only be the root of this very tree. Linking it would
  // close a ring, and walks up parent_ would never end.
  for (const Node* up = this; up != nullptr; up = up->parent_) {
    if (up == child) {
      warning("addChild: the node '%s' cannot be its own descendant", child->name_.c_str());
      return;
    }
  }
  child->retain();
  child->parent_ = this;
  // Replaces any z order set while the node had no parent. Both sort keys must be in place before
  // insertChild compares them.
  child->localZOrder_ = localZOrder;
  child->arrival_ = ++nextArrival;
  insertChild(child);
  detail::sceneChanged();
  if (running_ && !child->running_) child->onEnter();
}

void Node::insertChild(Node* child) {
  // The binary search needs a sorted list. With z orders 0, 0, 5, a newcomer at 0 goes to index 2,
  // after its equals.
  auto at = std::upper_bound(children_.begin(), children_.end(), child,
                             [](const Node* lhs, const Node* rhs) {
                               if (lhs->localZOrder_ != rhs->localZOrder_)
                                 return lhs->localZOrder_ < rhs->localZOrder_;
                               return lhs->arrival_ < rhs->arrival_;
                             });
  children_.insert(at, child);
}

void Node::setLocalZOrder(int z) {
  if (z == localZOrder_) return;
  if (parent_ == nullptr) {
    localZOrder_ = z;
    return;
  }
  auto& siblings = parent_->children_;
  // Taken out before its z order changes, since a changed key would leave the list unsorted for
  // the search. The arrival number stays: a node moved from 0 to 5 and back regains its old place
  // among its equals.
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  localZOrder_ = z;
  parent_->insertChild(this);
  detail::sceneChanged();
}

void Node::removeChild(Node* child) {
  if (child == nullptr || child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // The child is still linked to its parent during onExit and cleanup. Cleanup runs even if the
  // child was never running, as it may hold actions or timers.
  if (child->running_) child->onExit();
  child->cleanup();
  // onExit/cleanup of a subclass may have changed the list: look again.
  it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  child->parent_ = nullptr;
  detail::sceneChanged();
  // Comes last, because it may delete the child.
  child->release();
}

void Node::removeFromParent() {
  if (parent_ != nullptr) parent_->removeChild(this);
}

void Node::removeAllChildren() {
  while (!children_.empty()) removeChild(children_.back());
}

const AffineTransform& Node::getNodeToParentTransform() const {
  if (!transformDirty_) return toParent_;
  // The cache holds until transformDirty_ is set again, so whatever changes position, rotation,
  // scale, anchor or size must set it.
  transformDirty_ = false;
  double cosine = 1.0, sine = 0.0;
  if (rotation_ != 0.0f) rotationOf(rotation_, cosine, sine);
  const double sx = scaleX_, sy = scaleY_;
  // translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
  const double a = cosine * sx, b = -sine * sx, c = sine * sy, d = cosine * sy;
  const double ax = static_cast<double>(anchor_.x) * contentSize_.width;
  const double ay = static_cast<double>(anchor_.y) * contentSize_.height;
  AffineTransform& t = toParent_;
  t.a = static_cast<float>(a);
  t.b = static_cast<float>(b);
  t.c = static_cast<float>(c);
  t.d = static_cast<float>(d);
  // Puts the anchor point exactly on position_. For size 100 x 50, anchor 0.5/0.5, a quarter turn
  // and position (200, 100): ax = 50, ay = 25, b = -1, c = 1, so tx = 175 and ty = 150.
  t.tx = static_cast<float>(position_.x - (a * ax + c * ay));
  t.ty = static_cast<float>(position_.y - (b * ax + d * ay));
  return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  for (const Node* up = parent_; up != nullptr; up = up->parent_)
    t = up->getNodeToParentTransform().after(t);
  return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
  return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
  return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
  return getNodeToWorldTransform().apply(nodePoint);
}

// The box is in the parent's coordinates and covers this node's own content size, not its
// children.
Rect Node::getBoundingBox() const {
  return getNodeToParentTransform().apply(
      Rect{0.0f, 0.0f, contentSize_.width, contentSize_.height});
}

Action* Node::runAction(ActionPtr action) {
  return Director::getInstance()->getActionManager()->add(std::move(action), this);
}

void Node::stopAllActions() {
  Director::getInstance()->getActionManager()->removeAllFromTarget(this);
}

std::size_t Node::getNumberOfRunningActions() const {
  return Director::getInstance()->getActionManager()->runningCount(this);
}

// A timer with the same key on this node is replaced, whether it was repeating or not. Time counts
// only while the node is running.
void Node::schedule(TimerCallback callback, float interval, const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(this, std::move(callback), interval, true, key);
}

void Node::scheduleOnce(TimerCallback callback, float delay, const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(this, std::move(callback), delay, false, key);
}

// The delay is measured by the clockDt passed to Scheduler::update instead of its dt.
void Node::scheduleOnceOnClock(TimerCallback callback, float delay, const std::string& key) {
  Director::getInstance()->getScheduler()->schedule(this, std::move(callback), delay, false, key,
                                                    Scheduler::Time::Clock);
}

void Node::unschedule(const std::string& key) {
  Director::getInstance()->getScheduler()->unschedule(this, key);
}

void Node::unscheduleAll() {
  Director::getInstance()->getScheduler()->unscheduleAll(this);
}

void Node::onEnter() {
  // Set before the children are visited, so a child added during the loop is entered by addChild;
  // the running_ test below then keeps it from entering twice.
  running_ = true;
  forEachChild(children_, [this](Node* child) {
    if (child->parent_ == this && !child->running_) child->onEnter();
  });
}

void Node::onExit() {
  // Cleared first, so a child added by an onExit further down is not started.
  running_ = false;
  forEachChild(children_, [this](Node* child) {
    if (child->parent_ == this && child->running_) child->onExit();
  });
}

// Covers the whole subtree, running or not. Event listeners are left for the destructor.
void Node::cleanup() {
  stopAllActions();
  unscheduleAll();
  forEachChild(children_, [this](Node* child) {
    if (child->parent_ == this) child->cleanup();
  });
}

// Depth first, the node itself before its children: with duplicate names the first in list order
// wins. The result is not retained.
Node* Node::findNamed(const std::string& name) {
  if (name_ == name) return this;
  for (Node* child : children_) {
    if (Node* found = child->findNamed(name)) return found;
  }
  return nullptr;
}

}  // namespace engine
