#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "GameScene.h"
#include "GrownUpPanel.h"
#include "engine/Game.h"

// The question for grown-ups that stands before everything that leaves the toy (the rating
// page, sharing, more games, leaving the app) and before the parents' corner, while the
// parent gate is on (off where no parent chose it: the toy as it always was). The scene that
// shows it holds it (GrownUps).
//
// A panel over the running scene asks a sum of two numbers from 2 to 9 whose answer is 10 to 18,
// drawn with digits, over a keypad of the ten digits; the grown-up taps the answer's two digits
// in order. The right two pass and run what was asked for, once. A wrong digit, a tap anywhere
// else, the back key or 15 s without an answer close the panel and nothing is called. While it
// is open nothing under it hears a touch.
class ParentGate : public GrownUpPanel {
 public:
  // What the gate stands before; the trace's "for" names them.
  enum class For { RateGame, Share, MoreGame, Back, Corner };

  static constexpr float kTimeout = 15.0f;

  // The question for `what`; `onPass` runs once when it is answered.
  ParentGate(GameState& game, For what, std::function<void()> onPass);
  // Asks (once the panel is over its scene): a sum from the game's chance, never the one
  // asked last, and the grown-up's 15 s.
  void Ask();
  bool init() override;

  // The back button or key: closes without calling.
  void Back();
  // Another question comes over this one: closes without calling.
  void Replaced();

  For what = For::Corner;
  int first = 0;     // the sum's numbers
  int second = 0;    // ...
  int answered = 0;  // digits of the answer tapped right so far
  std::function<void()> onPass;
  // Told when the panel goes, however it goes (before a passed question's onPass runs).
  std::function<void()> onClosed;

  engine::Sprite* Gate_Sign = nullptr;
  engine::Sprite* Gate_First = nullptr;
  engine::Sprite* Gate_Plus = nullptr;
  engine::Sprite* Gate_Second = nullptr;
  engine::Sprite* Gate_Ask = nullptr;
  std::array<engine::Sprite*, 10> Gate_Key{};  // the keypad, by digit

  int Answer() const { return first + second; }
  // The keypad's node names for the digits 0 to 9, as the dump shows them.
  static std::vector<std::string> KeypadNames();

 private:
  void TouchAt(engine::Vec2 point) override;
  void Digit(int digit);
  // Removes the panel; the report says how it closed.
  void Close(const char* op, const char* how);

  GameState& game_;
};

// The trace's name of what a gate stands before.
const char* ParentGateFor(ParentGate::For what);
