#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

Action* ActionManager::add(ActionPtr action, Node* target) {
  if (!action || target == nullptr) {
    warning("runAction: %s", action ? "no node to run it on" : "no action given");
    return nullptr;
  }
  Action* running = action.get();
  running->start(target);
  // Appended behind the entries the current update walks: it steps from the next frame on.
  entries_.push_back(Entry{target, std::move(action)});
  return running;
}

void ActionManager::removeAllFromTarget(Node* target) {
  if (target != nullptr) drop(target);
}

void ActionManager::drop(const Node* target) {
  const auto doomedEntry = [target](const Entry& e) {
    return e.action && (target == nullptr || e.target == target);
  };
  if (updating_) {
    // The action being stepped may be one of these: keep the objects until the loop is over.
    for (Entry& e : entries_) {
      if (!doomedEntry(e)) continue;
      e.action->cancel();
      graveyard_.push_back(std::move(e.action));
      ++dead_;
    }
    return;
  }
  // Destroying an action can release nodes whose destructors come back here: take the actions
  // out and tidy the list first, destroy them after.
  std::vector<ActionPtr> doomed;
  for (Entry& e : entries_)
    if (doomedEntry(e)) doomed.push_back(std::move(e.action));
  if (doomed.empty()) return;
  std::erase_if(entries_, [](const Entry& e) { return !e.action; });
}

std::size_t ActionManager::runningCount(const Node* target) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(),
                    [&](const Entry& e) { return e.target == target && e.action; }));
}

bool ActionManager::anyRunning() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const Entry& e) { return e.action && e.target->isRunning(); });
}

std::size_t ActionManager::size() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [](const Entry& e) { return bool(e.action); }));
}

void ActionManager::update(double dt) {
  if (updating_) return;  // a call-back driving a frame of its own would step actions twice
  updating_ = true;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // By index, every time: call-backs append entries, which may move the vector.
    if (!entries_[i].action) continue;
    Node* target = entries_[i].target;
    if (!target->isRunning()) continue;
    Action* action = entries_[i].action.get();
    // Held while it steps, so a call-back that removes the node from its parent leaves it alive
    // until the step has returned.
    target->retain();
    action->step(dt);
    if (entries_[i].action.get() == action && action->done()) {
      ActionPtr finished = std::move(entries_[i].action);
      ++dead_;
      finished.reset();
    }
    target->release();
  }
  // Destructors of dropped actions may drop more (a captured node that goes away): they land
  // here too and are freed by this same loop.
  while (!graveyard_.empty()) {
    ActionPtr dropped = std::move(graveyard_.back());
    graveyard_.pop_back();
    dropped.reset();
  }
  if (dead_ > 0) {
    std::erase_if(entries_, [](const Entry& e) { return !e.action; });
    dead_ = 0;
  }
  updating_ = false;
}

void ActionManager::clear() {
  drop(nullptr);
}

}  // namespace engine
