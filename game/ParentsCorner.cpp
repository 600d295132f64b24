#include "ParentsCorner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "DesignSpace.h"

namespace {

// Panel positions, in design units from the screen's centre (scaled by scaleMin).
constexpr engine::Vec2 kSign{-262, 168};
constexpr engine::Vec2 kClose{250, 160};
constexpr float kIconX = -170;
constexpr float kSwitchX = -10;
constexpr float kRowY[3] = {66, -34, -134};  // playing along, the gate, the sound level
constexpr float kStepX = -70;
constexpr float kStepApart = 60;
constexpr float kStepSmallest = 0.6f;  // of the step picture's height; the last is whole
constexpr const char* kSwitchSound = "ClickOnButton.mp3";

const char* SwitchPicture(bool on) {
  return on ? "Corner_Switch_On.png" : "Corner_Switch_Off.png";
}

}  // namespace

ParentsCorner::ParentsCorner(Settings& settings, std::function<void()> askGateOff)
    : settings_(settings), askGateOff_(std::move(askGateOff)) {
  setName("ParentsCorner");
}

bool ParentsCorner::init() {
  if (!initPanel("Corner_Shade", "Corner_Panel")) return false;
  Corner_Sign = AddPicture("Gate_Sign.png", "Corner_Sign", kSign);
  Corner_Close = AddPicture("Corner_Close.png", "Corner_Close", kClose);
  Corner_PlayAlong = AddPicture("Corner_PlayAlong.png", "Corner_PlayAlong", {kIconX, kRowY[0]});
  Corner_PlayAlong_Switch =
      AddPicture(SwitchPicture(false), "Corner_PlayAlong_Switch", {kSwitchX, kRowY[0]});
  Corner_Gate = AddPicture("Corner_Gate.png", "Corner_Gate", {kIconX, kRowY[1]});
  Corner_Gate_Switch = AddPicture(SwitchPicture(false), "Corner_Gate_Switch", {kSwitchX, kRowY[1]});
  Corner_Volume = AddPicture("Corner_Volume.png", "Corner_Volume", {kIconX, kRowY[2]});
  for (int step = 0; step < kVolumeSteps; ++step) {
    engine::Sprite* bar =
        AddPicture("Corner_Bar_Off.png", "Corner_Volume_" + std::to_string(step + 1),
                   {kStepX + kStepApart * static_cast<float>(step), kRowY[2]});
    const float height =
        kStepSmallest + (1.0f - kStepSmallest) * static_cast<float>(step) / (kVolumeSteps - 1);
    bar->setScaleY(scaleMin * height);
    Corner_Volume_Step[step] = bar;
  }
  Show();
  return true;
}

void ParentsCorner::Show() {
  Corner_PlayAlong_Switch->setTexture(SwitchPicture(settings_.PlayAlong()));
  Corner_Gate_Switch->setTexture(SwitchPicture(settings_.GateOn()));
  const float level = settings_.Volume();
  for (int step = 0; step < kVolumeSteps; ++step) {
    // A step is lit from halfway below its own level: 0.7, the level when none is stored,
    // lights four.
    const float stepLevel = static_cast<float>(step + 1) / kVolumeSteps;
    const bool lit = level >= stepLevel - 0.5f / kVolumeSteps;
    Corner_Volume_Step[step]->setTexture(lit ? "Corner_Bar_On.png" : "Corner_Bar_Off.png");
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
  } else if (hit(Corner_Gate_Switch)) {
    design::playEffect(kSwitchSound);
    if (!settings_.GateOn()) {
      settings_.SetGateOn(true);
      Show();
      return;
    }
    // Off only for a grown-up.
    if (askGateOff_) askGateOff_();
  } else if (hit(Corner_Volume)) {
    SetVolume(0.0f);
  } else {
    for (int step = 0; step < kVolumeSteps; ++step) {
      if (hit(Corner_Volume_Step[step])) {
        SetVolume(static_cast<float>(step + 1) / kVolumeSteps);
        return;
      }
    }
  }
}

void ParentsCorner::SetVolume(float level) {
  settings_.SetVolume(level);
  engine::AudioEngine::getInstance()->setVolume(settings_.Volume());
  design::playEffect(kSwitchSound);  // heard at the new level
  Show();
}

void ParentsCorner::Leave() {
  engine::report("parents-corner", {{"op", std::string("close")}});
  if (std::function<void()> left = std::move(onLeft)) left();
  removeFromParent();
}
