#pragma once

#include <cstdint>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Node;
class Texture;

// A running animation step. start() binds it to its target and takes the starting values;
// step(dt) advances it and returns the part of dt it did not use (0 while it is still running),
// so that a sequence hands the rest of a frame to its next child. Instant actions finish in the
// step that reaches them and return all of dt.
class Action {
 public:
  virtual ~Action() = default;
  virtual void start(Node* target) {
    target_ = target;
    done_ = false;
  }
  virtual double step(double dt) = 0;
  bool done() const { return done_; }
  Node* target() const { return target_; }
  virtual double duration() const { return 0.0; }
  // The action manager dropped this action while it was stepping (its node was removed or
  // destroyed from inside one of its call-backs): composites stop at once, so no further step
  // of theirs runs.
  virtual void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

 protected:
  Node* target_ = nullptr;
  bool done_ = false;
  bool cancelled_ = false;
};

using ActionPtr = std::unique_ptr<Action>;

// Interval actions: `seconds` long, eased linearly.
ActionPtr moveTo(float seconds, Vec2 position);
ActionPtr scaleTo(float seconds, float scale);
ActionPtr scaleTo(float seconds, float scaleX, float scaleY);
ActionPtr rotateBy(float seconds, float degrees);
ActionPtr delayTime(float seconds);
ActionPtr fadeOut(float seconds);                       // opacity from where it is to 0
ActionPtr fadeTo(float seconds, std::uint8_t opacity);  // from where it is to `opacity`
// Shows the pictures one after another, `secondsPerFrame` each (the target must be a Sprite).
ActionPtr animate(const std::vector<std::string>& pictureFiles, float secondsPerFrame);

// Instant actions.
ActionPtr show();
ActionPtr hide();
ActionPtr callFunc(std::function<void()> function);

// Composites.
ActionPtr sequence(std::vector<ActionPtr> steps);
ActionPtr spawn(std::vector<ActionPtr> steps);  // run together; done when all are
ActionPtr repeatForever(ActionPtr body);

// sequence(a, b, c) and spawn(a, b) without spelling out the vector.
template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
  std::vector<ActionPtr> steps;
  steps.reserve(1 + sizeof...(rest));
  steps.push_back(std::move(first));
  (steps.push_back(std::forward<A>(rest)), ...);
  return sequence(std::move(steps));
}
template <class... A>
ActionPtr spawn(ActionPtr first, A&&... rest) {
  std::vector<ActionPtr> steps;
  steps.reserve(1 + sizeof...(rest));
  steps.push_back(std::move(first));
  (steps.push_back(std::forward<A>(rest)), ...);
  return spawn(std::move(steps));
}

}  // namespace engine
