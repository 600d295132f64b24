#include "ParentGate.h"

#include <random>
#include <tuple>
#include <utility>

#include "DesignSpace.h"

namespace {

// Panel positions, in design units from the screen's centre (scaled by scaleMin).
constexpr engine::Vec2 kSign{-262, 168};
constexpr engine::Vec2 kFirst{-185, 90};
constexpr engine::Vec2 kPlus{-110, 90};
constexpr engine::Vec2 kSecond{-35, 90};
constexpr engine::Vec2 kAsk{140, 90};
// The answer's two boxes inside the ask picture, and the size of a digit written into one.
constexpr engine::Vec2 kAnswerBox[2] = {{133, 90}, {205, 90}};
constexpr float kAnswerScale = 0.8f;
// Two rows of five: 1 to 5, then 6 to 9 and 0, as on a telephone's pad.
constexpr float kKeyColumns[5] = {-208, -104, 0, 104, 208};
constexpr float kKeyRows[2] = {-30, -134};
constexpr const char* kKeySound = "ClickOnButton.mp3";
constexpr double kKeyPulse = 0.9;
constexpr float kPulseHalf = 0.1f;

int KeypadRowOf(int digit) {
  return digit >= 1 && digit <= 5 ? 0 : 1;
}
int KeypadColumnOf(int digit) {
  return digit == 0 ? 4 : (digit - 1) % 5;
}

std::string DigitPicture(int digit) {
  return "Gate_Digit_" + std::to_string(digit) + ".png";
}

}  // namespace

const char* ParentGateFor(ParentGate::For what) {
  switch (what) {
    case ParentGate::For::RateGame:
      return "RateGame";
    case ParentGate::For::Share:
      return "Share";
    case ParentGate::For::MoreGame:
      return "MoreGame";
    case ParentGate::For::Back:
      return "Back";
    case ParentGate::For::Corner:
      return "corner";
  }
  return "";
}

std::vector<std::string> ParentGate::KeypadNames() {
  std::vector<std::string> names;
  for (int digit = 0; digit <= 9; ++digit) names.push_back("Gate_Key_" + std::to_string(digit));
  return names;
}

ParentGate::ParentGate(GameState& game, For asked, std::function<void()> pass)
    : what(asked), onPass(std::move(pass)), game_(game) {
  setName("ParentGate");
}

bool ParentGate::init() {
  if (!initPanel("Gate_Shade", "Gate_Panel")) return false;
  Gate_Sign = AddPicture("Gate_Sign.png", "Gate_Sign", kSign);
  Gate_First = AddPicture(DigitPicture(0), "Gate_First", kFirst);
  Gate_Plus = AddPicture("Gate_Plus.png", "Gate_Plus", kPlus);
  Gate_Second = AddPicture(DigitPicture(0), "Gate_Second", kSecond);
  Gate_Ask = AddPicture("Gate_Ask.png", "Gate_Ask", kAsk);
  const std::vector<std::string> names = KeypadNames();
  for (int digit = 0; digit <= 9; ++digit) {
    Gate_Key[digit] =
        AddPicture(names[digit] + ".png", names[digit],
                   {kKeyColumns[KeypadColumnOf(digit)], kKeyRows[KeypadRowOf(digit)]});
  }
  return true;
}

// A new sum at every opening: two numbers from 2 to 9 that make 10 to 18, never the sum of the
// opening before.
void ParentGate::Ask() {
  std::pair<int, int>& last = game_.lastQuestion;
  // The sums to choose from, each as likely. The generator's numbers are the same on every
  // standard library; its distributions are not, so the choice is made here.
  std::vector<std::pair<int, int>> sums;
  for (int a = 2; a <= 9; ++a) {
    for (int b = 2; b <= 9; ++b) {
      if (a + b >= 10 && std::pair(a, b) != last) sums.emplace_back(a, b);
    }
  }
  std::tie(first, second) = sums[game_.random() % sums.size()];
  last = {first, second};
  answered = 0;
  Gate_First->setTexture(DigitPicture(first));
  Gate_Second->setTexture(DigitPicture(second));

  // The grown-up's 15 s are the clock's, however slowly frames come.
  scheduleOnceOnClock([this](float) { Close("timeout", nullptr); }, kTimeout, "ParentGateTimeout");
  engine::report("parent-gate", {{"op", std::string("open")},
                                 {"for", std::string(ParentGateFor(what))},
                                 {"question", std::to_string(first) + "+" + std::to_string(second)},
                                 {"answer", static_cast<long long>(Answer())},
                                 {"keypad", KeypadNames()}});
}

void ParentGate::TouchAt(engine::Vec2 point) {
  for (int digit = 0; digit <= 9; ++digit) {
    if (Gate_Key[digit]->getBoundingBox().contains(point)) {
      Digit(digit);
      return;
    }
  }
  Close("failed", "outside");
}

void ParentGate::Digit(int digit) {
  const int expected = answered == 0 ? Answer() / 10 : Answer() % 10;
  if (digit != expected) {
    Close("failed", "wrong");
    return;
  }
  design::playEffect(kKeySound);
  engine::Sprite* key = Gate_Key[digit];
  key->runAction(
      engine::sequence(engine::scaleTo(kPulseHalf, design::pulseScale(scaleMin, kKeyPulse)),
                       engine::scaleTo(kPulseHalf, scaleMin)));
  // The digit goes into its box, so the grown-up sees what was taken.
  engine::Sprite* written = AddPicture(
      DigitPicture(digit), answered == 0 ? "Gate_Answer_1" : "Gate_Answer_2", kAnswerBox[answered]);
  written->setScale(scaleMin * kAnswerScale);
  if (++answered < 2) return;
  std::function<void()> pass = std::move(onPass);
  Close("passed", nullptr);
  if (pass) pass();
}

void ParentGate::Back() {
  Close("failed", "back");
}

void ParentGate::Replaced() {
  Close("failed", "outside");
}

void ParentGate::Close(const char* op, const char* how) {
  std::vector<engine::ReportField> fields = {{"op", std::string(op)},
                                             {"for", std::string(ParentGateFor(what))}};
  if (how != nullptr) fields.push_back({"how", std::string(how)});
  engine::report("parent-gate", fields);
  onPass = nullptr;
  unschedule("ParentGateTimeout");
  if (std::function<void()> closed = std::move(onClosed)) closed();
  // The listener and the timer go with the node; the dispatcher holds it while a touch is
  // being delivered to it.
  removeFromParent();
}
