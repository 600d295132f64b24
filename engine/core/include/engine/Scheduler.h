#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

// Timers of nodes, fired in the order they were scheduled. A timer of a node that is not
// running does not count time. Times accumulate in double precision, so a 2.5 s timer fires in
// the frame that reaches 2.5 s.
//
// A frame's delta is bounded (a stall is no jump in the animations), so frames that come slower
// than a few a tenth of a second stretch the timers' time. A timer on the clock counts the time
// that really passed between frames instead: for what a person times (a question's 15 s, a
// hold's 2 s).
class Scheduler {
 public:
  using Callback = std::function<void(float elapsed)>;
  enum class Time { Frames, Clock };
  void schedule(Node* target, Callback callback, float interval, bool repeat,
                const std::string& key, Time time = Time::Frames);
  void unschedule(Node* target, const std::string& key);
  void unscheduleAll(Node* target);
  bool isScheduled(const Node* target, const std::string& key) const;
  std::size_t size() const;  // live timers
  bool anyRunning() const;   // a live timer of a node that is on screen
  // `clockDt`: the time that passed on the platform's clock since the last frame (the timers
  // on the clock count it); `dt` otherwise.
  void update(double dt, double clockDt);
  void update(double dt) { update(dt, dt); }
  void clear();

 private:
  struct Timer {
    Node* target;
    Callback callback;
    double interval;
    double elapsed;
    bool repeat;
    bool dead;
    std::string key;
    Time time;
  };
  std::vector<Timer> timers_;
  bool updating_ = false;
};

}  // namespace engine
