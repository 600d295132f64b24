#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Instruments.h"
#include "engine/Game.h"

class PlayArea;

// The play area's keys struck: which key a finger is on, the light's flash, the Santa's hop and
// the note, and how long a struck key (or the whole keyboard) rests before it answers again:
// one finger, the listener through the Santa's hop; every finger, each key on a timer of its
// own; any key playing a tune, a tenth of a second. What a strike plays comes from the
// instrument on the panel, unless a tune being played along gives its next note; free play and
// any key's notes are kept for playing back.
class KeyStrikes {
 public:
  enum class Strike { Tap, Slide };

  explicit KeyStrikes(PlayArea& area) : area_(area) {}

  // The first visible key whose box holds the panel point, or 0.
  int KeyUnder(engine::Vec2 panelPoint) const;
  // With every finger playing, whether key n is still resting from its last strike.
  bool Resting(int n) const { return resting_[n]; }

  void StrikeKey(int n, Strike strike);
  // A strike's light, hop and `file` with no rest after it (playing along, play back).
  void SoundKey(int n, bool slide, const std::string& file);

 private:
  void FlashLight(int n);
  void HopAndSound(int n, const Instruments::Hop& hop, const std::string& file,
                   std::function<void()> landed);
  // Starts the rest a strike of key n begins; false when any key's rest is still running.
  bool Rest(int n, bool everyFinger, bool anyKey);

  PlayArea& area_;
  // With every finger playing: the keys resting through their Santa's hop (by key number).
  std::array<bool, Instruments::kKeys + 1> resting_{};
  bool anyKeyResting_ = false;  // any key playing a tune: a note sounded less than 0.1 s ago
};
