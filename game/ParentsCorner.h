#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GrownUpPanel.h"
#include "Settings.h"
#include "engine/Game.h"

// The parents' corner: the switches a parent sets for the child, each kept in the settings. A
// small lock in a corner of the play area and of the main menu opens it (GrownUps): held for
// 2 s, then the question for grown-ups (while the gate is on), then the corner's panel over the
// scene. Leaving it returns to the scene as it was (the instrument, the open settings, the
// music).
//
//   playing along      on / off (switching it on switches any key off)
//   any key's tune     on / off (switching it on switches playing along off)
//   play back          on / off
//   the parent gate    on / off (switching it off asks the question once more)
//   every finger       on / off
//   the sound level    0 (the loudspeaker: silent), five steps 3 dB apart up to 1 (the
//                      fourth, 0.7, where none is stored); the bars say the level stored, the
//                      loudspeaker shows when it is silent, and a change plays a note at it
//   play back's tune   forgotten by the small button beside play back's switch, shown while a
//                      tune is kept
//   the keys' voice    the instrument's own, a music box, bells, a cat singing: four small
//                      icons, the chosen one lit; a tap chooses and plays that voice's note
//   pin to screen      on / off, only where the platform can pin (a device): the system's
//                      screen pinning, which the system asks the parent to confirm; not a
//                      setting (the system keeps it, and its own gesture ends it)
class ParentsCorner : public GrownUpPanel {
 public:
  static constexpr float kHold = 2.0f;  // seconds on the lock before the question
  static constexpr int kVolumeSteps = 5;
  // The levels of the steps, 3 dB apart; the fourth is the level where none is stored.
  static constexpr std::array<float, kVolumeSteps> kVolumeLevels{0.25f, 0.35f, 0.5f, 0.7f, 1.0f};

  // `askGateOff`: the question once more, over the corner; switching the gate off is its
  // business (the corner shows it when told, through Show).
  // `pin`: the system's screen pinning, or null where there is none (no switch then).
  ParentsCorner(Settings& settings, std::function<void()> askGateOff,
                engine::ScreenPin* pin = nullptr);
  bool init() override;
  void Leave();
  // The switches and steps as the settings hold them.
  void Show();

  struct Column;  // where a column's labels, icons and switches stand

  // Told when the corner is left.
  std::function<void()> onLeft;

  engine::Sprite* Corner_Sign = nullptr;
  engine::Sprite* Corner_Close = nullptr;
  engine::Sprite* Corner_PlayAlong = nullptr;
  engine::Sprite* Corner_PlayAlong_Switch = nullptr;
  engine::Sprite* Corner_AnyKeyTune = nullptr;
  engine::Sprite* Corner_AnyKeyTune_Switch = nullptr;
  engine::Sprite* Corner_PlayBack = nullptr;
  engine::Sprite* Corner_PlayBack_Switch = nullptr;
  engine::Sprite* Corner_Gate = nullptr;
  engine::Sprite* Corner_Gate_Switch = nullptr;
  engine::Sprite* Corner_EveryFinger = nullptr;
  engine::Sprite* Corner_EveryFinger_Switch = nullptr;
  engine::Sprite* Corner_Volume = nullptr;
  engine::Sprite* Corner_Pin = nullptr;  // null where the platform cannot pin
  engine::Sprite* Corner_Pin_Switch = nullptr;
  std::array<engine::Sprite*, kVolumeSteps> Corner_Volume_Step{};
  engine::Sprite* Corner_Forget = nullptr;
  engine::Sprite* Corner_Voice_Lit = nullptr;
  std::array<engine::Sprite*, Settings::kVoices> Corner_Voice_Choice{};  // Corner_Voice_0 ..

 private:
  void TouchAt(engine::Vec2 point) override;
  void SetVolume(float level);
  void ChooseVoice(int voice);
  void LevelChanged();  // the level stored: heard, and shown
  engine::Sprite* AddRow(const std::string& name, const Column& column, float y, bool withSwitch,
                         engine::Sprite** iconField);
  engine::Sprite* AddLabel(const std::string& name, engine::Vec2 place);
  engine::Vec2 At(engine::Vec2 place) const;

  Settings& settings_;
  std::function<void()> askGateOff_;
  engine::ScreenPin* pin_;
  std::optional<bool> pinAsked_;  // the pin switch's last tap
  std::string language_ = "en";   // the parent's, as the platform said when the corner opened
  bool rightToLeft_ = false;
};
