#include "PlayArea.h"

#include <string>

#include "DesignSpace.h"
#include "InterfaceJNI.h"
#include "Melodies.h"
#include "PlayAlong.h"
#include "SceneManager.h"

// SpriteField's counterpart for the table below, which lives outside the anonymous namespace.
using PlayAreaSprite = engine::Sprite* PlayArea::*;

// The two instruments, as one table: what the switch to each puts on the panel, and where.
struct PlayArea::InstrumentTable {
  InstrumentMode mode;
  PlayAreaSprite card;       // the picture tapped to switch, pulsed
  bool asksForInterstitial;  // before anything else, as the host wants
  const char* voiceOver;
  const char* panelPicture;
  engine::Vec2 panelDesign;  // through GetPositionMinPhone
  bool overlay;              // Penal_1 over the keys
  int repicturedKeys;        // keys 1..N take this instrument's pictures; the piano
                             // leaves key 11 with the xylophone's, hidden
  bool keyEleven;            // Key_11 and Santa_11 shown
  std::string (*keyPicture)(int n);
  std::string (*lightPicture)(int n);
  float (*column)(int n);
  float keyY;
  float (*santaRest)(int n);  // where the switch puts each Santa
};

namespace {

using SpriteField = engine::Sprite* PlayArea::*;

constexpr int kKeyCount = Keyboard::kKeys;

// GetPositionMinPhone's centre: the middle of the design width, so the panel stays centred.
constexpr float kPhoneCentre = 568.0f;

constexpr SpriteField kKeyFields[kKeyCount] = {
    &PlayArea::Key_1, &PlayArea::Key_2,  &PlayArea::Key_3, &PlayArea::Key_4,
    &PlayArea::Key_5, &PlayArea::Key_6,  &PlayArea::Key_7, &PlayArea::Key_8,
    &PlayArea::Key_9, &PlayArea::Key_10, &PlayArea::Key_11};
constexpr SpriteField kLightFields[kKeyCount] = {
    &PlayArea::Light_Key_1, &PlayArea::Light_Key_2,  &PlayArea::Light_Key_3, &PlayArea::Light_Key_4,
    &PlayArea::Light_Key_5, &PlayArea::Light_Key_6,  &PlayArea::Light_Key_7, &PlayArea::Light_Key_8,
    &PlayArea::Light_Key_9, &PlayArea::Light_Key_10, &PlayArea::Light_Key_11};
constexpr SpriteField kSantaFields[kKeyCount] = {
    &PlayArea::Santa_1, &PlayArea::Santa_2,  &PlayArea::Santa_3, &PlayArea::Santa_4,
    &PlayArea::Santa_5, &PlayArea::Santa_6,  &PlayArea::Santa_7, &PlayArea::Santa_8,
    &PlayArea::Santa_9, &PlayArea::Santa_10, &PlayArea::Santa_11};

// Panel coordinates of the two instruments. The panel pictures are drawn for these columns.
constexpr float kPianoKeyY = 163.0f;
constexpr float kPianoSantaYAtCreation = 404.0f;
constexpr float kPianoSantaYAfterSwitch = 414.0f;
constexpr float kPianoHopRest = 404.0f;
constexpr float kXyloKeyY = 172.0f;
constexpr float kPenal1X = 568.0f;
constexpr float kPenal1Y = 183.0f;

constexpr float PianoColumn(int n) {
  return 70.0f + 111.0f * static_cast<float>(n - 1);
}
constexpr float XyloColumn(int n) {
  return 70.0f + 96.0f * static_cast<float>(n - 1);
}

// Everything that differs from key to key. Keys 9 to 11 reuse the eight recordings of each
// instrument; a slide onto a xylophone bar lands its Santa a little lower than a tap does, and
// key 9 plays another note when slid onto.
struct KeyColumn {
  const char* picture;      // the piano picture; key 11 is made with key 10's
  const char* pianoEffect;  // null: key 11 only lights up on the piano
  float xyloTapRest;        // also where the switch to the xylophone puts the Santa
  const char* xyloTapEffect;
  float xyloSlideRest;
  const char* xyloSlideEffect;
};

constexpr KeyColumn kColumns[kKeyCount] = {
    {"Key_1.png", "piano_white_key1.mp3", 413, "xylophone_sound1.mp3", 413, "xylophone_sound1.mp3"},
    {"Key_2.png", "piano_white_key2.mp3", 402, "xylophone_sound2.mp3", 402, "xylophone_sound2.mp3"},
    {"Key_3.png", "piano_white_key3.mp3", 390, "xylophone_sound3.mp3", 384, "xylophone_sound3.mp3"},
    {"Key_4.png", "piano_white_key4.mp3", 387, "xylophone_sound4.mp3", 384, "xylophone_sound4.mp3"},
    {"Key_5.png", "piano_white_key5.mp3", 375, "xylophone_sound5.mp3", 370, "xylophone_sound5.mp3"},
    {"Key_6.png", "piano_white_key6.mp3", 367, "xylophone_sound6.mp3", 362, "xylophone_sound6.mp3"},
    {"Key_7.png", "piano_white_key7.mp3", 362, "xylophone_sound7.mp3", 352, "xylophone_sound7.mp3"},
    {"Key_8.png", "piano_white_key8.mp3", 350, "xylophone_sound8.mp3", 350, "xylophone_sound8.mp3"},
    {"Key_9.png", "piano_white_key1.mp3", 336, "xylophone_sound3.mp3", 334, "xylophone_sound1.mp3"},
    {"Key_10.png", "piano_white_key2.mp3", 333, "xylophone_sound2.mp3", 330,
     "xylophone_sound2.mp3"},
    {"Key_10.png", nullptr, 322, "xylophone_sound3.mp3", 322, "xylophone_sound3.mp3"},
};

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

std::string PianoKeyPicture(int n) {
  return kColumns[n - 1].picture;
}
std::string XyloKeyPicture(int n) {
  return "xylo_key" + std::to_string(n) + ".png";
}
std::string PianoLightPicture(int) {
  return "Ligth.png";
}
std::string XyloLightPicture(int n) {
  return "xylo_Light_" + std::to_string(n) + ".png";
}
float PianoSantaAfterSwitch(int) {
  return kPianoSantaYAfterSwitch;
}
float XyloSantaRest(int n) {
  return kColumns[n - 1].xyloTapRest;
}

const PlayArea::InstrumentTable kPianoTable = {
    PlayArea::InstrumentMode::Piano,
    &PlayArea::Piano,
    false,
    "Letsenjoymusicwithpiano.mp3",
    "Penal_2.png",
    {568, 182},
    true,
    kKeyCount - 1,
    false,
    &PianoKeyPicture,
    &PianoLightPicture,
    &PianoColumn,
    kPianoKeyY,
    &PianoSantaAfterSwitch,
};
const PlayArea::InstrumentTable kXylophoneTable = {
    PlayArea::InstrumentMode::Xylophone,
    &PlayArea::Xylophone,
    true,
    "Letsenjoymusicwithxylophone.mp3",
    "Penel.png",
    {568, 205},
    false,
    kKeyCount,
    true,
    &XyloKeyPicture,
    &XyloLightPicture,
    &XyloColumn,
    kXyloKeyY,
    &XyloSantaRest,
};

// The pictures and rhyme cards along the top, in the order they are made.
struct TopSprite {
  SpriteField field;
  const char* picture;
  const char* name;
  engine::Vec2 design;
};
constexpr TopSprite kTopRow[] = {
    {&PlayArea::Piano, "piano.png", "Piano", {1075, 543}},
    {&PlayArea::Xylophone, "xylophone.png", "Xylophone", {975, 543}},
    {&PlayArea::Rhymes_1, "rhymes 1_ jingle_bells.png", "Rhymes_1", {875, 543}},
    {&PlayArea::Rhymes_2, "twinkle twinkle little star.png", "Rhymes_2", {775, 543}},
    {&PlayArea::Rhymes_3, "Ring_a_ring_o_roses.png", "Rhymes_3", {675, 543}},
};
// The buttons, in the order they are made: the settings button last, so it covers the others
// while the fan-out is closed.
constexpr TopSprite kButtons[] = {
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

// The parents' corner's lock: top centre, between the settings row and the cards.
constexpr engine::Vec2 kParentsLock{568, 604};
// Play back's card: under the lock, between the fan-out's last slot and the cards.
constexpr engine::Vec2 kPlayBackCard{568, 525};

constexpr double kCardPulse = 0.9;
constexpr double kButtonPulse = 0.92;
constexpr float kPulseHalf = 0.15f;

constexpr const char* kMenuSound = "MenuOpen.mp3";
constexpr const char* kMenuMusic = "MainSound.mp3";

// The controls in hit order, tried after the keys, whether visible or not.
enum class Control { Piano, Xylophone, Rhyme, Setting, Like, Share, Back, Music };
struct ControlEntry {
  SpriteField field;
  Control control;
  const char* song;  // rhyme cards only
};
constexpr ControlEntry kControls[] = {
    {&PlayArea::Piano, Control::Piano, nullptr},
    {&PlayArea::Xylophone, Control::Xylophone, nullptr},
    {&PlayArea::Rhymes_1, Control::Rhyme, "13_jingle_bells.mp3"},
    {&PlayArea::Rhymes_2, Control::Rhyme, "Twinkle Twinkle Full Mix w cheer.mp3"},
    {&PlayArea::Rhymes_3, Control::Rhyme, "Ring_a_ring_o_roses.mp4"},
    {&PlayArea::Bt_Setting, Control::Setting, nullptr},
    {&PlayArea::Bt_Like, Control::Like, nullptr},
    {&PlayArea::Bt_Share, Control::Share, nullptr},
    {&PlayArea::Bt_Back, Control::Back, nullptr},
    {&PlayArea::Bt_Music, Control::Music, nullptr},
};

std::string Numbered(const char* prefix, int n, const char* suffix = "") {
  return prefix + std::to_string(n) + suffix;
}

engine::AudioEngine* Audio() {
  return engine::AudioEngine::getInstance();
}

}  // namespace

PlayArea::PlayArea(std::shared_ptr<GameState> game)
    : GameScene("PlayArea", std::move(game)), touchPoint{0.0f, 0.0f}, panelTouchPoint{0.0f, 0.0f} {}

engine::Sprite* PlayArea::KeyAt(int n) const {
  return this->*kKeyFields[n - 1];
}
engine::Sprite* PlayArea::LightAt(int n) const {
  return this->*kLightFields[n - 1];
}
engine::Sprite* PlayArea::SantaAt(int n) const {
  return this->*kSantaFields[n - 1];
}

engine::Vec2 PlayArea::GetPositionMin(engine::Vec2 designPoint) const {
  return design::positionMin(designPoint, scaleX, scaleY);
}

engine::Vec2 PlayArea::GetPositionMinPhone(engine::Vec2 designPoint) const {
  return design::positionMinPhone(designPoint, scaleX, scaleMin, kPhoneCentre);
}

void PlayArea::TouchEnable(bool on) {
  touchListener->setEnabled(on);
}

engine::Sprite* PlayArea::AddSprite(engine::Node* parent, const char* picture, const char* name) {
  engine::Sprite* sprite = engine::Sprite::create(picture);
  sprite->setName(name);
  parent->addChild(sprite);
  return sprite;
}

void PlayArea::PlaceTopSprite(engine::Sprite* sprite, engine::Vec2 designPoint) {
  sprite->setPosition(GetPositionMin(designPoint));
  sprite->setScale(scaleMin);
}

bool PlayArea::init() {
  if (!Layer::init()) return false;

  touchListener = design::listenForTouches(this);

  InitScales();
  isMenuOpen = 0;
  instrumentMode = InstrumentMode::Piano;

  // Each sprite is added as soon as it is made, so this order is also the drawing order.
  BG_Playarea = AddSprite(this, "BG_Playarea.png", "BG_Playarea");
  design::coverOutput(BG_Playarea, {design::kWidth, design::kHeight}, false);

  for (const TopSprite& top : kTopRow) {
    engine::Sprite* sprite = AddSprite(this, top.picture, top.name);
    PlaceTopSprite(sprite, top.design);
    this->*top.field = sprite;
  }

  // Panel children take their positions in the panel's own picture space and its scale.
  Penal_2 = AddSprite(this, "Penal_2.png", "Penal_2");
  Penal_2->setPosition(GetPositionMinPhone({568, 182}));
  Penal_2->setScale(scaleMin);

  for (int n = 1; n <= kKeyCount; ++n) {
    engine::Sprite* santa =
        AddSprite(Penal_2, Numbered("Santa_", n, ".png").c_str(), Numbered("Santa_", n).c_str());
    santa->setPosition(PianoColumn(n), kPianoSantaYAtCreation);
    this->*kSantaFields[n - 1] = santa;
  }
  for (int n = 1; n <= kKeyCount; ++n) {
    engine::Sprite* key = AddSprite(Penal_2, kColumns[n - 1].picture, Numbered("Key_", n).c_str());
    key->setPosition(PianoColumn(n), kPianoKeyY);
    this->*kKeyFields[n - 1] = key;
  }
  for (int n = 1; n <= kKeyCount; ++n) {
    engine::Sprite* light = AddSprite(Penal_2, "Ligth.png", Numbered("Light_Key_", n).c_str());
    light->setPosition(PianoColumn(n), kPianoKeyY);
    this->*kLightFields[n - 1] = light;
  }
  for (int n = 1; n <= kKeyCount; ++n) LightAt(n)->setVisible(false);

  Penal_1 = AddSprite(Penal_2, "Penal_1.png", "Penal_1");
  Penal_1->setPosition(kPenal1X, kPenal1Y);

  for (const TopSprite& button : kButtons) {
    engine::Sprite* sprite = AddSprite(this, button.picture, button.name);
    PlaceTopSprite(sprite, button.design);
    this->*button.field = sprite;
  }

  // The fan-out starts closed: the four buttons wait under the settings button.
  for (engine::Sprite* button : {Bt_Back, Bt_Music, Bt_Like, Bt_Share}) {
    button->setPosition(Bt_Setting->getPosition());
  }

  SoundCheck();
  ParentsChoicesChanged();  // play back's card, where a parent chose it
  grownUpPanels.AddLock(kParentsLock);

  Audio()->stopAllEffects();
  design::playEffect("Letsenjoymusicwithpiano.mp3");

  InterfaceJNI::IntertialCall();
  return true;
}

void PlayArea::SoundCheck() {
  const bool musicOn = settings().SoundOn();
  Bt_Music->setTexture(musicOn ? "bt_music_on.png" : "bt_music_off.png");
}

void PlayArea::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event*) {
  if (touches.empty() || touches.front() == nullptr) return;
  const engine::Vec2 world = design::firstTouchWorld(touches);
  touchPoint = convertToNodeSpace(world);
  panelTouchPoint = Penal_2->convertToNodeSpace(world);
  engine::log("X=%f ,Y=%f", world.x, world.y);
  if (!settings().EveryFinger()) {
    TouchOnSprite();
    return;
  }
  // Every finger: each one on a key strikes it (the keys as they are as the fingers land); the
  // controls answer the first finger only.
  bool firstOnKey = false;
  for (std::size_t i = 0; i < touches.size(); ++i) {
    if (touches[i] == nullptr) continue;
    const int n = KeyUnder(PanelPointOf(*touches[i]));
    if (n == 0) continue;
    firstOnKey = firstOnKey || i == 0;
    if (!resting_[n]) StrikeKey(n, Strike::Tap);
  }
  if (!firstOnKey) TouchOnControl();
}

engine::Vec2 PlayArea::PanelPointOf(const engine::Touch& touch) const {
  return Penal_2->convertToNodeSpace(touch.getLocation());
}

// Only keys answer a moving finger. What keeps a key from sounding again and again under it is
// that a strike switches touches off until the Santa's hop is over.
void PlayArea::onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event*) {
  if (touches.empty() || touches.front() == nullptr) return;
  const engine::Vec2 point = Penal_2->convertToNodeSpace(design::firstTouchWorld(touches));
  engine::log("XX=%f ,YY=%f", point.x, point.y);
  if (!settings().EveryFinger()) {
    if (const int n = KeyUnder(point); n != 0) StrikeKey(n, Strike::Slide);
    return;
  }
  // Every finger: each that slides onto a key at rest strikes it.
  for (const engine::Touch* touch : touches) {
    if (touch == nullptr) continue;
    if (const int n = KeyUnder(PanelPointOf(*touch)); n != 0 && !resting_[n]) {
      StrikeKey(n, Strike::Slide);
    }
  }
}

// A tap acts when the finger comes down; lifting it changes nothing.
void PlayArea::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}

int PlayArea::KeyUnder(engine::Vec2 panelPoint) const {
  for (int n = 1; n <= kKeyCount; ++n) {
    const engine::Sprite* key = KeyAt(n);
    if (key->isVisible() && key->getBoundingBox().contains(panelPoint)) return n;
  }
  return 0;
}

void PlayArea::TouchOnSprite() {
  if (const int n = KeyUnder(panelTouchPoint); n != 0) {
    StrikeKey(n, Strike::Tap);
    return;
  }
  TouchOnControl();
}

void PlayArea::TouchOnControl() {
  if (playBack.CardAt(touchPoint)) {
    playBack.Start();
    return;
  }
  for (const ControlEntry& entry : kControls) {
    engine::Sprite* sprite = this->*entry.field;
    if (!sprite->getBoundingBox().contains(touchPoint)) continue;
    switch (entry.control) {
      case Control::Piano:
        SwitchToPiano();
        break;
      case Control::Xylophone:
        SwitchToXylophone();
        break;
      case Control::Rhyme:
        PlayRhyme(sprite, entry.song);
        break;
      case Control::Setting:
        SettingTap();
        break;
      case Control::Like:
        LikeTap();
        break;
      case Control::Share:
        ShareTap();
        break;
      case Control::Back:
        BackTap();
        break;
      case Control::Music:
        MusicTap();
        break;
    }
    return;
  }
}

PlayArea::Hop PlayArea::HopOf(int n, Strike strike) const {
  const KeyColumn& column = kColumns[n - 1];
  if (instrumentMode == InstrumentMode::Piano) {
    return {PianoColumn(n), kPianoHopRest, column.pianoEffect};
  }
  const bool slide = strike == Strike::Slide;
  return {XyloColumn(n), slide ? column.xyloSlideRest : column.xyloTapRest,
          slide ? column.xyloSlideEffect : column.xyloTapEffect};
}

void PlayArea::FlashLight(int n) {
  engine::Sprite* light = LightAt(n);
  light->setOpacity(255);
  light->runAction(engine::sequence(engine::show(), engine::fadeOut(kLightFade), engine::hide()));
}

void PlayArea::HopAndSound(int n, const Hop& hop, const std::string& file,
                           std::function<void()> landed) {
  engine::Sprite* santa = SantaAt(n);
  // The piano's Santa starts from his place; the xylophone's from wherever he stands.
  if (instrumentMode == InstrumentMode::Piano) santa->setPosition(hop.x, hop.restY);
  santa->runAction(engine::sequence(engine::moveTo(kHopRise, {hop.x, hop.restY + kHopUp}),
                                    engine::moveTo(kHopFall, {hop.x, hop.restY - kHopDown}),
                                    engine::moveTo(kHopFall, {hop.x, hop.restY}),
                                    engine::callFunc(std::move(landed))));
  design::playEffect(file);
}

void PlayArea::StrikeKey(int n, Strike strike) {
  // The child's strike ends a tune being played back, and sounds as usual.
  playBack.Stop("touched");
  FlashLight(n);
  engine::Sprite* light = LightAt(n);
  engine::log("Light_Key_%d->getPositionX()=%f Light_Key_%d->getPositionY()=%f", n,
              light->getPositionX(), n, light->getPositionY());
  // One finger: the whole listener rests through the Santa's hop. Every finger: this key alone
  // rests as long, on a timer of its own (whatever becomes of the hop). Any key playing a tune:
  // the listener (or, with every finger, each key) rests only kAnyKeyRest, and no two notes
  // come closer than that.
  const bool everyFinger = settings().EveryFinger();
  const bool anyKey = playAlong.AnyKey();
  if (anyKey) {
    if (anyKeyResting_) return;
    anyKeyResting_ = true;
    if (everyFinger) resting_[n] = true;
    if (!everyFinger) TouchEnable(false);
    scheduleOnce(
        [this, n, everyFinger](float) {
          anyKeyResting_ = false;
          if (everyFinger) {
            resting_[n] = false;
          } else {
            TouchEnable(true);
          }
        },
        kAnyKeyRest, "AnyKeyRest");
    SantaAt(n)->stopAllActions();  // hops again from where he is
  } else if (everyFinger) {
    resting_[n] = true;
    scheduleOnce([this, n](float) { resting_[n] = false; }, kKeyRest, Numbered("KeyRest_", n));
  } else {
    TouchEnable(false);
  }
  const auto listenerBack = [this, everyFinger, anyKey] {
    if (!everyFinger && !anyKey) TouchEnable(true);
  };

  const Hop hop = HopOf(n, strike);
  if (hop.note == nullptr) {
    listenerBack();
    return;
  }
  // Playing along, every strike plays the tune's next note instead; free play is kept for
  // playing back.
  std::string file = hop.note;
  if (playAlong.Playing()) {
    file = playAlong.Strike(n);
    // Any key: what the child heard is the tune's note at the child's rhythm, kept as played.
    if (anyKey && settings().PlayBack() && !file.empty()) {
      playBack.Keep(n, strike == Strike::Slide, file);
    }
  } else if (settings().PlayBack() && !RhymeSounding()) {
    playBack.Keep(n, strike == Strike::Slide, file);
  }
  HopAndSound(n, hop, file, listenerBack);
}

void PlayArea::SoundKey(int n, bool slide, const std::string& file) {
  FlashLight(n);
  HopAndSound(n, HopOf(n, slide ? Strike::Slide : Strike::Tap), file, [] {});
}

// A card's recording sounds until the music service says it no longer plays (asked only while
// one may, and only with play back on).
bool PlayArea::RhymeSounding() {
  if (rhymeSounding_ && !Audio()->isBackgroundMusicPlaying()) rhymeSounding_ = false;
  return rhymeSounding_;
}

void PlayArea::Pulse(engine::Sprite* sprite, double factor) {
  sprite->runAction(
      engine::sequence(engine::scaleTo(kPulseHalf, design::pulseScale(scaleMin, factor)),
                       engine::scaleTo(kPulseHalf, scaleMin)));
}

void PlayArea::MenuAnimation() {
  TouchEnable(false);
  const auto slotPoint = [this](int slot) { return GetPositionMin({kFanSlotX[slot], kFanY}); };
  const auto touchesOn = [this] { TouchEnable(true); };

  if (isMenuOpen == 0) {
    isMenuOpen = 1;
    Bt_Setting->setPosition(slotPoint(0));
    Pulse(Bt_Setting, kButtonPulse);
    for (const FanButton& fan : kFan) {
      std::vector<engine::ActionPtr> steps;
      for (int slot = 1; slot <= fan.slot; ++slot) {
        steps.push_back(engine::moveTo(kFanStep, slotPoint(slot)));
      }
      if (fan.field == &PlayArea::Bt_Share) steps.push_back(engine::callFunc(touchesOn));
      (this->*fan.field)->runAction(engine::sequence(std::move(steps)));
    }
    return;
  }

  isMenuOpen = 0;
  Bt_Setting->setPosition(slotPoint(0));
  for (const FanButton& fan : kFan) {
    std::vector<engine::ActionPtr> steps;
    if (fan.closingDelay > 0.0f) steps.push_back(engine::delayTime(fan.closingDelay));
    // The first goal is the slot the button stands in: it holds still until the sweep arrives.
    for (int slot = fan.slot; slot >= 0; --slot) {
      steps.push_back(engine::moveTo(kFanStep, slotPoint(slot)));
    }
    if (fan.field == &PlayArea::Bt_Share) steps.push_back(engine::callFunc(touchesOn));
    (this->*fan.field)->runAction(engine::sequence(std::move(steps)));
  }
}

void PlayArea::SwitchToXylophone() {
  SwitchInstrument(kXylophoneTable);
}

void PlayArea::SwitchToPiano() {
  SwitchInstrument(kPianoTable);
}

// Neither switch looks at the instrument shown: tapping its picture again runs it all again.
void PlayArea::SwitchInstrument(const InstrumentTable& to) {
  if (to.asksForInterstitial) InterfaceJNI::IntertialCall();
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  design::playEffect(to.voiceOver);
  instrumentMode = to.mode;
  playBack.NewTune();  // the tune so far was played on the other instrument
  Pulse(this->*to.card, kCardPulse);

  Penal_2->setTexture(to.panelPicture);
  Penal_2->setPosition(GetPositionMinPhone(to.panelDesign));
  Penal_1->setVisible(to.overlay);
  Santa_11->setVisible(to.keyEleven);
  Key_11->setVisible(to.keyEleven);

  for (int n = 1; n <= to.repicturedKeys; ++n) {
    KeyAt(n)->setTexture(to.keyPicture(n));
    LightAt(n)->setTexture(to.lightPicture(n));
    KeyAt(n)->setPosition(to.column(n), to.keyY);
  }
  for (int n = 1; n <= kKeyCount; ++n) {
    LightAt(n)->setPosition(to.column(n), to.keyY);
    SantaAt(n)->setPosition(to.column(n), to.santaRest(n));
  }
  playAlong.InstrumentSwitched();
}

// A rhyme plays whatever the music setting says; nothing brings the menu music back when it ends.
void PlayArea::PlayRhyme(engine::Sprite* card, const char* song) {
  playBack.Stop("left");
  if (settings().PlayAlong() && StartPlayAlong(card, song, PlayAlong::Mode::Follow)) return;
  if (settings().AnyKeyTune() && StartPlayAlong(card, song, PlayAlong::Mode::AnyKey)) return;
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  Audio()->playBackgroundMusic(song, false);
  rhymeSounding_ = true;
  Pulse(card, kCardPulse);
}

void PlayArea::SettingTap() {
  Audio()->stopAllEffects();
  design::playEffect(kMenuSound);
  MenuAnimation();
  Pulse(Bt_Setting, kButtonPulse);
}

void PlayArea::LikeTap() {
  Audio()->stopAllEffects();
  Pulse(Bt_Like, kButtonPulse);
  design::playEffect(kMenuSound);
  MenuAnimation();
  grownUpPanels.Guard(ParentGate::For::RateGame, &InterfaceJNI::RateGame);
}

void PlayArea::ShareTap() {
  Audio()->stopAllEffects();
  Pulse(Bt_Share, kButtonPulse);
  design::playEffect(kMenuSound);
  grownUpPanels.Guard(ParentGate::For::Share, &InterfaceJNI::Share);
  MenuAnimation();
}

// Leaving always turns the music back on, whatever the player chose here.
void PlayArea::BackTap() {
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  Pulse(Bt_Back, kButtonPulse);
  design::playEffect(kMenuSound);
  MusicOn();
  playAlong.End("back");
  playBack.Stop("left");
  InterfaceJNI::IntertialCall();
  SceneManager::OnMainMenu(gameHandle());
}

// The music on, as the back button and the music button both turn it on: stored and flushed,
// the menu's loop started (resumed where the service reports it is not playing), the button
// pictured so.
void PlayArea::MusicOn() {
  settings().SetSoundOn(true);
  rhymeSounding_ = false;
  Audio()->playBackgroundMusic(kMenuMusic, true);
  if (!Audio()->isBackgroundMusicPlaying()) Audio()->resumeBackgroundMusic();
  Bt_Music->setTexture("bt_music_on.png");
}

// The store is read afresh on every tap: no field mirrors the music flag.
void PlayArea::MusicTap() {
  Audio()->stopAllEffects();
  if (!settings().SoundOn()) {
    MusicOn();
  } else {
    settings().SetSoundOn(false);
    Bt_Music->setTexture("bt_music_off.png");
    Audio()->pauseBackgroundMusic();
  }
  Pulse(Bt_Music, kButtonPulse);
  design::playEffect(kMenuSound);
  MenuAnimation();
}

// The songs of the rhyme cards, in their order.
const std::vector<std::string>& PlayArea::CardSongs() {
  static const std::vector<std::string> songs = [] {
    std::vector<std::string> out;
    for (const ControlEntry& entry : kControls) {
      if (entry.song != nullptr) out.emplace_back(entry.song);
    }
    return out;
  }();
  return songs;
}

// The recorded note of a degree of the tune (1 to 8) on each instrument; where two keys play
// it, the first of them glows.
std::string PlayArea::NoteFile(InstrumentMode mode, int degree) {
  return (mode == InstrumentMode::Piano ? "piano_white_key" : "xylophone_sound") +
         std::to_string(degree) + ".mp3";
}

// The card pulses and the music stops, as for its recording; then the tune starts on the keys.
// False (the recording plays) when there is no tune for the card.
bool PlayArea::StartPlayAlong(engine::Sprite* card, const char* song, PlayAlong::Mode mode) {
  const Melody* tune = PlayAlong::TuneFor(song, CardSongs());
  if (tune == nullptr) return false;
  playAlong.End("new-card");
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  Pulse(card, kCardPulse);
  // The child's playing of an any-key tune is a tune of its own to play back.
  if (mode == PlayAlong::Mode::AnyKey && settings().PlayBack()) playBack.NewTune();
  playAlong.Start(*tune, song, mode);
  return true;
}

// Leaving the scene ends a tune being played along.
void PlayArea::onExit() {
  playAlong.End("left");
  playBack.Stop("left");
  engine::Layer::onExit();
}

std::vector<std::string> PlayArea::NoteFiles() {
  std::vector<std::string> files;
  const auto add = [&files](const char* file) {
    if (file == nullptr) return;
    for (const std::string& known : files) {
      if (known == file) return;
    }
    files.emplace_back(file);
  };
  for (const KeyColumn& column : kColumns) add(column.pianoEffect);
  for (const KeyColumn& column : kColumns) {
    add(column.xyloTapEffect);
    add(column.xyloSlideEffect);
  }
  return files;
}

void PlayArea::ParentsChoicesChanged() {
  if (settings().PlayBack()) {
    if (playBack.Card() == nullptr)
      playBack.AddCard(*this, GetPositionMin(kPlayBackCard), scaleMin);
  } else if (playBack.Card() != nullptr) {
    playBack.NewTune();  // the card goes, and nothing more is kept
  }
}

const engine::Node* PlayArea::keyTarget(const engine::GameKey& key) const {
  if (key.kind == engine::GameKey::Kind::Back) return Bt_Back;
  return key.index >= 1 && key.index <= kKeys ? KeyAt(key.index) : nullptr;
}

// The controls of the table, play back's card and the keys, as they stand now.
std::vector<engine::Rect> PlayArea::ControlBoxes() const {
  std::vector<engine::Rect> boxes;
  for (const ControlEntry& entry : kControls) AddControlBox(boxes, this->*entry.field);
  AddControlBox(boxes, playBack.Card());
  for (int n = 1; n <= kKeyCount; ++n) AddControlBox(boxes, KeyAt(n));
  return boxes;
}
