#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Action;
class TouchListener;
using ActionPtr = std::unique_ptr<Action>;

namespace detail {
// Grows with every change that can alter what is on screen (geometry, picture, visibility,
// opacity, the tree itself): the frame loop draws only when it moved since the last drawing.
inline std::uint64_t sceneRevision = 0;
inline void sceneChanged() {
  ++sceneRevision;
}
}  // namespace detail

// A node of the scene graph. A parent retains its children; removing a child stops its actions
// and timers (cleanup) and releases it. Positions are in the parent's coordinates, origin at
// the bottom left, y upwards. Rotation is in degrees, clockwise.
class Node : public Ref {
 public:
  static Node* create();  // autoreleased
  virtual bool init() { return true; }

  // --- tree ---
  void addChild(Node* child);  // z-order 0
  void addChild(Node* child, int localZOrder);
  void removeChild(Node* child);  // cleanup + release
  void removeFromParent();
  void removeAllChildren();
  Node* getParent() const { return parent_; }
  // Children in drawing order: by local z-order, then in the order they were added.
  const std::vector<Node*>& getChildren() const { return children_; }

  void setName(const std::string& name) { name_ = name; }
  const std::string& getName() const { return name_; }
  // This node or the first one below it, depth first in drawing order, named `name`; null when
  // there is none.
  Node* findNamed(const std::string& name);

  // --- geometry ---
  void setPosition(Vec2 position) {
    position_ = position;
    geometryChanged();
  }
  void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
  Vec2 getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setScale(float scale) {
    scaleX_ = scaleY_ = scale;
    geometryChanged();
  }
  void setScaleX(float scale) {
    scaleX_ = scale;
    geometryChanged();
  }
  void setScaleY(float scale) {
    scaleY_ = scale;
    geometryChanged();
  }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  void setRotation(float degrees) {
    rotation_ = degrees;
    geometryChanged();
  }
  float getRotation() const { return rotation_; }
  void setAnchorPoint(Vec2 anchor) {  // fraction of the content size
    anchor_ = anchor;
    geometryChanged();
  }
  Vec2 getAnchorPoint() const { return anchor_; }
  void setContentSize(Size size) {
    contentSize_ = size;
    geometryChanged();
  }
  Size getContentSize() const { return contentSize_; }
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZOrder_; }

  void setVisible(bool visible) {
    if (visible_ != visible) detail::sceneChanged();
    visible_ = visible;
  }
  bool isVisible() const { return visible_; }
  void setOpacity(std::uint8_t opacity) {
    if (opacity_ != opacity) detail::sceneChanged();
    opacity_ = opacity;
  }
  std::uint8_t getOpacity() const { return opacity_; }

  // The one transform used for drawing and for hit tests: content space -> parent space. Kept
  // until the node's geometry changes.
  const AffineTransform& getNodeToParentTransform() const;
  AffineTransform getNodeToWorldTransform() const;  // through the whole parent chain
  AffineTransform getWorldToNodeTransform() const;
  Vec2 convertToNodeSpace(Vec2 worldPoint) const;
  Vec2 convertToWorldSpace(Vec2 nodePoint) const;
  // The content rectangle (0, 0, width, height) through the node-to-parent transform.
  Rect getBoundingBox() const;

  // --- actions (owned by the engine's action manager; they run while the node is running) ---
  Action* runAction(ActionPtr action);  // returns the running action (non-owning)
  void stopAllActions();
  std::size_t getNumberOfRunningActions() const;

  // --- timers (run only while the node is running) ---
  using TimerCallback = std::function<void(float elapsed)>;
  // Repeating: first call `interval` seconds after the node starts running, then every interval;
  // never twice in one frame. Scheduling an existing key again replaces it.
  void schedule(TimerCallback callback, float interval, const std::string& key);
  // One-shot: called once, `delay` seconds from now, then dropped.
  void scheduleOnce(TimerCallback callback, float delay, const std::string& key);
  // The same, `delay` seconds of the clock: real time, also when frames come slowly (see
  // Scheduler).
  void scheduleOnceOnClock(TimerCallback callback, float delay, const std::string& key);
  void unschedule(const std::string& key);
  void unscheduleAll();

  // --- lifecycle ---
  virtual void onEnter();  // resumes actions, timers and listeners; recursively
  virtual void onExit();   // pauses them; recursively
  virtual void cleanup();  // stops actions and timers; recursively
  bool isRunning() const { return running_; }

  // Whether a touch listener is registered with this node (kept by the event dispatcher).
  bool hasTouchListener() const { return !touchListeners_.empty(); }

 protected:
  Node();
  ~Node() override;

 private:
  friend class EventDispatcher;
  void insertChild(Node* child);
  void geometryChanged() {
    transformDirty_ = true;
    detail::sceneChanged();
  }

  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  std::string name_;
  Vec2 position_;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  float rotation_ = 0.0f;
  Vec2 anchor_{0.5f, 0.5f};
  Size contentSize_;
  int localZOrder_ = 0;
  std::uint64_t arrival_ = 0;  // tie-break of equal z-orders: order of adding
  bool visible_ = true;
  std::uint8_t opacity_ = 255;
  bool running_ = false;
  std::vector<TouchListener*> touchListeners_;  // registered with this node, in that order
  mutable bool transformDirty_ = true;
  mutable AffineTransform toParent_;
};

}  // namespace engine
