/*
 * Keeps the parents' choices and the child's last tune in a key-value store, with copies in memory
 * for the values asked often. Launch writes the given choices, flushes, then reads the store back
 * into the fields, so until it has run those fields hold their defaults. After that the setters
 * write, flush and update their fields together, while the music and playing-along flags are read
 * from the store at each call. KeepTune packs a tune into floats and ReadKeptTune unpacks it, both
 * through the same constants and the order of Instruments::EveryNoteFile.
 */
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Instruments.h"
#include "engine/Log.h"

namespace {
constexpr const char* kSoundOn = "SoundOn";
constexpr const char* kPlayAlong = "PlayAlong";
constexpr const char* kParentGate = "ParentGate";
constexpr const char* kVolume = "Volume";
constexpr const char* kVolumeUnmuted = "VolumeUnmuted";
constexpr const char* kEveryFinger = "EveryFinger";
constexpr const char* kAnyKeyTune = "AnyKeyTune";
constexpr const char* kPlayBack = "PlayBack";
constexpr const char* kVoice = "Voice";
constexpr const char* kTune = "PlayBackTune";
constexpr int kTuneFormat = 1;
constexpr int kFormatStep = 1000;
// A key must stay below 16 so that the slide's bit is free above it; changing any of these steps
// changes how tunes already stored are read.
constexpr int kSlide = 16;
constexpr int kNoteStep = 32;
constexpr int kTimeStep = 2048;
constexpr int kMostNotes = kTimeStep / kNoteStep;  // 64 places in the notes' table
// 2^24 / 2048 - 1 = 8191 hundredths, or 81.91 s; the largest code is then 2^24 - 1, which a float
// still holds exactly.
constexpr int kMostHundredths = (1 << 24) / kTimeStep - 1;

std::string TuneKey(std::size_t n) {
  return kTune + std::to_string(n);
}

// Anything but a whole number from 0 to 3 falls back to voice 0: 2.0 gives 2, while 2.5, 4.0 and
// NaN give 0.
int VoiceOf(float stored) {
  if (!std::isfinite(stored) || stored != std::floor(stored)) return 0;
  return stored >= 0 && stored < Settings::kVoices ? static_cast<int>(stored) : 0;
}

// NaN would pass through clamp unchanged, so it is caught first: 1.5 becomes 1, NaN and infinity
// become 0.7.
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
    // Reading with true as the default writes true for an absent key and writes a stored false
    // back unchanged.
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
  voice_ = VoiceOf(store_.getFloatForKey(kVoice, 0.0f));
  keptTune_.clear();
  if (playBack_) ReadKeptTune();
}

// Appends to keptTune_, so the caller empties it first. One bad strike drops the whole tune,
// including the strikes already read.
void Settings::ReadKeptTune() {
  const float head = store_.getFloatForKey(kTune, 0.0f);
  if (head == 0.0f) return;
  const auto dropped = [this](const std::string& why) {
    engine::warning("the kept tune does not read (%s); it is dropped", why.c_str());
    ForgetTune();  // what was read of it goes too
  };
  if (!std::isfinite(head) || head != std::floor(head) ||
      static_cast<int>(head) / kFormatStep != kTuneFormat) {
    dropped("its first value is not a tune of this version");
    return;
  }
  // A head of 1012 is format 1 (1012 / 1000) with 12 strikes (1012 % 1000).
  const int count = static_cast<int>(head) % kFormatStep;
  if (count < 1 || count > static_cast<int>(kMostKeptStrikes)) {
    dropped(std::to_string(count) + " strikes");
    return;
  }
  const std::vector<std::string>& notes = Instruments::EveryNoteFile();
  double last = 0.0;
  for (int n = 1; n <= count; ++n) {
    // The default of -1 makes an absent strike fail the range check below.
    const float value = store_.getFloatForKey(TuneKey(n), -1.0f);
    const std::string where = "strike " + std::to_string(n);
    if (!std::isfinite(value) || value < 0 || value >= float(1 << 24) ||
        value != std::floor(value)) {
      dropped(where + " is missing or not a whole number");
      return;
    }
    const int code = static_cast<int>(value);
    const int key = code % kSlide;
    const int note = (code % kTimeStep) / kNoteStep;
    const double time = (code / kTimeStep) / 100.0;
    // Two strikes may share a time; only a step backwards is refused.
    if (key < 1 || key > Instruments::kKeys || note >= static_cast<int>(notes.size()) ||
        time < last) {
      dropped(where + " names no key, no note or an earlier time");
      return;
    }
    last = time;
    keptTune_.push_back({key, (code & kSlide) != 0, notes[static_cast<std::size_t>(note)], time});
  }
}

void Settings::KeepTune(const std::vector<TuneStrike>& tune) {
  const std::vector<std::string>& notes = Instruments::EveryNoteFile();
  // Of 70 strikes the first six are skipped, and times count from the seventh.
  const std::size_t first = tune.size() > kMostKeptStrikes ? tune.size() - kMostKeptStrikes : 0;
  std::vector<TuneStrike> kept;
  std::vector<float> codes;
  for (std::size_t i = first; i < tune.size(); ++i) {
    const TuneStrike& strike = tune[i];
    const auto place = std::find(notes.begin(), notes.end(), strike.file);
    if (place == notes.end() || place - notes.begin() >= kMostNotes || strike.key < 1 ||
        strike.key > Instruments::kKeys) {
      continue;
    }
    const double from = std::max(0.0, strike.time - tune[first].time);
    const int hundredths = std::min(kMostHundredths, static_cast<int>(std::lround(from * 100.0)));
    const int note = static_cast<int>(place - notes.begin());
    // Key 5 as a slide, note place 3, at 1.25 s: 5 + 16 + 96 + 2048 * 125 = 256117. Reading takes
    // it apart again with % 16, & 16, % 2048 / 32 and / 2048.
    codes.push_back(static_cast<float>(strike.key + (strike.slide ? kSlide : 0) + kNoteStep * note +
                                       kTimeStep * hundredths));
    // The rounded time is kept, so the copy in memory equals what the next launch reads.
    kept.push_back({strike.key, strike.slide, strike.file, hundredths / 100.0});
  }
  // With no strike that can be stored, the tune kept before stays, in memory and in the store.
  if (kept.empty()) return;
  keptTune_ = std::move(kept);
  store_.setFloatForKey(kTune, static_cast<float>(kTuneFormat * kFormatStep + codes.size()));
  // Strikes left over from a longer tune need no clearing, as reading stops at the head's count.
  for (std::size_t n = 1; n <= codes.size(); ++n) store_.setFloatForKey(TuneKey(n), codes[n - 1]);
  store_.flush();
}

void Settings::ForgetTune() {
  keptTune_.clear();
  // Raised even when no tune was kept; PlayBack compares it with the count it last saw to know
  // when to drop its card.
  ++forgotten_;
  store_.setFloatForKey(kTune, 0.0f);
  store_.flush();
}

void Settings::SetVoice(int voice) {
  voice_ = voice >= 0 && voice < kVoices ? voice : 0;
  store_.setFloatForKey(kVoice, static_cast<float>(voice_));
  store_.flush();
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
  // The field tells whether the other choice is on, so its key is written only when it has to
  // change.
  if (on && anyKeyTune_) {
    store_.setBoolForKey(kAnyKeyTune, false);
    anyKeyTune_ = false;
  }
  store_.flush();
}

void Settings::SetAnyKeyTune(bool on) {
  store_.setBoolForKey(kAnyKeyTune, on);
  // No field mirrors playing along, so its key is written without asking.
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
  if (!on) ForgetTune();
}

void Settings::SetGateOn(bool on) {
  store_.setBoolForKey(kParentGate, on);
  store_.flush();
  // Once set here the gate counts as chosen, even when switched off.
  gate_ = on ? Gate::On : Gate::Off;
}

void Settings::SetVolume(float level) {
  volume_ = Level(level);
  store_.setFloatForKey(kVolume, volume_);
  store_.flush();
}

void Settings::Mute() {
  // A second mute at level 0 must not overwrite the remembered level. SetVolume's flush covers
  // this write too.
  if (volume_ > 0.0f) store_.setFloatForKey(kVolumeUnmuted, volume_);
  SetVolume(0.0f);
}

void Settings::Unmute() {
  const float level = Level(store_.getFloatForKey(kVolumeUnmuted, kVolumeWhenAbsent));
  // A remembered level of 0 would leave the toy silent, so 0.7 takes its place.
  SetVolume(level > 0.0f ? level : kVolumeWhenAbsent);
}
