#include "RhymeCards.h"

#include "DesignSpace.h"
#include "PlayArea.h"

namespace {

struct Card {
  engine::Sprite* PlayArea::*field;
  const char* song;
};
constexpr Card kCardsInOrder[RhymeCards::kCards] = {
    {&PlayArea::Rhymes_1, "13_jingle_bells.mp3"},
    {&PlayArea::Rhymes_2, "Twinkle Twinkle Full Mix w cheer.mp3"},
    {&PlayArea::Rhymes_3, "Ring_a_ring_o_roses.mp4"},
};

engine::AudioEngine* Audio() {
  return engine::AudioEngine::getInstance();
}

}  // namespace

const std::vector<std::string>& RhymeCards::Songs() {
  static const std::vector<std::string> songs = [] {
    std::vector<std::string> out;
    for (const Card& card : kCardsInOrder) out.emplace_back(card.song);
    return out;
  }();
  return songs;
}

// A rhyme plays whatever the music setting says; nothing brings the menu music back when it ends.
void RhymeCards::Play(int n) {
  engine::Sprite* card = area_.*kCardsInOrder[n - 1].field;
  const char* song = kCardsInOrder[n - 1].song;
  area_.playBack.Stop("left");
  if (area_.settings().PlayAlong() && StartPlayAlong(card, song, PlayAlong::Mode::Follow)) return;
  if (area_.settings().AnyKeyTune() && StartPlayAlong(card, song, PlayAlong::Mode::AnyKey)) return;
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  Audio()->playBackgroundMusic(song, false);
  sounding_ = true;
  area_.Pulse(card, PlayArea::kCardPulse);
}

// A card's recording sounds until the music service says it no longer plays (asked only while
// one may, and only with play back on).
bool RhymeCards::Sounding() {
  if (sounding_ && !Audio()->isBackgroundMusicPlaying()) sounding_ = false;
  return sounding_;
}

// The card pulses and the music stops, as for its recording; then the tune starts on the keys.
// False (the recording plays) when there is no tune for the card.
bool RhymeCards::StartPlayAlong(engine::Sprite* card, const char* song, PlayAlong::Mode mode) {
  const Melody* tune = PlayAlong::TuneFor(song, Songs());
  if (tune == nullptr) return false;
  area_.playAlong.End("new-card");
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  area_.Pulse(card, PlayArea::kCardPulse);
  // The child's playing of an any-key tune is a tune of its own to play back.
  if (mode == PlayAlong::Mode::AnyKey && area_.settings().PlayBack()) area_.playBack.NewTune();
  area_.playAlong.Start(*tune, song, mode);
  return true;
}
