#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Action.h"

namespace engine {

class Node;

// Runs every action of every node, in the order they were started. Actions of a node that is
// not running are held still. Actions started while the manager is stepping begin with the next
// frame. A node that is destroyed, even from inside one of its own call-backs, has its actions
// dropped without any of them running again.
class ActionManager {
 public:
  Action* add(ActionPtr action, Node* target);
  void removeAllFromTarget(Node* target);
  std::size_t runningCount(const Node* target) const;
  std::size_t size() const;  // all live entries
  bool anyRunning() const;   // an action of a node that is on screen
  void update(double dt);
  void clear();

 private:
  // Drops the actions of `target`, or of every node when it is null.
  void drop(const Node* target);

  struct Entry {
    Node* target;
    ActionPtr action;
  };
  std::vector<Entry> entries_;
  std::vector<ActionPtr> graveyard_;  // actions dropped while stepping, freed after the loop
  bool updating_ = false;
  std::size_t dead_ = 0;
};

}  // namespace engine
