#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/Touch.h"
#include "engine/Types.h"

namespace engine {

// The fingers of a touch screen as the engine reports them, whatever the platform's own
// numbering (an SDL finger id, an Android pointer id): each finger down has the smallest id
// that is free; a "began" or "ended" event carries the finger that came down or went up, a
// "moved" event every finger that is down, first finger down first. Shared by every platform
// that has a touch screen.
class TouchTracker {
 public:
  struct Event {
    TouchPhase phase = TouchPhase::Began;
    std::vector<Touch> touches;
  };
  // The platform's key of a finger (its own id for it) and where it is, as a view point.
  std::optional<Event> down(long long key, Vec2 view);
  // Fingers that moved; nothing when none of them is down.
  std::optional<Event> moved(const std::vector<std::pair<long long, Vec2>>& fingers);
  std::optional<Event> up(long long key, Vec2 view);
  // Every finger lifted at once (the gesture was cancelled, the window lost its touches).
  std::vector<Event> cancelAll();
  std::size_t fingersDown() const { return fingers_.size(); }

 private:
  struct Finger {
    int id;
    Vec2 view;
  };
  int freeId() const;
  std::vector<Touch> all() const;
  std::map<long long, Finger> fingers_;
};

}  // namespace engine
