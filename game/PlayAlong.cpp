#include "PlayAlong.h"

#include <cstdint>
#include <iterator>
#include <utility>

#include "DesignSpace.h"

namespace {

// The glow over the next key breathes once a second: brighter and a little larger, then back.
constexpr const char* kGlowPicture = "PlayAlong_Glow.png";
constexpr float kGlowMargin = 10.0f;  // all round the key (the picture: a piano key's, so)
constexpr std::uint8_t kGlowBright = 255;
constexpr std::uint8_t kGlowDim = 150;
constexpr float kGlowBreath = 0.5f;  // each way
constexpr float kGlowSwell = 1.06f;
// After 4 s without a strike, and every 4 s after, the Santa over the next key beckons.
constexpr float kHintAfter = 4.0f;
constexpr const char* kHintTimer = "PlayAlongHint";
constexpr float kBeckonUp = 24.0f;
constexpr float kBeckonRise = 0.15f;
constexpr float kBeckonFall = 0.2f;
constexpr const char* kBeckonCall = "Beckon.mp3";  // soft: a call, under a note
// The ending: the cheer, and stars bursting over the whole keyboard while every Santa hops once.
constexpr float kEndingDelay = 0.6f;  // after the last note
constexpr const char* kCheer = "Cheer.mp3";
constexpr int kEndingStars = 14;
constexpr float kEndingFirstX = 60.0f;  // over the keys, in the panel's picture space
constexpr float kEndingLastX = 1080.0f;
constexpr float kEndingY[2] = {250.0f, 340.0f};
constexpr float kStarGrow = 0.5f;
constexpr float kStarScale = 1.4f;
constexpr float kStarHold = 0.8f;
constexpr float kStarFade = 0.6f;
constexpr float kEndingHopUp = 40.0f;
constexpr float kEndingHop = 0.2f;          // each way
constexpr float kEndingHopStagger = 0.08f;  // key by key, left to right

constexpr const char* kEndingTimer = "PlayAlongEnding";

}  // namespace

const Melody* PlayAlong::TuneFor(const std::string& song,
                                 const std::vector<std::string>& cardSongs) {
  const Melodies* melodies = LoadedMelodies(cardSongs);
  if (melodies == nullptr) return nullptr;
  const auto found = melodies->find(song);
  return found != melodies->end() ? &found->second : nullptr;
}

void PlayAlong::Report(const char* op, std::vector<engine::ReportField> rest) const {
  std::vector<engine::ReportField> fields = {
      {"op", std::string(op)},
      {"mode", std::string(mode_ == Mode::Follow ? "follow" : "any-key")},
      {"rhyme", rhyme_}};
  fields.insert(fields.end(), std::make_move_iterator(rest.begin()),
                std::make_move_iterator(rest.end()));
  engine::report("play-along", fields);
}

void PlayAlong::Start(const Melody& tune, const std::string& rhyme, Mode mode) {
  keys_.KeyTimers().unschedule(kEndingTimer);
  tune_ = &tune;
  rhyme_ = rhyme;
  mode_ = mode;
  next_ = 0;
  if (mode_ == Mode::AnyKey) {
    Report("start", {{"notes", static_cast<long long>(tune.size())}});
    return;
  }
  const int key = tune.front().degree;
  GlowOver(key);
  Report("start",
         {{"notes", static_cast<long long>(tune.size())}, {"key", static_cast<long long>(key)}});
  WaitForStrike();
}

// The child is given 4 s for each note; then, and every 4 s after, the Santa over the key that
// glows beckons.
void PlayAlong::WaitForStrike() {
  keys_.KeyTimers().unschedule(kHintTimer);
  keys_.KeyTimers().schedule([this](float) { Beckon(); }, kHintAfter, kHintTimer);
}

void PlayAlong::Beckon() {
  if (tune_ == nullptr) return;
  const int key = (*tune_)[next_].degree;
  engine::Sprite* santa = keys_.SantaAt(key);
  StopBeckoning();
  beckoningSanta_ = santa;
  beckonRest_ = santa->getPosition();
  santa->runAction(
      engine::sequence(engine::moveTo(kBeckonRise, {beckonRest_.x, beckonRest_.y + kBeckonUp}),
                       engine::moveTo(kBeckonFall, beckonRest_),
                       engine::callFunc([this] { beckoningSanta_ = nullptr; })));
  design::playEffect(kBeckonCall);  // heard by a child who looked away
  Report("hint", {{"key", static_cast<long long>(key)}});
}

// A beckon cut short (a strike, the end of the tune) leaves its Santa where it stood.
void PlayAlong::StopBeckoning() {
  if (beckoningSanta_ == nullptr) return;
  beckoningSanta_->stopAllActions();
  beckoningSanta_->setPosition(beckonRest_);
  beckoningSanta_ = nullptr;
}

std::string PlayAlong::Strike(int struck) {
  StopBeckoning();
  const MelodyNote note = (*tune_)[next_];
  const std::string file = keys_.TuneNoteFile(note.degree);
  const std::size_t index = next_++;
  const bool last = next_ == tune_->size();
  const bool follow = mode_ == Mode::Follow;
  std::vector<engine::ReportField> fields = {{"index", static_cast<long long>(index)},
                                             {"file", file},
                                             {"struck", static_cast<long long>(struck)}};
  if (!last && follow) {
    const int next = (*tune_)[next_].degree;
    fields.push_back({"key", static_cast<long long>(next)});
    GlowOver(next);
  }
  Report("note", std::move(fields));
  if (!last && follow) WaitForStrike();
  if (last) {
    // The tune is over: the glow goes out, and its ending follows the last note.
    End("played");
    keys_.KeyTimers().scheduleOnce([this](float) { Ending(); }, kEndingDelay, kEndingTimer);
  }
  return file;
}

void PlayAlong::InstrumentSwitched() {
  if (tune_ != nullptr && mode_ == Mode::Follow) GlowOver((*tune_)[next_].degree);
}

// The glow over the key, breathing. It is the same sprite from tune to tune, stretched over the
// key of the instrument shown.
void PlayAlong::GlowOver(int key) {
  engine::Sprite* light = keys_.LightAt(key);
  if (glow_ == nullptr) {
    glow_ = engine::Sprite::create(kGlowPicture);
    glow_->setName("PlayAlongGlow");
    keys_.KeyPanel()->addChild(glow_);
  }
  const engine::Size size = light->getContentSize();
  const engine::Size glow = glow_->getContentSize();
  const float sx = glow.width > 0 ? (size.width + 2 * kGlowMargin) / glow.width : 1.0f;
  const float sy = glow.height > 0 ? (size.height + 2 * kGlowMargin) / glow.height : 1.0f;
  glow_->stopAllActions();
  glow_->setPosition(light->getPosition());
  glow_->setScaleX(sx);
  glow_->setScaleY(sy);
  glow_->setOpacity(kGlowDim);
  glow_->setVisible(true);
  glow_->runAction(engine::repeatForever(engine::sequence(
      engine::spawn(engine::fadeTo(kGlowBreath, kGlowBright),
                    engine::scaleTo(kGlowBreath, sx * kGlowSwell, sy * kGlowSwell)),
      engine::spawn(engine::fadeTo(kGlowBreath, kGlowDim), engine::scaleTo(kGlowBreath, sx, sy)))));
}

void PlayAlong::End(const char* reason) {
  if (tune_ == nullptr) return;
  Report("end", {{"reason", std::string(reason)}});
  tune_ = nullptr;
  keys_.KeyTimers().unschedule(kHintTimer);
  StopBeckoning();
  if (glow_ != nullptr) {
    glow_->stopAllActions();
    glow_->setVisible(false);
  }
}

// The cheer, stars bursting over the whole keyboard (they grow, turn, shine a while and fade),
// and every Santa hopping once, key by key: about 2 s, then the toy waits for the next card.
void PlayAlong::Ending() {
  design::playEffect(kCheer);
  for (int i = 0; i < kEndingStars; ++i) {
    engine::Sprite* star = engine::Sprite::create("Star_2.png");
    const float x = kEndingFirstX + (kEndingLastX - kEndingFirstX) * static_cast<float>(i) /
                                        static_cast<float>(kEndingStars - 1);
    star->setPosition(x, kEndingY[i % 2]);
    star->setScale(0.0f);
    keys_.KeyPanel()->addChild(star);
    star->runAction(engine::sequence(
        engine::delayTime(0.05f * static_cast<float>(i % 4)),
        engine::spawn(engine::scaleTo(kStarGrow, kStarScale), engine::rotateBy(kStarGrow, 180.0f)),
        engine::delayTime(kStarHold), engine::fadeOut(kStarFade),
        engine::callFunc([star] { star->removeFromParent(); })));
  }
  for (int n = 1; n <= Keyboard::kKeys; ++n) {
    engine::Sprite* santa = keys_.SantaAt(n);
    if (!santa->isVisible()) continue;
    const engine::Vec2 rest = santa->getPosition();
    santa->runAction(
        engine::sequence(engine::delayTime(kEndingHopStagger * static_cast<float>(n - 1)),
                         engine::moveTo(kEndingHop, {rest.x, rest.y + kEndingHopUp}),
                         engine::moveTo(kEndingHop, rest)));
  }
}
