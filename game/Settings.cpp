#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char* kSoundOn = "SoundOn";
constexpr const char* kPlayAlong = "PlayAlong";
constexpr const char* kParentGate = "ParentGate";
constexpr const char* kVolume = "Volume";
constexpr const char* kVolumeUnmuted = "VolumeUnmuted";
constexpr const char* kEveryFinger = "EveryFinger";
constexpr const char* kAnyKeyTune = "AnyKeyTune";
constexpr const char* kPlayBack = "PlayBack";

float Level(float level) {
  return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : Settings::kVolumeWhenAbsent;
}
}  // namespace

void Settings::Launch(const ParentsChoices& choices, bool handsToChild) {
  store_.setBoolForKey(kSoundOn, true);
  if (choices.playAlong) store_.setBoolForKey(kPlayAlong, *choices.playAlong);
  if (choices.parentGate) store_.setBoolForKey(kParentGate, *choices.parentGate);
  if (choices.volume) store_.setFloatForKey(kVolume, Level(*choices.volume));
  // Where the toy is handed to a child (the device, the web page), a first run starts
  // guarded; a parent's later choice stays. Elsewhere the gate stays off unless switched on.
  if (handsToChild && !choices.parentGate) {
    store_.setBoolForKey(kParentGate, store_.getBoolForKey(kParentGate, true));
  }
  store_.flush();
  // Asked with both defaults, an absent key is told apart from one a parent switched off.
  if (store_.getBoolForKey(kParentGate, false)) {
    gate_ = Gate::On;
  } else if (!store_.getBoolForKey(kParentGate, true)) {
    gate_ = Gate::Off;
  } else {
    gate_ = Gate::Unnamed;
  }
  volume_ = Level(store_.getFloatForKey(kVolume, kVolumeWhenAbsent));
  everyFinger_ = store_.getBoolForKey(kEveryFinger, false);
  anyKeyTune_ = store_.getBoolForKey(kAnyKeyTune, false);
  playBack_ = store_.getBoolForKey(kPlayBack, false);
}

bool Settings::SoundOn() {
  return store_.getBoolForKey(kSoundOn, false);
}

void Settings::SetSoundOn(bool on) {
  store_.setBoolForKey(kSoundOn, on);
  store_.flush();
}

bool Settings::PlayAlong() {
  return store_.getBoolForKey(kPlayAlong, false);
}

void Settings::SetPlayAlong(bool on) {
  store_.setBoolForKey(kPlayAlong, on);
  if (on && anyKeyTune_) {
    store_.setBoolForKey(kAnyKeyTune, false);
    anyKeyTune_ = false;
  }
  store_.flush();
}

void Settings::SetAnyKeyTune(bool on) {
  store_.setBoolForKey(kAnyKeyTune, on);
  if (on) store_.setBoolForKey(kPlayAlong, false);
  store_.flush();
  anyKeyTune_ = on;
}

void Settings::SetEveryFinger(bool on) {
  store_.setBoolForKey(kEveryFinger, on);
  store_.flush();
  everyFinger_ = on;
}

void Settings::SetPlayBack(bool on) {
  store_.setBoolForKey(kPlayBack, on);
  store_.flush();
  playBack_ = on;
}

void Settings::SetGateOn(bool on) {
  store_.setBoolForKey(kParentGate, on);
  store_.flush();
  gate_ = on ? Gate::On : Gate::Off;
}

void Settings::SetVolume(float level) {
  volume_ = Level(level);
  store_.setFloatForKey(kVolume, volume_);
  store_.flush();
}

void Settings::Mute() {
  if (volume_ > 0.0f) store_.setFloatForKey(kVolumeUnmuted, volume_);
  SetVolume(0.0f);
}

void Settings::Unmute() {
  const float level = Level(store_.getFloatForKey(kVolumeUnmuted, kVolumeWhenAbsent));
  SetVolume(level > 0.0f ? level : kVolumeWhenAbsent);
}
