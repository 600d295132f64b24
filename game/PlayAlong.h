#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Keyboard.h"
#include "Melodies.h"
#include "engine/Game.h"

// Playing along (a parent's choice, off by default), beside the play area's keyboard: a rhyme card
// starts its tune on the keys instead of its recording; every strike plays the tune's next note
// on the active instrument, a soft glow over a key shows where the next note is, the Santa over
// it beckons when the child waits, and after the last note come the cheer and a burst of stars.
class PlayAlong {
 public:
  explicit PlayAlong(Keyboard& keys) : keys_(keys) {}

  // The tune of the card that plays `song`, or null (none, or no melodies file: the recording
  // plays). `cardSongs` are the songs of every card.
  static const Melody* TuneFor(const std::string& song, const std::vector<std::string>& cardSongs);

  // Follow: the glow shows the key of the next note, and the Santa over it beckons. Any key:
  // no glow and no beckoning; whichever key is struck plays the next note (for the youngest).
  enum class Mode { Follow, AnyKey };

  // The tune starts (after the card's pulse): following, the glow over its first key.
  void Start(const Melody& tune, const std::string& rhyme, Mode mode);
  bool Playing() const { return tune_ != nullptr; }
  // Whether any key plays the tune now (a tune played along in the any-key mode).
  bool AnyKey() const { return Playing() && mode_ == Mode::AnyKey; }
  // The note a strike of key `struck` plays; the glow moves on, or the ending follows the last.
  std::string Strike(int struck);
  // The instrument was switched: the tune keeps its place, the glow goes over the new key.
  void InstrumentSwitched();
  // The tune ends without its ending (another card, back, leaving), if one is going.
  void End(const char* reason);

  engine::Sprite* Glow() const { return glow_; }  // made when the first tune starts

 private:
  void GlowOver(int key);
  void WaitForStrike();
  void Beckon();
  void StopBeckoning();
  void Ending();
  // A play-along event: op, the mode and the rhyme, then the rest.
  void Report(const char* op, std::vector<engine::ReportField> rest) const;

  Keyboard& keys_;
  const Melody* tune_ = nullptr;  // null: no tune going
  std::string rhyme_;             // the song file of the card that started it
  Mode mode_ = Mode::Follow;
  std::size_t next_ = 0;                      // index of the next note
  engine::Sprite* glow_ = nullptr;            // in the scene graph, not owned
  engine::Sprite* beckoningSanta_ = nullptr;  // the Santa over the next key, while he beckons
  engine::Vec2 beckonRest_;                   // where he stands when he does not
};
