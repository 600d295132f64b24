#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

// Timers of nodes, fired in the order they were scheduled. A timer of a node that is not
// running does not count time. Times accumulate in double precision, so a 2.5 s timer fires in
// the frame that reaches 2.5 s.
class Scheduler {
 public:
  using Callback = std::function<void(float elapsed)>;
  void schedule(Node* target, Callback callback, float interval, bool repeat,
                const std::string& key);
  void unschedule(Node* target, const std::string& key);
  void unscheduleAll(Node* target);
  bool isScheduled(const Node* target, const std::string& key) const;
  std::size_t size() const;  // live timers
  bool anyRunning() const;   // a live timer of a node that is on screen
  void update(double dt);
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
  };
  std::vector<Timer> timers_;
  bool updating_ = false;
};

}  // namespace engine
