/*
 * Translates one Android motion event into touch events. Pointer positions in pixels go through
 * the viewport to view coordinates, and the TouchTracker, which the caller keeps between calls,
 * decides what comes of them; the results are returned in order.
 */
#include "engine/android/MotionInput.h"

namespace engine::android {

std::vector<TouchTracker::Event> motionToTouches(TouchTracker& fingers, MotionAction action,
                                                 int actionIndex,
                                                 const std::vector<MotionPointer>& pointers,
                                                 const Viewport& viewport) {
  std::vector<TouchTracker::Event> events;
  const auto view = [&viewport](const MotionPointer& p) {
    return viewport.pixelToView({p.x, p.y});
  };
  // The tracker may have no event to give, and then nothing is added.
  const auto add = [&events](std::optional<TouchTracker::Event> event) {
    if (event) events.push_back(std::move(*event));
  };
  // Also false for an empty pointer list; a down or up with an index out of range then reaches no
  // pointer.
  const bool indexed = actionIndex >= 0 && static_cast<std::size_t>(actionIndex) < pointers.size();
  switch (action) {
    case MotionAction::Down:
    case MotionAction::PointerDown:
      if (indexed) add(fingers.down(pointers[actionIndex].id, view(pointers[actionIndex])));
      break;
    case MotionAction::Up:
    case MotionAction::PointerUp:
      if (indexed) add(fingers.up(pointers[actionIndex].id, view(pointers[actionIndex])));
      // The last finger up ends the gesture: nothing may stay down by mistake.
      if (action == MotionAction::Up) {
        for (auto& event : fingers.cancelAll()) events.push_back(std::move(event));
      }
      break;
    case MotionAction::Move: {
      std::vector<std::pair<long long, Vec2>> moved;
      // A move is not about one indexed pointer, so all of them go to the tracker in one call.
      for (const MotionPointer& p : pointers) moved.emplace_back(p.id, view(p));
      add(fingers.moved(moved));
      break;
    }
    case MotionAction::Cancel:
      for (auto& event : fingers.cancelAll()) events.push_back(std::move(event));
      break;
    case MotionAction::Outside:
      break;
  }
  return events;
}

}  // namespace engine::android
