#pragma once

#include <string>

#include "engine/Game.h"

// What is played on the keys, seen from beside them (playing along, play back): the keys'
// lights and Santas, the panel they stand on, the node whose timers go with the keyboard, the
// recorded note of a degree of a tune on the instrument in use, and a key sounded.
class Keyboard {
 public:
  static constexpr int kKeys = 11;

  // Key N (1..kKeys).
  virtual engine::Sprite* LightAt(int n) const = 0;
  virtual engine::Sprite* SantaAt(int n) const = 0;
  virtual engine::Node* KeyPanel() const = 0;
  virtual engine::Node& KeyTimers() = 0;
  virtual std::string TuneNoteFile(int degree) const = 0;
  // What a strike of key n shows and plays (the light, the Santa's hop, the note `file`), as
  // the child's strike did (a slide: `slide`), with no rest after it.
  virtual void SoundKey(int n, bool slide, const std::string& file) = 0;

 protected:
  ~Keyboard() = default;
};
