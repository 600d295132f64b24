/*
 * Changes nodes over time through small objects that are started on a node and then stepped once a
 * frame. step(dt) returns the time it did not need, and that remainder links actions together:
 * Sequence gives it to the next step, Spawn returns the smallest one left over, and RepeatForever
 * feeds it into the next round. Start values are read from the node in start(), not when the
 * action is made, so start() has to come before step(). The functions at the end build these
 * objects and hand ownership to the caller.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

// Frame deltas arrive as 32-bit floats widened to double; a 0.3 s step of 18 frames of
// 0.016666668 s must end in frame 18 even where rounding leaves it a hair short.
constexpr double kEpsilon = 1e-7;

// Zero, negative and NaN lengths all become 0, which makes an interval end on its first step.
double seconds(float s) {
  return s > 0.0f ? static_cast<double>(s) : 0.0;
}

// A linear action of fixed length. update() gets the fraction done, 0 to 1.
class IntervalAction : public Action {
 public:
  explicit IntervalAction(double duration) : duration_(duration) {}
  void start(Node* target) override {
    Action::start(target);
    elapsed_ = 0.0;
    begin();
  }
  // Returns the part of dt left over after the end: an action of 0.3 s standing at 0.29 s and
  // given 0.02 s ends and hands back 0.01 s. A finished action uses nothing and returns dt whole.
  double step(double dt) override {
    if (done_) return dt;
    elapsed_ += dt;
    if (elapsed_ + kEpsilon >= duration_) {
      update(1.0);
      done_ = true;
      // When the tolerance ends the action a hair early the difference is negative; without the
      // clamp the next action would be stepped backwards.
      return std::max(0.0, elapsed_ - duration_);
    }
    update(elapsed_ / duration_);
    return 0.0;
  }
  double duration() const override { return duration_; }

 protected:
  // Runs at each start, after the target is bound and the clock is reset, so an action restarted
  // by RepeatForever reads its start values afresh.
  virtual void begin() {}
  virtual void update(double fraction) = 0;
  double elapsed() const { return elapsed_; }

 private:
  double duration_;
  double elapsed_ = 0.0;
};

// Gives back `to` itself at the end, so the final value carries no rounding error. In between it
// computes in double: from 10 to 20 at t 0.25 gives 12.5.
float lerp(float from, float to, double t) {
  if (t >= 1.0) return to;
  return static_cast<float>(from + (static_cast<double>(to) - from) * t);
}

// Sets an absolute position in each update, so whatever else moves the node meanwhile is
// overwritten.
class MoveTo final : public IntervalAction {
 public:
  MoveTo(double duration, Vec2 to) : IntervalAction(duration), to_(to) {}

 private:
  void begin() override { from_ = target_->getPosition(); }
  void update(double t) override {
    target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
  }
  Vec2 from_, to_;
};

class ScaleTo final : public IntervalAction {
 public:
  ScaleTo(double duration, float sx, float sy) : IntervalAction(duration), toX_(sx), toY_(sy) {}

 private:
  void begin() override {
    fromX_ = target_->getScaleX();
    fromY_ = target_->getScaleY();
  }
  void update(double t) override {
    target_->setScaleX(lerp(fromX_, toX_, t));
    target_->setScaleY(lerp(fromY_, toY_, t));
  }
  float fromX_ = 1.0f, fromY_ = 1.0f, toX_, toY_;
};

// The turn is relative to the angle at start, so each repeat goes on from where the last one
// ended: 350 turned by 20 ends at 370, with no wrapping here.
class RotateBy final : public IntervalAction {
 public:
  RotateBy(double duration, float degrees) : IntervalAction(duration), by_(degrees) {}

 private:
  void begin() override { from_ = target_->getRotation(); }
  void update(double t) override { target_->setRotation(lerp(from_, from_ + by_, t)); }
  float from_ = 0.0f, by_;
};

// Leaves the node alone; only the base class's clock matters, which holds up the steps behind it
// in a sequence.
class DelayTime final : public IntervalAction {
 public:
  using IntervalAction::IntervalAction;

 private:
  void update(double) override {}
};

// Opacity from where it is to `to`: fadeOut is the fade to 0.
class FadeTo final : public IntervalAction {
 public:
  FadeTo(double seconds, std::uint8_t to) : IntervalAction(seconds), to_(to) {}

 private:
  void begin() override { from_ = target_->getOpacity(); }
  void update(double t) override {
    const double k = std::min(1.0, t);
    // Mixes and rounds in double: from 255 to 0 at the halfway point gives 127.5, which becomes
    // 128. The clamp below keeps the cast within a byte, as converting an out-of-range double is
    // undefined.
    const double opacity = std::round(from_ * (1.0 - k) + double(to_) * k);
    target_->setOpacity(static_cast<std::uint8_t>(std::clamp(opacity, 0.0, 255.0)));
  }
  std::uint8_t from_ = 255;
  std::uint8_t to_;
};

// Shows each picture for perFrame_ seconds and stays on the last one. It owns one reference to
// each frame, taken in resolvePictures() and given back in the destructor.
class Animate final : public IntervalAction {
 public:
  // The base is initialised first, so frames.size() is read before the vector is moved from. Four
  // frames of 0.1 s make an action of 0.4 s.
  Animate(std::vector<Texture*> frames, double perFrame)
      : IntervalAction(perFrame * static_cast<double>(frames.size())),
        frames_(std::move(frames)),
        perFrame_(perFrame) {}
  ~Animate() override {
    for (Texture* frame : frames_) frame->release();
  }

 private:
  void begin() override {
    sprite_ = dynamic_cast<Sprite*>(target_);
    if (sprite_ == nullptr && !frames_.empty())
      warning("animate: the node '%s' is not a sprite", target_->getName().c_str());
    // One past the last index matches no frame, so the first update always sets a picture, even
    // frame 0.
    shown_ = frames_.size();
  }
  void update(double t) override {
    if (sprite_ == nullptr || frames_.empty()) return;
    // The last frame is the answer at the end and for frames of no length. Otherwise the elapsed
    // time picks it: 0.25 s into frames of 0.1 s gives index 2.
    std::size_t index = frames_.size() - 1;
    if (t < 1.0 && perFrame_ > 0.0)
      index = std::min(index, static_cast<std::size_t>((elapsed() + kEpsilon) / perFrame_));
    // Setting a texture also resets the sprite's content size, so it is done only when the frame
    // changes.
    if (index == shown_) return;
    shown_ = index;
    sprite_->setTexture(frames_[index]);
  }
  std::vector<Texture*> frames_;  // retained
  double perFrame_;
  Sprite* sprite_ = nullptr;
  std::size_t shown_ = 0;
};

// Done in the step that reaches it, handing on all of that step's time.
class InstantAction : public Action {
 public:
  double step(double dt) override {
    if (!done_) {
      // Marked done before perform() runs, so a call-back that steps this action again does not
      // set it off twice.
      done_ = true;
      perform();
    }
    return dt;
  }

 protected:
  virtual void perform() = 0;
};

class Show final : public InstantAction {
  void perform() override { target_->setVisible(true); }
};

class Hide final : public InstantAction {
  void perform() override { target_->setVisible(false); }
};

class CallFunc final : public InstantAction {
 public:
  explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}

 private:
  void perform() override {
    // Calling an empty std::function would throw, so an empty one is a step that does nothing.
    if (function_) function_();
  }
  std::function<void()> function_;
};

// Runs its steps one after another. Each is started only when its turn comes, so a second moveTo
// sets off from where the first one ended.
class Sequence final : public Action {
 public:
  explicit Sequence(std::vector<ActionPtr> steps) : steps_(std::move(steps)) {}
  void start(Node* target) override {
    Action::start(target);
    index_ = 0;
    if (!steps_.empty()) steps_[0]->start(target);
  }
  // Hands the time left by one step to the next within the same frame: a delay of 0.1 s followed
  // by a move, given 0.15 s, leaves 0.05 s for the move. With no steps it ends at once and returns
  // all of dt.
  double step(double dt) override {
    if (done_) return dt;
    double rest = dt;
    while (index_ < steps_.size()) {
      rest = steps_[index_]->step(rest);
      // A call-back inside the step may have removed this action through the ActionManager; the
      // steps after it must then not start.
      if (cancelled_) return 0.0;
      if (!steps_[index_]->done()) return 0.0;
      // The next step starts now, with what this frame has left, even if that is nothing: an
      // instant step right after an interval belongs to the frame that ends the interval.
      if (++index_ < steps_.size()) steps_[index_]->start(target_);
    }
    done_ = true;
    return rest;
  }
  // Passed down to the steps because a nested sequence may be in the middle of its own loop and
  // has to stop there too.
  void cancel() override {
    Action::cancel();
    for (auto& s : steps_) s->cancel();
  }
  double duration() const override {
    double total = 0.0;
    for (const auto& s : steps_) total += s->duration();
    return total;
  }

 private:
  std::vector<ActionPtr> steps_;
  std::size_t index_ = 0;
};

// Runs its steps side by side and is done when the last of them is.
class Spawn final : public Action {
 public:
  explicit Spawn(std::vector<ActionPtr> steps) : steps_(std::move(steps)) {}
  void start(Node* target) override {
    Action::start(target);
    for (auto& s : steps_) s->start(target);
  }
  double step(double dt) override {
    if (done_) return dt;
    bool all = true;
    // Ends up as the time left by the step that finished last. Steps of 0.1 s and 0.15 s given 0.2
    // s leave 0.1 s and 0.05 s, so 0.05 s is returned.
    double rest = dt;
    for (auto& s : steps_) {
      if (s->done()) continue;
      const double left = s->step(dt);
      if (cancelled_) return 0.0;
      if (s->done())
        rest = std::min(rest, left);
      else
        all = false;
    }
    if (!all) return 0.0;
    done_ = true;
    return rest;
  }
  void cancel() override {
    Action::cancel();
    for (auto& s : steps_) s->cancel();
  }
  double duration() const override {
    double longest = 0.0;
    for (const auto& s : steps_) longest = std::max(longest, s->duration());
    return longest;
  }

 private:
  std::vector<ActionPtr> steps_;
};

// Never marks itself done and never hands time on, so it runs until it is cancelled or removed,
// and a sequence does not get past it.
class RepeatForever final : public Action {
 public:
  explicit RepeatForever(ActionPtr body) : body_(std::move(body)) {}
  void start(Node* target) override {
    Action::start(target);
    if (body_) body_->start(target);
  }
  double step(double dt) override {
    if (!body_) return 0.0;
    // A body that ended last step (its restart was held back) starts over now.
    if (body_->done()) body_->start(target_);
    // With a body of 0.5 s standing at 0.45 s, a dt of 0.1 s leaves 0.05 s, which the restarted
    // body gets below. That keeps a loop from drifting by a part of a frame each round.
    const double rest = body_->step(dt);
    if (cancelled_ || !body_->done()) return 0.0;
    // One restart per step carries the overshoot into the next round; a body of no length
    // would otherwise loop forever inside a single frame.
    body_->start(target_);
    // The remainder of this second step is dropped. If the body ends again here, the check at the
    // top restarts it in the next frame.
    body_->step(rest);
    return 0.0;
  }
  void cancel() override {
    Action::cancel();
    if (body_) body_->cancel();
  }

 private:
  ActionPtr body_;
};

// Looks the pictures up when the action is made. The extra reference keeps each texture alive even
// if the cache is emptied while the animation runs.
std::vector<Texture*> resolvePictures(const std::vector<std::string>& files) {
  std::vector<Texture*> frames;
  frames.reserve(files.size());
  TextureCache* cache = Director::getInstance()->getTextureCache();
  for (const std::string& file : files) {
    Texture* texture = cache->addImage(file);
    texture->retain();
    frames.push_back(texture);
  }
  return frames;
}

}  // namespace

ActionPtr moveTo(float s, Vec2 position) {
  return std::make_unique<MoveTo>(seconds(s), position);
}
ActionPtr scaleTo(float s, float scale) {
  return std::make_unique<ScaleTo>(seconds(s), scale, scale);
}
ActionPtr scaleTo(float s, float scaleX, float scaleY) {
  return std::make_unique<ScaleTo>(seconds(s), scaleX, scaleY);
}
ActionPtr rotateBy(float s, float degrees) {
  return std::make_unique<RotateBy>(seconds(s), degrees);
}
ActionPtr delayTime(float s) {
  return std::make_unique<DelayTime>(seconds(s));
}
ActionPtr fadeOut(float s) {
  return std::make_unique<FadeTo>(seconds(s), std::uint8_t{0});
}
ActionPtr fadeTo(float s, std::uint8_t opacity) {
  return std::make_unique<FadeTo>(seconds(s), opacity);
}
// With no time per frame the whole action has length 0, and its first step shows the last picture.
ActionPtr animate(const std::vector<std::string>& pictureFiles, float secondsPerFrame) {
  return std::make_unique<Animate>(resolvePictures(pictureFiles), seconds(secondsPerFrame));
}
ActionPtr show() {
  return std::make_unique<Show>();
}
ActionPtr hide() {
  return std::make_unique<Hide>();
}
ActionPtr callFunc(std::function<void()> function) {
  return std::make_unique<CallFunc>(std::move(function));
}

namespace {
// Sequence and Spawn call their steps without a null check, so nulls have to go before they are
// built. The other steps keep their order, and one warning covers however many were dropped.
std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> steps, const char* what) {
  auto nulls = std::remove(steps.begin(), steps.end(), nullptr);
  if (nulls != steps.end()) {
    warning("%s: an empty step was left out", what);
    steps.erase(nulls, steps.end());
  }
  return steps;
}
}  // namespace

ActionPtr sequence(std::vector<ActionPtr> steps) {
  return std::make_unique<Sequence>(withoutNulls(std::move(steps), "sequence"));
}
ActionPtr spawn(std::vector<ActionPtr> steps) {
  return std::make_unique<Spawn>(withoutNulls(std::move(steps), "spawn"));
}
// A null body is accepted after the warning: the action then does nothing, but still never ends.
ActionPtr repeatForever(ActionPtr body) {
  if (!body) warning("repeatForever: no action to repeat");
  return std::make_unique<RepeatForever>(std::move(body));
}

}  // namespace engine
