#include "PlayBack.h"

#include <algorithm>

namespace {

constexpr const char* kClock = "PlayBackClock";
constexpr const char* kEndingTimer = "PlayBackEnding";
constexpr float kAppear = 0.25f;    // the card grows into place
constexpr float kPulseHalf = 0.3f;  // the card's pulse while it plays, each way
constexpr float kPulseSwell = 1.12f;
constexpr float kEndingAfter = 0.4f;  // after the last note, the Santas hop together
constexpr float kHopUp = 40.0f;
constexpr float kHop = 0.2f;  // each way
// A note is due in the frame that reaches its time (the clock adds frames' deltas in double).
constexpr double kDueEarly = 1e-6;

}  // namespace

void PlayBack::AddCard(engine::Node& scene, engine::Vec2 position, float scale,
                       Settings& settings) {
  card_ = engine::Sprite::create("Bt_PlayBack.png");
  card_->setName("Bt_PlayBack");
  card_->setPosition(position);
  card_->setScale(scale);
  card_->setVisible(false);
  cardScale_ = scale;
  scene.addChild(card_);
  settings_ = &settings;
  forgotten_ = settings.TuneForgotten();
  const std::vector<Note>& kept = settings.KeptTune();
  tune_.assign(kept.begin(), kept.end());
  if (tune_.size() >= kFewestStrikes) ShowCard(true);
}

void PlayBack::KeepNow() {
  if (!recording_ || tune_.empty() || settings_ == nullptr) return;
  settings_->KeepTune(std::vector<Note>(tune_.begin(), tune_.end()));
}

void PlayBack::ForgetIfForgotten() {
  if (settings_ == nullptr || settings_->TuneForgotten() == forgotten_) return;
  forgotten_ = settings_->TuneForgotten();
  NewTune();
}

// The card's whole box, as it stands once it has grown: a tap while it appears is a tap on it.
bool PlayBack::CardAt(engine::Vec2 point) const {
  if (card_ == nullptr || !card_->isVisible()) return false;
  const engine::Size size = card_->getContentSize();
  const engine::Vec2 at = card_->getPosition();
  const float halfWidth = size.width * cardScale_ / 2;
  const float halfHeight = size.height * cardScale_ / 2;
  return engine::Rect{at.x - halfWidth, at.y - halfHeight, at.x + halfWidth, at.y + halfHeight}
      .contains(point);
}

void PlayBack::Keep(int n, bool slide, const std::string& file) {
  if (card_ == nullptr) return;
  if (!recording_) {  // 3 s without a strike, or the first: a new tune
    NewTune();
    recording_ = true;
    RunClock(true);
  }
  tune_.push_back({n, slide, file, clock_});
  while (tune_.size() > kMostStrikes || tune_.back().time - tune_.front().time > kLongest) {
    tune_.pop_front();
  }
}

void PlayBack::NewTune() {
  Stop("left");
  tune_.clear();
  clock_ = 0.0;
  if (recording_) RunClock(false);
  recording_ = false;
  ShowCard(false);
}

void PlayBack::Start() {
  if (tune_.empty() || playing_) return;
  playing_ = true;
  clock_ = 0.0;
  next_ = 0;
  nextAt_ = 0.0;
  engine::report("play-back",
                 {{"op", std::string("start")}, {"notes", static_cast<long long>(tune_.size())}});
  card_->stopAllActions();
  card_->setScale(cardScale_);
  card_->runAction(
      engine::repeatForever(engine::sequence(engine::scaleTo(kPulseHalf, cardScale_ * kPulseSwell),
                                             engine::scaleTo(kPulseHalf, cardScale_))));
  RunClock(true);
  Tick(0.0f);  // the first note at once
}

void PlayBack::Tick(float dt) {
  clock_ += dt;
  if (recording_) {  // the tune holds at least the strike that began it
    if (clock_ - tune_.back().time + kDueEarly < kNewTuneAfter) return;
    // The tune is over: kept, and the card shows where it is long enough.
    KeepNow();
    recording_ = false;
    RunClock(false);
    if (tune_.size() >= kFewestStrikes) ShowCard(true);
    return;
  }
  if (!playing_) return;
  while (next_ < tune_.size() && nextAt_ <= clock_ + kDueEarly) {
    const Note& note = tune_[next_];
    keys_.SoundKey(note.key, note.slide, note.file);
    engine::report("play-back", {{"op", std::string("note")},
                                 {"index", static_cast<long long>(next_)},
                                 {"key", static_cast<long long>(note.key)},
                                 {"file", note.file}});
    ++next_;
    if (next_ < tune_.size()) {
      nextAt_ += std::min(tune_[next_].time - note.time, kLongestPause);
    }
  }
  if (next_ < tune_.size()) return;
  // Every note played: the Santas hop together once, and play back is over.
  RunClock(false);
  keys_.KeyTimers().scheduleOnce(
      [this](float) {
        for (int n = 1; n <= Keyboard::kKeys; ++n) {
          engine::Sprite* santa = keys_.SantaAt(n);
          if (!santa->isVisible()) continue;
          const engine::Vec2 rest = santa->getPosition();
          santa->runAction(engine::sequence(engine::moveTo(kHop, {rest.x, rest.y + kHopUp}),
                                            engine::moveTo(kHop, rest)));
        }
        Stop("played");
      },
      kEndingAfter, kEndingTimer);
}

void PlayBack::Stop(const char* reason) {
  if (!playing_) return;
  playing_ = false;
  engine::report("play-back", {{"op", std::string("end")}, {"reason", std::string(reason)}});
  RunClock(false);
  keys_.KeyTimers().unschedule(kEndingTimer);
  card_->stopAllActions();
  card_->setScale(cardScale_);
}

void PlayBack::ShowCard(bool on) {
  if (card_ == nullptr || card_->isVisible() == on) return;
  card_->stopAllActions();
  card_->setVisible(on);
  if (!on) return;
  card_->setScale(0.0f);
  card_->runAction(engine::scaleTo(kAppear, cardScale_));
}

void PlayBack::RunClock(bool on) {
  engine::Node& timers = keys_.KeyTimers();
  timers.unschedule(kClock);
  if (on) timers.schedule([this](float dt) { Tick(dt); }, 0.0f, kClock);
}
