#pragma once

#include <string>

#include "engine/Game.h"

// What is played on the keys, seen from beside them (playing along): the keys' lights and
// Santas, the panel they stand on, the node whose timers go with the keyboard, and the
// recorded note of a degree of a tune on the instrument in use.
class Keyboard {
 public:
  static constexpr int kKeys = 11;

  // Key N (1..kKeys).
  virtual engine::Sprite* LightAt(int n) const = 0;
  virtual engine::Sprite* SantaAt(int n) const = 0;
  virtual engine::Node* KeyPanel() const = 0;
  virtual engine::Node& KeyTimers() = 0;
  virtual std::string TuneNoteFile(int degree) const = 0;

 protected:
  ~Keyboard() = default;
};
