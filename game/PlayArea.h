#pragma once

#include <string>
#include <vector>

#include "GameScene.h"
#include "GrownUps.h"
#include "Instruments.h"
#include "KeyStrikes.h"
#include "Keyboard.h"
#include "PlayAlong.h"
#include "PlayBack.h"
#include "RhymeCards.h"
#include "SettingsFanOut.h"
#include "engine/Game.h"

// The screen on which the child plays: a toy piano or xylophone of eleven keys on a panel, a
// Santa above each key, a light over each key, two instrument pictures and three rhyme cards
// along the top, and a settings button that fans out into back, music, like and share.
//
// Fields are public and in a fixed order so that tests and the simulator's dump can read the
// scene as it is; every sprite field is a non-owning pointer into the scene graph. The scene
// lays itself out and sends each touch on; its parts do the rest: the keys' strikes
// (KeyStrikes), the settings row (SettingsFanOut), the rhyme cards (RhymeCards), playing along
// and play back, and the parents' panels.
class PlayArea : public GameScene, public Keyboard {
 public:
  static PlayArea* create(std::shared_ptr<GameState> game) {
    return engine::createZeroFilled<PlayArea>(std::move(game));
  }
  // A play area on its own (no game running), with a state of its own.
  static PlayArea* create() {
    return engine::createZeroFilled<PlayArea>(std::shared_ptr<GameState>());
  }

  explicit PlayArea(std::shared_ptr<GameState> game);
  ~PlayArea() override = default;

  bool init() override;
  void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
  void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

  // Keys first, then the controls in their fixed order; the first hit acts.
  void TouchOnSprite();
  // The controls alone, at touchPoint.
  void TouchOnControl();
  // Opens the settings fan-out when it is closed, closes it when it is open.
  void MenuAnimation();
  // Pictures the music button after the stored music setting.
  void SoundCheck();

  engine::Vec2 GetPositionMin(engine::Vec2 designPoint) const;
  engine::Vec2 GetPositionMinPhone(engine::Vec2 designPoint) const;
  void TouchEnable(bool on);

  engine::Vec2 touchPoint;       // latest touch-began, in this layer's coordinates
  engine::Vec2 panelTouchPoint;  // the same touch, in Penal_2's coordinates
  int isMenuOpen = 0;
  // The instrument on the panel; its values are those the host's saved states know.
  using InstrumentMode = Instruments::Mode;
  InstrumentMode instrumentMode = InstrumentMode::Piano;
  engine::TouchListener* touchListener = nullptr;

  engine::Sprite* BG_Playarea = nullptr;
  engine::Sprite* Penal_2 =
      nullptr;  // the instrument's panel ("panel"): the keys, lights and Santas
  engine::Sprite* Key_1 = nullptr;
  engine::Sprite* Key_2 = nullptr;
  engine::Sprite* Key_3 = nullptr;
  engine::Sprite* Key_4 = nullptr;
  engine::Sprite* Key_5 = nullptr;
  engine::Sprite* Key_6 = nullptr;
  engine::Sprite* Key_7 = nullptr;
  engine::Sprite* Key_8 = nullptr;
  engine::Sprite* Key_9 = nullptr;
  engine::Sprite* Key_10 = nullptr;
  engine::Sprite* Penal_1 = nullptr;  // the piano's overlay over its keys (the frame's front rim)
  engine::Sprite* Light_Key_1 = nullptr;
  engine::Sprite* Light_Key_2 = nullptr;
  engine::Sprite* Light_Key_3 = nullptr;
  engine::Sprite* Light_Key_4 = nullptr;
  engine::Sprite* Light_Key_5 = nullptr;
  engine::Sprite* Light_Key_6 = nullptr;
  engine::Sprite* Light_Key_7 = nullptr;
  engine::Sprite* Light_Key_8 = nullptr;
  engine::Sprite* Light_Key_9 = nullptr;
  engine::Sprite* Light_Key_10 = nullptr;
  engine::Sprite* Santa_1 = nullptr;
  engine::Sprite* Santa_2 = nullptr;
  engine::Sprite* Santa_3 = nullptr;
  engine::Sprite* Santa_4 = nullptr;
  engine::Sprite* Santa_5 = nullptr;
  engine::Sprite* Santa_6 = nullptr;
  engine::Sprite* Santa_7 = nullptr;
  engine::Sprite* Santa_8 = nullptr;
  engine::Sprite* Santa_9 = nullptr;
  engine::Sprite* Santa_10 = nullptr;
  engine::Sprite* Piano = nullptr;
  engine::Sprite* Xylophone = nullptr;
  engine::Sprite* Rhymes_1 = nullptr;
  engine::Sprite* Rhymes_2 = nullptr;
  engine::Sprite* Rhymes_3 = nullptr;
  engine::Sprite* Key_11 = nullptr;
  engine::Sprite* Light_Key_11 = nullptr;
  engine::Sprite* Santa_11 = nullptr;
  engine::Sprite* Bt_Like = nullptr;
  engine::Sprite* Bt_Back = nullptr;
  engine::Sprite* Bt_Music = nullptr;
  engine::Sprite* Bt_Setting = nullptr;
  engine::Sprite* Bt_Share = nullptr;

  // Playing along: a rhyme card's tune on the keys (a parent's choice).
  PlayAlong playAlong{*this};
  // Play back: the child's last tune, kept and played back by its card (a parent's choice).
  PlayBack playBack{*this};
  // The parents' lock, the question and the corner over this scene.
  GrownUps grownUpPanels{*this};
  KeyStrikes keys{*this};
  SettingsFanOut fanOut{*this};
  RhymeCards cards{*this};

  static std::vector<std::string> NoteFiles() { return Instruments::NoteFiles(); }
  static std::string NoteFile(InstrumentMode mode, int degree) {
    return Instruments::NoteFile(mode, degree);
  }
  static const std::vector<std::string>& CardSongs() { return RhymeCards::Songs(); }

  // Key N (1..kKeys), its light and its Santa.
  engine::Sprite* KeyAt(int n) const;
  engine::Sprite* LightAt(int n) const override;
  engine::Sprite* SantaAt(int n) const override;
  engine::Node* KeyPanel() const override { return Penal_2; }
  engine::Node& KeyTimers() override { return *this; }
  // In the voice a parent chose (the piano's keys only).
  std::string TuneNoteFile(int degree) const override {
    return Instruments::NoteFile(instrumentMode, degree, settings().Voice());
  }
  void SoundKey(int n, bool slide, const std::string& file) override {
    keys.SoundKey(n, slide, file);
  }

  GrownUps* grownUps() override { return &grownUpPanels; }
  // Play back switched on shows its card from the next tune on; switched off, the card goes
  // (and a tune the parent forgot goes too).
  void ParentsChoicesChanged() override;
  // The child's tune so far is kept.
  void WentToBackground() override;
  // The row strikes keys 1 to 11, the back key taps the back button.
  const engine::Node* keyTarget(const engine::GameKey& key) const override;
  std::vector<engine::Rect> ControlBoxes() const override;

  // For the parts: a sprite made and added under `parent`; a sprite of the top row placed; a
  // card's or button's pulse.
  static constexpr double kCardPulse = 0.9;
  engine::Sprite* AddSprite(engine::Node* parent, const char* picture, const char* name);
  void PlaceTopSprite(engine::Sprite* sprite, engine::Vec2 designPoint);
  void Pulse(engine::Sprite* sprite, double factor);

 private:
  engine::Vec2 PanelPointOf(const engine::Touch& touch) const;
  void SwitchInstrument(InstrumentMode to, engine::Sprite* card);
  void onExit() override;
};
