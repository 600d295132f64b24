/*
 * Turns the platform's finger keys into touches with small ids, and each change into the event to
 * send, if any. One map holds the fingers that are down: down adds to it, moved updates it, up and
 * cancelAll take away. Began and Ended carry just the finger concerned, while Moved carries every
 * finger down, in id order.
 */
#include "engine/TouchTracker.h"

#include <algorithm>

namespace engine {

// The lowest id not in use: with 0 and 2 down, the next finger gets 1.
int TouchTracker::freeId() const {
  for (int id = 0;; ++id) {
    const bool taken = std::any_of(fingers_.begin(), fingers_.end(),
                                   [id](const auto& entry) { return entry.second.id == id; });
    if (!taken) return id;
  }
}

std::vector<Touch> TouchTracker::all() const {
  std::vector<const Finger*> down;
  for (const auto& entry : fingers_) down.push_back(&entry.second);
  std::sort(down.begin(), down.end(),
            [](const Finger* a, const Finger* b) { return a->id < b->id; });
  std::vector<Touch> touches;
  for (const Finger* finger : down) touches.emplace_back(finger->id, finger->view);
  return touches;
}

std::optional<TouchTracker::Event> TouchTracker::down(long long key, Vec2 view) {
  if (fingers_.count(key) != 0) return moved({{key, view}});  // a repeat: it did not come up
  const Finger finger{freeId(), view};
  fingers_[key] = finger;
  return Event{TouchPhase::Began, {Touch(finger.id, view)}};
}

std::optional<TouchTracker::Event> TouchTracker::moved(
    const std::vector<std::pair<long long, Vec2>>& fingers) {
  bool any = false;
  for (const auto& [key, view] : fingers) {
    auto found = fingers_.find(key);
    // Keys that never went down are skipped; if no key is known, there is no event.
    if (found == fingers_.end()) continue;
    found->second.view = view;
    any = true;
  }
  if (!any) return std::nullopt;
  return Event{TouchPhase::Moved, all()};
}

std::optional<TouchTracker::Event> TouchTracker::up(long long key, Vec2 view) {
  auto found = fingers_.find(key);
  if (found == fingers_.end()) return std::nullopt;
  const int id = found->second.id;
  fingers_.erase(found);
  return Event{TouchPhase::Ended, {Touch(id, view)}};
}

std::vector<TouchTracker::Event> TouchTracker::cancelAll() {
  std::vector<Event> events;
  for (const Touch& touch : all()) {
    // One event per finger, at its last known position.
    events.push_back({TouchPhase::Ended, {touch}});
  }
  fingers_.clear();
  return events;
}

}  // namespace engine
