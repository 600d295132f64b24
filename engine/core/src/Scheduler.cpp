#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

namespace {
// As for actions: 32-bit frame deltas summed in double may fall a hair short of the interval.
constexpr double kEpsilon = 1e-7;

// Timers out of the list first, their call-backs destroyed afterwards: a call-back's captures
// may release a node whose destructor unschedules again.
void eraseDead(std::vector<Scheduler::Callback>& doomed, auto& timers) {
  for (auto& t : timers)
    if (t.dead && t.callback) doomed.push_back(std::move(t.callback));
  std::erase_if(timers, [](const auto& t) { return t.dead; });
}
}  // namespace

void Scheduler::schedule(Node* target, Callback callback, float interval, bool repeat,
                         const std::string& key, Time time) {
  if (target == nullptr || !callback) {
    warning("schedule '%s': %s", key.c_str(), target == nullptr ? "no node" : "no call-back");
    return;
  }
  // The old timer may be the one firing right now: mark it, never overwrite it in place.
  for (Timer& t : timers_)
    if (!t.dead && t.target == target && t.key == key) t.dead = true;
  const double seconds = interval > 0.0f ? static_cast<double>(interval) : 0.0;
  timers_.push_back(Timer{target, std::move(callback), seconds, 0.0, repeat, false, key, time});
  if (!updating_) {
    std::vector<Callback> doomed;
    eraseDead(doomed, timers_);
  }
}

void Scheduler::unschedule(Node* target, const std::string& key) {
  bool any = false;
  for (Timer& t : timers_) {
    if (!t.dead && t.target == target && t.key == key) {
      t.dead = true;
      any = true;
    }
  }
  if (any && !updating_) {
    std::vector<Callback> doomed;
    eraseDead(doomed, timers_);
  }
}

void Scheduler::unscheduleAll(Node* target) {
  bool any = false;
  for (Timer& t : timers_) {
    if (!t.dead && t.target == target) {
      t.dead = true;
      any = true;
    }
  }
  if (any && !updating_) {
    std::vector<Callback> doomed;
    eraseDead(doomed, timers_);
  }
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return !t.dead && t.target == target && t.key == key; });
}

std::size_t Scheduler::size() const {
  return static_cast<std::size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.dead; }));
}

bool Scheduler::anyRunning() const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [](const Timer& t) { return !t.dead && t.target->isRunning(); });
}

void Scheduler::update(double dt, double clockDt) {
  if (updating_) return;
  updating_ = true;
  bool anyDead = false;
  const std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // By index, every time: a call-back may schedule, which may move the vector.
    if (timers_[i].dead) {
      anyDead = true;
      continue;
    }
    Node* target = timers_[i].target;
    if (!target->isRunning()) continue;
    Timer& timer = timers_[i];
    timer.elapsed += timer.time == Time::Clock ? clockDt : dt;
    if (timer.elapsed + kEpsilon < timer.interval) continue;
    const double fired = timer.elapsed;
    if (timer.repeat) {
      // Keep the overshoot for the next round, but never owe a second call within one frame.
      timer.elapsed = std::max(0.0, timer.elapsed - timer.interval);
      if (timer.elapsed + kEpsilon >= timer.interval) timer.elapsed = 0.0;
    } else {
      timer.dead = true;
      anyDead = true;
    }
    // The call-back runs from a local: if it reschedules its own key, the entry it came from
    // is retired rather than overwritten while it runs.
    Callback callback = std::move(timer.callback);
    target->retain();
    callback(static_cast<float>(fired));
    if (!timers_[i].dead)
      timers_[i].callback = std::move(callback);
    else
      anyDead = true;
    target->release();
  }
  if (!anyDead)
    anyDead = std::any_of(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; });
  updating_ = false;
  if (anyDead) {
    std::vector<Callback> doomed;
    eraseDead(doomed, timers_);
  }
}

void Scheduler::clear() {
  for (Timer& t : timers_) t.dead = true;
  if (updating_) return;
  std::vector<Callback> doomed;
  eraseDead(doomed, timers_);
}

}  // namespace engine
