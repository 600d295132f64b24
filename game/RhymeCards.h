#pragma once

#include <string>
#include <vector>

#include "PlayAlong.h"

class PlayArea;

// The play area's three rhyme cards: a tap plays the card's song on the music track, or, where
// a parent chose playing along or any key, starts the song's tune on the keys instead.
class RhymeCards {
 public:
  static constexpr int kCards = 3;

  explicit RhymeCards(PlayArea& area) : area_(area) {}

  // The songs of the cards, in their order.
  static const std::vector<std::string>& Songs();

  // Card n (1..kCards) tapped.
  void Play(int n);
  // Whether a card's recording may be sounding (play back keeps nothing then).
  bool Sounding();
  // The menu's music took the track: no card's song sounds.
  void MusicReplacedTheSong() { sounding_ = false; }

 private:
  bool StartPlayAlong(engine::Sprite* card, const char* song, PlayAlong::Mode mode);

  PlayArea& area_;
  bool sounding_ = false;
};
