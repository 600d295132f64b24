#include "ParentsCorner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "DesignSpace.h"
#include "Instruments.h"
#include "Words.h"

namespace {

// Panel positions, in design units from the screen's centre (scaled by scaleMin): two columns
// of rows, each a label in words, an icon and a switch; the sound level's row has its steps
// instead of a switch.
constexpr engine::Vec2 kPanel{0, -40};
constexpr engine::Vec2 kSign{-262, 168};
constexpr engine::Vec2 kClose{250, 160};
constexpr float kRowY[4] = {66, -34, -134, -234};
constexpr float kStepX = -176;  // the first step, right after the level's label
constexpr float kStepApart = 60;
constexpr float kStepSmallest = 0.6f;  // of the step picture's height; the last is whole
constexpr const char* kSwitchSound = "ClickOnButton.mp3";
constexpr int kLevelDegree = 5;  // the note a change of level or voice plays: G
// Play back's row: its label narrower than the others' (the same left edge), the forget
// button between it and the switch.
constexpr float kPlayBackLabelX = 215;
constexpr float kForgetX = 306;
// The voice's row: right column, third row; a short label (no icon: the sound level's steps
// reach under where it would stand), then the four choices.
constexpr float kVoiceLabelX = 200;
constexpr float kVoiceX = 280;
constexpr float kVoiceApart = 60;

const char* SwitchPicture(bool on) {
  return on ? "Corner_Switch_On.png" : "Corner_Switch_Off.png";
}

}  // namespace

ParentsCorner::ParentsCorner(Settings& settings, std::function<void()> askGateOff,
                             engine::ScreenPin* pin)
    : settings_(settings), askGateOff_(std::move(askGateOff)), pin_(pin) {
  setName("ParentsCorner");
}

struct ParentsCorner::Column {
  float label;
  float icon;
  float toggle;
};

namespace {
// A row: its icon, its label right of it and its switch right after the label, so that each
// switch reads as its own row's (the columns 118 apart, a switch 5 from its label).
constexpr ParentsCorner::Column kLeft{-296, -430, -131};
constexpr ParentsCorner::Column kRight{240, 106, 405};
}  // namespace

// A row: its icon Corner_NAME, its label Corner_Label_NAME beside it and, but for the sound
// level, its switch Corner_NAME_Switch; the switch is returned.
engine::Sprite* ParentsCorner::AddRow(const std::string& name, const Column& column, float y,
                                      bool withSwitch, engine::Sprite** iconField) {
  *iconField = AddPicture("Corner_" + name + ".png", "Corner_" + name, At({column.icon, y}));
  AddLabel("Corner_Label_" + name, {column.label, y});
  if (!withSwitch) return nullptr;
  return AddPicture(SwitchPicture(false), "Corner_" + name + "_Switch", At({column.toggle, y}));
}

// Right to left (Arabic) the corner is read from its right: every place mirrored, so that a
// row's icon stands right of its words and its switch left of them.
engine::Vec2 ParentsCorner::At(engine::Vec2 place) const {
  return rightToLeft_ ? engine::Vec2{-place.x, place.y} : place;
}

// A label's words, in the parent's language, where its left edge (right to left: its right
// edge) is in the English layout.
engine::Sprite* ParentsCorner::AddLabel(const std::string& name, engine::Vec2 place) {
  return AddPicture(Words::Picture(language_, name + ".png"), name, At(place));
}

bool ParentsCorner::init() {
  if (!initPanel("Corner_Shade", "Corner_Panel", "Corner_Panel.png")) return false;
  language_ = Words::Current();
  rightToLeft_ = Words::RightToLeft(language_);
  panel->setPosition(Place(kPanel));
  Corner_Sign = AddPicture("Gate_Sign.png", "Corner_Sign", At(kSign));
  Corner_Close = AddPicture("Corner_Close.png", "Corner_Close", At(kClose));
  Corner_PlayAlong_Switch = AddRow("PlayAlong", kLeft, kRowY[0], true, &Corner_PlayAlong);
  Corner_Gate_Switch = AddRow("Gate", kLeft, kRowY[1], true, &Corner_Gate);
  AddRow("Volume", kLeft, kRowY[2], false, &Corner_Volume);
  Corner_EveryFinger_Switch = AddRow("EveryFinger", kLeft, kRowY[3], true, &Corner_EveryFinger);
  Corner_AnyKeyTune_Switch = AddRow("AnyKeyTune", kRight, kRowY[0], true, &Corner_AnyKeyTune);
  Corner_PlayBack_Switch = AddRow("PlayBack", {kPlayBackLabelX, kRight.icon, kRight.toggle},
                                  kRowY[1], true, &Corner_PlayBack);
  Corner_Forget = AddPicture("Corner_Forget.png", "Corner_Forget", At({kForgetX, kRowY[1]}));
  AddLabel("Corner_Label_Voice", {kVoiceLabelX, kRowY[2]});
  Corner_Voice_Lit =
      AddPicture("Corner_Voice_Lit.png", "Corner_Voice_Lit", At({kVoiceX, kRowY[2]}));
  for (int voice = 0; voice < Settings::kVoices; ++voice) {
    const std::string name = "Corner_Voice_" + std::to_string(voice);
    Corner_Voice_Choice[voice] = AddPicture(
        name + ".png", name, At({kVoiceX + kVoiceApart * static_cast<float>(voice), kRowY[2]}));
  }
  if (pin_ != nullptr) Corner_Pin_Switch = AddRow("Pin", kRight, kRowY[3], true, &Corner_Pin);
  for (int step = 0; step < kVolumeSteps; ++step) {
    engine::Sprite* bar =
        AddPicture("Corner_Bar_Off.png", "Corner_Volume_" + std::to_string(step + 1),
                   At({kStepX + kStepApart * static_cast<float>(step), kRowY[2]}));
    const float height =
        kStepSmallest + (1.0f - kStepSmallest) * static_cast<float>(step) / (kVolumeSteps - 1);
    bar->setScaleY(scaleMin * height);
    Corner_Volume_Step[step] = bar;
  }
  Show();
  return true;
}

void ParentsCorner::Show() {
  const bool playAlong = settings_.PlayAlong();
  Corner_PlayAlong_Switch->setTexture(SwitchPicture(playAlong));
  // Where the store has both, a card plays along: any key is off.
  Corner_AnyKeyTune_Switch->setTexture(SwitchPicture(settings_.AnyKeyTune() && !playAlong));
  Corner_PlayBack_Switch->setTexture(SwitchPicture(settings_.PlayBack()));
  Corner_Gate_Switch->setTexture(SwitchPicture(settings_.GateOn()));
  Corner_EveryFinger_Switch->setTexture(SwitchPicture(settings_.EveryFinger()));
  Corner_Forget->setVisible(settings_.PlayBack() && !settings_.KeptTune().empty());
  // The chosen voice lit: the ring behind it, the others a little faded.
  Corner_Voice_Lit->setPosition(Corner_Voice_Choice[settings_.Voice()]->getPosition());
  for (int voice = 0; voice < Settings::kVoices; ++voice) {
    Corner_Voice_Choice[voice]->setOpacity(voice == settings_.Voice() ? 255 : 150);
  }
  // What the parent asked for, while the system asks them to confirm; the system's own state
  // when the corner opens.
  if (pin_ != nullptr) {
    Corner_Pin_Switch->setTexture(SwitchPicture(pinAsked_.value_or(pin_->pinned())));
  }
  const float level = settings_.Volume();
  Corner_Volume->setTexture(level > 0.0f ? "Corner_Volume.png" : "Corner_Volume_Off.png");
  // The bars up to the step nearest the level stored (in decibels, as the ear hears it); none
  // while the toy is silent.
  int lit = 0;
  if (level > 0.0f) {
    float nearest = 0.0f;
    for (int step = 0; step < kVolumeSteps; ++step) {
      const float apart = std::fabs(std::log(level / kVolumeLevels[step]));
      if (lit == 0 || apart < nearest) {
        nearest = apart;
        lit = step + 1;
      }
    }
  }
  for (int step = 0; step < kVolumeSteps; ++step) {
    Corner_Volume_Step[step]->setTexture(step < lit ? "Corner_Bar_On.png" : "Corner_Bar_Off.png");
  }
}

void ParentsCorner::TouchAt(engine::Vec2 point) {
  const auto hit = [&point](const engine::Sprite* sprite) {
    return sprite->getBoundingBox().contains(point);
  };
  if (hit(Corner_Close) || !hit(panel)) {
    Leave();
    return;
  }
  if (hit(Corner_PlayAlong_Switch)) {
    design::playEffect(kSwitchSound);
    settings_.SetPlayAlong(!settings_.PlayAlong());
    Show();
  } else if (hit(Corner_AnyKeyTune_Switch)) {
    design::playEffect(kSwitchSound);
    const bool on = settings_.AnyKeyTune() && !settings_.PlayAlong();
    settings_.SetAnyKeyTune(!on);
    Show();
  } else if (hit(Corner_EveryFinger_Switch)) {
    design::playEffect(kSwitchSound);
    settings_.SetEveryFinger(!settings_.EveryFinger());
    Show();
  } else if (Corner_Forget->isVisible() && hit(Corner_Forget)) {
    design::playEffect(kSwitchSound);
    settings_.ForgetTune();
    Show();
  } else if (hit(Corner_PlayBack_Switch)) {
    design::playEffect(kSwitchSound);
    settings_.SetPlayBack(!settings_.PlayBack());
    Show();
  } else if (hit(Corner_Gate_Switch)) {
    design::playEffect(kSwitchSound);
    if (!settings_.GateOn()) {
      settings_.SetGateOn(true);
      Show();
      return;
    }
    // Off only for a grown-up.
    if (askGateOff_) askGateOff_();
  } else if (pin_ != nullptr && hit(Corner_Pin_Switch)) {
    design::playEffect(kSwitchSound);
    const bool on = !pinAsked_.value_or(pin_->pinned());
    engine::log("parents' corner: the toy %s the screen", on ? "pinned to" : "unpinned from");
    pinAsked_ = on;
    pin_->pin(on);
    Show();
  } else if (hit(Corner_Volume)) {
    // The loudspeaker mutes, and a second tap brings back the level it had.
    if (settings_.Volume() > 0.0f) {
      settings_.Mute();
    } else {
      settings_.Unmute();
    }
    LevelChanged();
  } else {
    for (int step = 0; step < kVolumeSteps; ++step) {
      if (hit(Corner_Volume_Step[step])) {
        SetVolume(kVolumeLevels[step]);
        return;
      }
    }
    for (int voice = 0; voice < Settings::kVoices; ++voice) {
      if (hit(Corner_Voice_Choice[voice])) {
        ChooseVoice(voice);
        return;
      }
    }
  }
}

// The voice chosen, its notes decoded ahead, and one of them heard.
void ParentsCorner::ChooseVoice(int voice) {
  settings_.SetVoice(voice);
  if (voice != 0) {
    engine::AudioEngine::getInstance()->preloadEffects(Instruments::VoiceNoteFiles(voice));
  }
  design::playEffect(Instruments::NoteFile(Instruments::Mode::Piano, kLevelDegree, voice));
  Show();
}

void ParentsCorner::SetVolume(float level) {
  settings_.SetVolume(level);
  LevelChanged();
}

void ParentsCorner::LevelChanged() {
  engine::AudioEngine::getInstance()->setVolume(settings_.Volume());
  // A note, heard at the new level in the keys' voice.
  design::playEffect(
      Instruments::NoteFile(Instruments::Mode::Piano, kLevelDegree, settings_.Voice()));
  Show();
}

void ParentsCorner::Leave() {
  engine::report("parents-corner", {{"op", std::string("close")}});
  if (std::function<void()> left = std::move(onLeft)) left();
  removeFromParent();
}
