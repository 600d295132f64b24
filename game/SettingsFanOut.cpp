#include "SettingsFanOut.h"

#include <vector>

#include "DesignSpace.h"
#include "InterfaceJNI.h"
#include "PlayArea.h"
#include "SceneManager.h"

namespace {

using SpriteField = engine::Sprite* PlayArea::*;

// The buttons, in the order they are made: the settings button last, so it covers the others
// while the fan-out is closed.
struct Button {
  SpriteField field;
  const char* picture;
  const char* name;
  engine::Vec2 design;
};
constexpr Button kButtons[] = {
    {&PlayArea::Bt_Share, "bt_share.png", "Bt_Share", {458, 545}},
    {&PlayArea::Bt_Like, "bt_like.png", "Bt_Like", {358, 545}},
    {&PlayArea::Bt_Music, "bt_music_off.png", "Bt_Music", {258, 545}},
    {&PlayArea::Bt_Back, "bt_Back.png", "Bt_Back", {158, 545}},
    {&PlayArea::Bt_Setting, "bt_Setting.png", "Bt_Setting", {58, 545}},
};

// The fan-out row: slot 0 is the settings button's; a button travels slot by slot. When the row
// closes, the share button sweeps back first and picks up the others one slot at a time, so
// that all four arrive under the settings button together.
constexpr float kFanY = 545.0f;
constexpr float kFanSlotX[] = {58, 158, 258, 358, 458};
constexpr float kFanStep = 0.3f;
struct FanButton {
  SpriteField field;
  int slot;
  float closingDelay;
};
constexpr FanButton kFan[] = {
    {&PlayArea::Bt_Back, 1, 0.9f},
    {&PlayArea::Bt_Music, 2, 0.6f},
    {&PlayArea::Bt_Like, 3, 0.3f},
    {&PlayArea::Bt_Share, 4, 0.0f},
};

constexpr double kButtonPulse = 0.92;

constexpr const char* kMenuSound = "MenuOpen.mp3";
constexpr const char* kMenuMusic = "MainSound.mp3";

engine::AudioEngine* Audio() {
  return engine::AudioEngine::getInstance();
}

}  // namespace

void SettingsFanOut::AddButtons() {
  for (const Button& button : kButtons) {
    engine::Sprite* sprite = area_.AddSprite(&area_, button.picture, button.name);
    area_.PlaceTopSprite(sprite, button.design);
    area_.*button.field = sprite;
  }
  for (const FanButton& fan : kFan)
    (area_.*fan.field)->setPosition(area_.Bt_Setting->getPosition());
}

void SettingsFanOut::ShowMusicSetting() {
  const bool musicOn = area_.settings().SoundOn();
  area_.Bt_Music->setTexture(musicOn ? "bt_music_on.png" : "bt_music_off.png");
}

void SettingsFanOut::Animate() {
  area_.TouchEnable(false);
  const auto slotPoint = [this](int slot) {
    return area_.GetPositionMin({kFanSlotX[slot], kFanY});
  };
  const auto touchesOn = [this] { area_.TouchEnable(true); };

  if (area_.isMenuOpen == 0) {
    area_.isMenuOpen = 1;
    area_.Bt_Setting->setPosition(slotPoint(0));
    area_.Pulse(area_.Bt_Setting, kButtonPulse);
    for (const FanButton& fan : kFan) {
      std::vector<engine::ActionPtr> steps;
      for (int slot = 1; slot <= fan.slot; ++slot) {
        steps.push_back(engine::moveTo(kFanStep, slotPoint(slot)));
      }
      if (fan.field == &PlayArea::Bt_Share) steps.push_back(engine::callFunc(touchesOn));
      (area_.*fan.field)->runAction(engine::sequence(std::move(steps)));
    }
    return;
  }

  area_.isMenuOpen = 0;
  area_.Bt_Setting->setPosition(slotPoint(0));
  for (const FanButton& fan : kFan) {
    std::vector<engine::ActionPtr> steps;
    if (fan.closingDelay > 0.0f) steps.push_back(engine::delayTime(fan.closingDelay));
    // The first goal is the slot the button stands in: it holds still until the sweep arrives.
    for (int slot = fan.slot; slot >= 0; --slot) {
      steps.push_back(engine::moveTo(kFanStep, slotPoint(slot)));
    }
    if (fan.field == &PlayArea::Bt_Share) steps.push_back(engine::callFunc(touchesOn));
    (area_.*fan.field)->runAction(engine::sequence(std::move(steps)));
  }
}

void SettingsFanOut::SettingTap() {
  Audio()->stopAllEffects();
  design::playEffect(kMenuSound);
  Animate();
  area_.Pulse(area_.Bt_Setting, kButtonPulse);
}

void SettingsFanOut::LikeTap() {
  Audio()->stopAllEffects();
  area_.Pulse(area_.Bt_Like, kButtonPulse);
  design::playEffect(kMenuSound);
  Animate();
  area_.grownUpPanels.Guard(ParentGate::For::RateGame, &InterfaceJNI::RateGame);
}

void SettingsFanOut::ShareTap() {
  Audio()->stopAllEffects();
  area_.Pulse(area_.Bt_Share, kButtonPulse);
  design::playEffect(kMenuSound);
  area_.grownUpPanels.Guard(ParentGate::For::Share, &InterfaceJNI::Share);
  Animate();
}

// Leaving always turns the music back on, whatever the player chose here.
void SettingsFanOut::BackTap() {
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  area_.Pulse(area_.Bt_Back, kButtonPulse);
  design::playEffect(kMenuSound);
  MusicOn();
  area_.playAlong.End("back");
  area_.playBack.Stop("left");
  InterfaceJNI::IntertialCall();
  SceneManager::OnMainMenu(area_.gameHandle());
}

// The music on, as the back button and the music button both turn it on: stored and flushed,
// the menu's loop started (resumed where the service reports it is not playing), the button
// pictured so.
void SettingsFanOut::MusicOn() {
  area_.settings().SetSoundOn(true);
  area_.cards.MusicReplacedTheSong();
  Audio()->playBackgroundMusic(kMenuMusic, true);
  if (!Audio()->isBackgroundMusicPlaying()) Audio()->resumeBackgroundMusic();
  area_.Bt_Music->setTexture("bt_music_on.png");
}

// The store is read afresh on every tap: no field mirrors the music flag.
void SettingsFanOut::MusicTap() {
  Audio()->stopAllEffects();
  if (!area_.settings().SoundOn()) {
    MusicOn();
  } else {
    area_.settings().SetSoundOn(false);
    area_.Bt_Music->setTexture("bt_music_off.png");
    Audio()->pauseBackgroundMusic();
  }
  area_.Pulse(area_.Bt_Music, kButtonPulse);
  design::playEffect(kMenuSound);
  Animate();
}
