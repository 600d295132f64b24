#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Store.h"

// The choices a platform's own options make for a parent (the desktop's --play-along,
// --parent-gate and --volume; the page's ?play-along and ?volume): each, when set, is written
// at launch and kept for the next runs; unset, the store's stays.
struct ParentsChoices {
  std::optional<bool> playAlong;
  std::optional<bool> parentGate;
  std::optional<float> volume;  // 0 .. 1
};

// The one owner of what the toy keeps in the store: it alone names the keys and makes the
// store's calls, and every change it makes is written and flushed at once.
//
//   "SoundOn"     the music, on or off: read afresh whenever the toy looks at it, reset to on
//                 at every launch
//   "PlayAlong"   a rhyme card's tune on the keys (off when absent)
//   "ParentGate"  the question for grown-ups (off when absent; where the toy is handed to a
//                 child, a first run writes it on)
//   "Volume"      the sound level, 0 .. 1 (0.7 when absent)
//   "VolumeUnmuted" the level the loudspeaker brings back, written when a parent mutes the toy
//                 with it (asked only then, at the loudspeaker's second tap; 0.7 when absent)
//   "EveryFinger" every finger on a key strikes it (off when absent: the first finger only)
//   "AnyKeyTune"  a rhyme card's tune played by any key, note by note (off when absent);
//                 it and "PlayAlong" exclude each other, and a store with both plays along
//   "PlayBack"    the play area keeps the child's last tune to play it back (off when absent)
//   "Voice"       the piano keys' voice: 0 the instrument's own (when absent, or not one of
//                 the voices), 1 a music box, 2 bells, 3 a cat singing
//   "PlayBackTune" and "PlayBackTune1" .. "PlayBackTune64"
//                 the child's last tune, kept for the next runs while play back is on (read at
//                 launch only then): the first holds 1000 times the format (1) plus the number
//                 of strikes, 0 when none is kept; each strike is one whole number, its key
//                 (1 .. 11) + 16 for a slide + 32 times its note's place in the notes' table
//                 (Instruments::EveryNoteFile) + 2048 times its time in hundredths of a second
//                 from the tune's first strike (at most 40.95 s): under 2^24, so a float holds
//                 it exactly. A tune that does not read so is dropped, with one warning.
//
// The parents' keys other than playing along are read once at launch and kept here as the
// parents' corner changes them; playing along is asked when a card is tapped.
class Settings {
 public:
  static constexpr float kVolumeWhenAbsent = 0.7f;
  static constexpr int kVoices = 4;
  static constexpr std::size_t kMostKeptStrikes = 64;

  // A strike of the kept tune: its key, whether it was a slide, the note it played, and its
  // time in seconds from the tune's first strike.
  struct TuneStrike {
    int key;
    bool slide;
    std::string file;
    double time;
  };

  explicit Settings(engine::KeyValueStore& store) : store_(store) {}
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // A launch: the music on whatever the previous run left, the parents' choices given, a
  // first run guarded where the toy is handed to a child; one flush; then the gate and the
  // level read. Before it (a scene built on its own) the gate is unnamed and the level 0.7.
  void Launch(const ParentsChoices& choices, bool handsToChild);

  bool SoundOn();  // the store asked each time: no field mirrors the music flag
  void SetSoundOn(bool on);

  bool PlayAlong();
  void SetPlayAlong(bool on);

  // Whether the gate is on; whether the store names it at all (on, or switched off by a
  // parent): only then is the parents' corner's lock shown.
  bool GateOn() const { return gate_ == Gate::On; }
  bool GateChosen() const { return gate_ != Gate::Unnamed; }
  void SetGateOn(bool on);

  float Volume() const { return volume_; }  // 0 .. 1
  void SetVolume(float level);
  // The loudspeaker: silent, the level before kept for the next runs; and that level back.
  void Mute();
  void Unmute();

  bool EveryFinger() const { return everyFinger_; }
  void SetEveryFinger(bool on);
  // Switching either on switches the other off; where the store has both, a card plays along.
  bool AnyKeyTune() const { return anyKeyTune_; }
  void SetAnyKeyTune(bool on);
  bool PlayBack() const { return playBack_; }
  // Switched off, the kept tune is forgotten too.
  void SetPlayBack(bool on);

  int Voice() const { return voice_; }
  void SetVoice(int voice);

  // The child's last tune as kept (empty: none); kept again (the notes' times from the first
  // strike, at most kMostKeptStrikes: the last of them), or forgotten, each written and flushed.
  const std::vector<TuneStrike>& KeptTune() const { return keptTune_; }
  void KeepTune(const std::vector<TuneStrike>& tune);
  void ForgetTune();
  // Counts the times the kept tune was forgotten, so that a play area can tell.
  int TuneForgotten() const { return forgotten_; }

 private:
  enum class Gate { Unnamed, On, Off };

  engine::KeyValueStore& store_;
  Gate gate_ = Gate::Unnamed;
  float volume_ = kVolumeWhenAbsent;
  bool everyFinger_ = false;
  bool anyKeyTune_ = false;
  bool playBack_ = false;
  int voice_ = 0;
  std::vector<TuneStrike> keptTune_;
  int forgotten_ = 0;

  void ReadKeptTune();
};
