#include "KeyStrikes.h"

#include "DesignSpace.h"
#include "PlayArea.h"

namespace {

// The hop: up 30 in 0.1 s, down to 20 below the rest in 0.05 s, back to the rest in 0.05 s.
constexpr float kHopUp = 30.0f;
constexpr float kHopDown = 20.0f;
constexpr float kHopRise = 0.1f;
constexpr float kHopFall = 0.05f;
constexpr float kLightFade = 0.2f;
// With every finger playing, how long a struck key rests: its Santa's hop.
constexpr float kKeyRest = kHopRise + 2 * kHopFall;
// Any key playing a tune: a toddler's quick slaps each bring the next note, at most one every
// 0.1 s (the Santa of a key struck again hops again from where he is).
constexpr float kAnyKeyRest = 0.1f;

}  // namespace

int KeyStrikes::KeyUnder(engine::Vec2 panelPoint) const {
  for (int n = 1; n <= Instruments::kKeys; ++n) {
    const engine::Sprite* key = area_.KeyAt(n);
    if (key->isVisible() && key->getBoundingBox().contains(panelPoint)) return n;
  }
  return 0;
}

void KeyStrikes::FlashLight(int n) {
  engine::Sprite* light = area_.LightAt(n);
  light->setOpacity(255);
  light->runAction(engine::sequence(engine::show(), engine::fadeOut(kLightFade), engine::hide()));
}

void KeyStrikes::HopAndSound(int n, const Instruments::Hop& hop, const std::string& file,
                             std::function<void()> landed) {
  engine::Sprite* santa = area_.SantaAt(n);
  // The piano's Santa starts from his place; the xylophone's from wherever he stands.
  if (area_.instrumentMode == Instruments::Mode::Piano) santa->setPosition(hop.x, hop.restY);
  santa->runAction(engine::sequence(engine::moveTo(kHopRise, {hop.x, hop.restY + kHopUp}),
                                    engine::moveTo(kHopFall, {hop.x, hop.restY - kHopDown}),
                                    engine::moveTo(kHopFall, {hop.x, hop.restY}),
                                    engine::callFunc(std::move(landed))));
  design::playEffect(file);
}

// One finger: the whole listener rests through the Santa's hop. Every finger: this key alone
// rests as long, on a timer of its own (whatever becomes of the hop). Any key playing a tune:
// the listener (or, with every finger, each key) rests only kAnyKeyRest, and no two notes come
// closer than that.
bool KeyStrikes::Rest(int n, bool everyFinger, bool anyKey) {
  if (anyKey) {
    if (anyKeyResting_) return false;
    anyKeyResting_ = true;
    if (everyFinger) resting_[n] = true;
    if (!everyFinger) area_.TouchEnable(false);
    area_.scheduleOnce(
        [this, n, everyFinger](float) {
          anyKeyResting_ = false;
          if (everyFinger) {
            resting_[n] = false;
          } else {
            area_.TouchEnable(true);
          }
        },
        kAnyKeyRest, "AnyKeyRest");
    area_.SantaAt(n)->stopAllActions();  // hops again from where he is
  } else if (everyFinger) {
    resting_[n] = true;
    area_.scheduleOnce([this, n](float) { resting_[n] = false; }, kKeyRest,
                       "KeyRest_" + std::to_string(n));
  } else {
    area_.TouchEnable(false);
  }
  return true;
}

void KeyStrikes::StrikeKey(int n, Strike strike) {
  // The child's strike ends a tune being played back, and sounds as usual.
  area_.playBack.Stop("touched");
  FlashLight(n);
  engine::Sprite* light = area_.LightAt(n);
  engine::log("Light_Key_%d->getPositionX()=%f Light_Key_%d->getPositionY()=%f", n,
              light->getPositionX(), n, light->getPositionY());
  const bool everyFinger = area_.settings().EveryFinger();
  const bool anyKey = area_.playAlong.AnyKey();
  if (!Rest(n, everyFinger, anyKey)) return;
  const auto listenerBack = [this, everyFinger, anyKey] {
    if (!everyFinger && !anyKey) area_.TouchEnable(true);
  };

  const bool slide = strike == Strike::Slide;
  const Instruments::Hop hop =
      Instruments::HopOf(area_.instrumentMode, n, slide, area_.settings().Voice());
  if (hop.note.empty()) {
    listenerBack();
    return;
  }
  // Playing along, every strike plays the tune's next note instead; free play is kept for
  // playing back.
  std::string file = hop.note;
  if (area_.playAlong.Playing()) {
    file = area_.playAlong.Strike(n);
    // Any key: what the child heard is the tune's note at the child's rhythm, kept as played.
    if (anyKey && area_.settings().PlayBack() && !file.empty()) {
      area_.playBack.Keep(n, slide, file);
    }
  } else if (area_.settings().PlayBack() && !area_.cards.Sounding()) {
    area_.playBack.Keep(n, slide, file);
  }
  HopAndSound(n, hop, file, listenerBack);
}

void KeyStrikes::SoundKey(int n, bool slide, const std::string& file) {
  FlashLight(n);
  HopAndSound(n, Instruments::HopOf(area_.instrumentMode, n, slide), file, [] {});
}
