#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "Keyboard.h"
#include "Settings.h"
#include "engine/Game.h"

// Play back (a parent's choice, off by default), beside the play area's keyboard: the child's
// last tune is kept, and a card of its own plays it back on the keys.
//
// The tune is the strikes of free play, each with its key and the very note it played, at its
// time. A new tune begins after 3 s without a strike, on entering the play area and at an
// instrument switch; it holds at most 64 strikes or 30 s (the oldest go). It is kept for the
// next runs where the settings are (never sent anywhere), written when it ends (3 s without a
// strike, the play area left, the toy sent to the background); the next play area shows its
// card at once and plays it. The card shows
// once the tune holds 4 strikes and 3 s have passed without one, and stays while the tune is
// kept. Playing back, each strike sounds at its time (a pause longer than 1 s as 1 s) while the
// card pulses; at the end the Santas hop together once. A strike by the child stops it at once.
class PlayBack {
 public:
  static constexpr std::size_t kMostStrikes = 64;
  static constexpr double kLongest = 30.0;      // seconds from the first strike kept to the last
  static constexpr double kNewTuneAfter = 3.0;  // seconds without a strike
  static constexpr double kLongestPause = 1.0;  // played back
  static constexpr std::size_t kFewestStrikes = 4;

  explicit PlayBack(Keyboard& keys) : keys_(keys) {}

  // The card, hidden, at `position` in the scene (scaled by `scale`); without it nothing is
  // kept (the option is off). The tune kept in `settings` comes back with it: its card shows at
  // once where it is long enough, and each tune that ends is kept there.
  void AddCard(engine::Node& scene, engine::Vec2 position, float scale, Settings& settings);
  // The tune so far kept now, where one is being played (the play area left, the toy sent to
  // the background).
  void KeepNow();
  // Where the parent forgot the kept tune since the card was added, the card goes.
  void ForgetIfForgotten();
  engine::Sprite* Card() const { return card_; }
  // Whether a tap at the scene point is on the card (it shows, or is coming).
  bool CardAt(engine::Vec2 point) const;

  // A strike of free play: key n played `file` (a slide: `slide`).
  void Keep(int n, bool slide, const std::string& file);
  // The tune kept so far is dropped (an instrument switch); the card goes.
  void NewTune();

  void Start();
  bool Playing() const { return playing_; }
  // Play back ends without its ending: "touched" (the child struck a key), "left".
  void Stop(const char* reason);

  using Note = Settings::TuneStrike;  // its time: seconds since the tune began
  const std::deque<Note>& Tune() const { return tune_; }

 private:
  void Tick(float dt);
  void ShowCard(bool on);
  void RunClock(bool on);

  Keyboard& keys_;
  Settings* settings_ = nullptr;    // where the tune is kept; null until the card is added
  int forgotten_ = 0;               // the settings' count of forgettings, as last seen
  engine::Sprite* card_ = nullptr;  // in the scene graph, not owned
  float cardScale_ = 1.0f;
  std::deque<Note> tune_;
  double clock_ = 0.0;  // the kept tune's time, or play back's
  bool recording_ = false;
  bool playing_ = false;
  std::size_t next_ = 0;  // playing back: the next note
  double nextAt_ = 0.0;   // ... and when it sounds
};
