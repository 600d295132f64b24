#include "PlayArea.h"

#include <string>

#include "DesignSpace.h"
#include "InterfaceJNI.h"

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

// The parents' corner's lock: top centre, between the settings row and the cards.
constexpr engine::Vec2 kParentsLock{568, 604};
// Play back's card: under the lock, between the fan-out's last slot and the cards.
constexpr engine::Vec2 kPlayBackCard{568, 525};

constexpr float kPulseHalf = 0.15f;

// The controls in hit order, tried after the keys, whether visible or not.
enum class Control { Piano, Xylophone, Rhyme, Setting, Like, Share, Back, Music };
struct ControlEntry {
  SpriteField field;
  Control control;
  int card;  // rhyme cards only: its number
};
constexpr ControlEntry kControls[] = {
    {&PlayArea::Piano, Control::Piano, 0},    {&PlayArea::Xylophone, Control::Xylophone, 0},
    {&PlayArea::Rhymes_1, Control::Rhyme, 1}, {&PlayArea::Rhymes_2, Control::Rhyme, 2},
    {&PlayArea::Rhymes_3, Control::Rhyme, 3}, {&PlayArea::Bt_Setting, Control::Setting, 0},
    {&PlayArea::Bt_Like, Control::Like, 0},   {&PlayArea::Bt_Share, Control::Share, 0},
    {&PlayArea::Bt_Back, Control::Back, 0},   {&PlayArea::Bt_Music, Control::Music, 0},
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

void PlayArea::Pulse(engine::Sprite* sprite, double factor) {
  sprite->runAction(
      engine::sequence(engine::scaleTo(kPulseHalf, design::pulseScale(scaleMin, factor)),
                       engine::scaleTo(kPulseHalf, scaleMin)));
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
  const Instruments::Table& piano = Instruments::TableOf(InstrumentMode::Piano);
  Penal_2 = AddSprite(this, piano.panelPicture, "Penal_2");
  Penal_2->setPosition(GetPositionMinPhone(piano.panelDesign));
  Penal_2->setScale(scaleMin);

  for (int n = 1; n <= kKeyCount; ++n) {
    engine::Sprite* santa =
        AddSprite(Penal_2, Numbered("Santa_", n, ".png").c_str(), Numbered("Santa_", n).c_str());
    santa->setPosition(piano.column(n), Instruments::kSantaYAtCreation);
    this->*kSantaFields[n - 1] = santa;
  }
  for (int n = 1; n <= kKeyCount; ++n) {
    engine::Sprite* key =
        AddSprite(Penal_2, piano.keyPicture(n).c_str(), Numbered("Key_", n).c_str());
    key->setPosition(piano.column(n), piano.keyY);
    this->*kKeyFields[n - 1] = key;
  }
  for (int n = 1; n <= kKeyCount; ++n) {
    engine::Sprite* light =
        AddSprite(Penal_2, piano.lightPicture(n).c_str(), Numbered("Light_Key_", n).c_str());
    light->setPosition(piano.column(n), piano.keyY);
    this->*kLightFields[n - 1] = light;
  }
  for (int n = 1; n <= kKeyCount; ++n) LightAt(n)->setVisible(false);

  Penal_1 = AddSprite(Penal_2, "Penal_1.png", "Penal_1");
  Penal_1->setPosition(Instruments::kOverlay);

  fanOut.AddButtons();  // closed: the four buttons wait under the settings button

  SoundCheck();
  ParentsChoicesChanged();  // play back's card, where a parent chose it
  grownUpPanels.AddLock(kParentsLock);

  Audio()->stopAllEffects();
  design::playEffect(piano.voiceOver);

  InterfaceJNI::IntertialCall();
  return true;
}

void PlayArea::SoundCheck() {
  fanOut.ShowMusicSetting();
}

void PlayArea::MenuAnimation() {
  fanOut.Animate();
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
    const int n = keys.KeyUnder(PanelPointOf(*touches[i]));
    if (n == 0) continue;
    firstOnKey = firstOnKey || i == 0;
    if (!keys.Resting(n)) keys.StrikeKey(n, KeyStrikes::Strike::Tap);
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
    if (const int n = keys.KeyUnder(point); n != 0) keys.StrikeKey(n, KeyStrikes::Strike::Slide);
    return;
  }
  // Every finger: each that slides onto a key at rest strikes it.
  for (const engine::Touch* touch : touches) {
    if (touch == nullptr) continue;
    if (const int n = keys.KeyUnder(PanelPointOf(*touch)); n != 0 && !keys.Resting(n)) {
      keys.StrikeKey(n, KeyStrikes::Strike::Slide);
    }
  }
}

// A tap acts when the finger comes down; lifting it changes nothing.
void PlayArea::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}

void PlayArea::TouchOnSprite() {
  if (const int n = keys.KeyUnder(panelTouchPoint); n != 0) {
    keys.StrikeKey(n, KeyStrikes::Strike::Tap);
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
        SwitchInstrument(InstrumentMode::Piano, Piano);
        break;
      case Control::Xylophone:
        SwitchInstrument(InstrumentMode::Xylophone, Xylophone);
        break;
      case Control::Rhyme:
        cards.Play(entry.card);
        break;
      case Control::Setting:
        fanOut.SettingTap();
        break;
      case Control::Like:
        fanOut.LikeTap();
        break;
      case Control::Share:
        fanOut.ShareTap();
        break;
      case Control::Back:
        fanOut.BackTap();
        break;
      case Control::Music:
        fanOut.MusicTap();
        break;
    }
    return;
  }
}

// Neither switch looks at the instrument shown: tapping its picture again runs it all again.
void PlayArea::SwitchInstrument(InstrumentMode mode, engine::Sprite* card) {
  const Instruments::Table& to = Instruments::TableOf(mode);
  if (to.asksForInterstitial) InterfaceJNI::IntertialCall();
  Audio()->stopAllEffects();
  Audio()->stopBackgroundMusic(false);
  design::playEffect(to.voiceOver);
  instrumentMode = to.mode;
  playBack.NewTune();  // the tune so far was played on the other instrument
  Pulse(card, kCardPulse);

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

// Leaving the scene ends a tune being played along, and keeps the child's tune so far.
void PlayArea::onExit() {
  playBack.KeepNow();
  playAlong.End("left");
  playBack.Stop("left");
  engine::Layer::onExit();
}

void PlayArea::ParentsChoicesChanged() {
  if (settings().PlayBack()) {
    if (playBack.Card() == nullptr) {
      playBack.AddCard(*this, GetPositionMin(kPlayBackCard), scaleMin, settings());
    } else {
      playBack.ForgetIfForgotten();
    }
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

void PlayArea::WentToBackground() {
  playBack.KeepNow();
}
