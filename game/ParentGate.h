#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "GrownUpPanel.h"
#include "engine/Game.h"

// The question for grown-ups that stands before everything that leaves the toy (the rating
// page, sharing, more games, leaving the app) and before the parents' corner, while the
// store's "ParentGate" is true (false when absent: the toy as it always was).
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

  // Whether the parent gate is on (the store's "ParentGate" at launch, false when absent, and
  // the parents' corner's choices since).
  static bool IsOn();
  // Whether the store names the gate at all (on, or switched off by a parent): only then do
  // the scenes show the parents' corner's lock; without it the toy is as it always was.
  static bool IsChosen();
  // A parent's choice: stored, flushed and in force at once.
  static void SetOn(bool on);
  // `call` at once when the gate is off; otherwise the gate's question over `layer`, and `call`
  // only when it is answered.
  static void Guard(engine::Node* layer, For what, std::function<void()> call);
  // The question over `layer`, whether the gate is on or not (switching it off asks it too).
  static ParentGate* Open(engine::Node* layer, For what, std::function<void()> onPass);
  // The gate open over the running scene, or null.
  static ParentGate* Showing();

  static constexpr float kTimeout = 15.0f;
  static constexpr const char* kStoreKey = "ParentGate";

  ParentGate();
  bool init() override;

  // The back button or key: closes without calling.
  void Back();

  For what = For::Corner;
  int first = 0;     // the sum's numbers
  int second = 0;    // ...
  int answered = 0;  // digits of the answer tapped right so far
  std::function<void()> onPass;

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
  void Ask();
  void TouchAt(engine::Vec2 point) override;
  void Digit(int digit);
  // Removes the panel; the report says how it closed.
  void Close(const char* op, const char* how);
};

// The trace's name of what a gate stands before.
const char* ParentGateFor(ParentGate::For what);
