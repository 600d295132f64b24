#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GameScene.h"
#include "GrownUps.h"
#include "Keyboard.h"
#include "Melodies.h"
#include "PlayAlong.h"
#include "PlayBack.h"
#include "engine/Game.h"

// The screen on which the child plays: a toy piano or xylophone of eleven keys on a panel, a
// Santa above each key, a light over each key, two instrument pictures and three rhyme cards
// along the top, and a settings button that fans out into back, music, like and share.
//
// Fields are public and in a fixed order so that tests and the simulator's dump can read the
// scene as it is; every sprite field is a non-owning pointer into the scene graph.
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
  enum class InstrumentMode : std::int32_t { Piano = 1, Xylophone = 2 };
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

  // What the switch to an instrument puts on the panel (defined with the game's tables).
  struct InstrumentTable;

  // Playing along: a rhyme card's tune on the keys (a parent's choice).
  PlayAlong playAlong{*this};
  // Play back: the child's last tune, kept and played back by its card (a parent's choice).
  PlayBack playBack{*this};
  // The parents' lock, the question and the corner over this scene.
  GrownUps grownUpPanels{*this};

  // The recorded notes the keys play, each once: the piano's, then the xylophone's.
  static std::vector<std::string> NoteFiles();
  // The recorded note of a degree of a tune (1 to 8) on an instrument.
  static std::string NoteFile(InstrumentMode mode, int degree);
  // The songs of the rhyme cards, in their order.
  static const std::vector<std::string>& CardSongs();

  // Key N (1..kKeys), its light and its Santa.
  engine::Sprite* KeyAt(int n) const;
  engine::Sprite* LightAt(int n) const override;
  engine::Sprite* SantaAt(int n) const override;
  engine::Node* KeyPanel() const override { return Penal_2; }
  engine::Node& KeyTimers() override { return *this; }
  std::string TuneNoteFile(int degree) const override { return NoteFile(instrumentMode, degree); }
  void SoundKey(int n, bool slide, const std::string& file) override;

  GrownUps* grownUps() override { return &grownUpPanels; }
  // Play back switched on shows its card from the next tune on; switched off, the card goes.
  void ParentsChoicesChanged() override;
  // The row strikes keys 1 to 11, the back key taps the back button.
  const engine::Node* keyTarget(const engine::GameKey& key) const override;
  std::vector<engine::Rect> ControlBoxes() const override;

 private:
  enum class Strike { Tap, Slide };

  engine::Sprite* AddSprite(engine::Node* parent, const char* picture, const char* name);
  void PlaceTopSprite(engine::Sprite* sprite, engine::Vec2 designPoint);
  // The first visible key whose box holds the panel point, or 0.
  int KeyUnder(engine::Vec2 panelPoint) const;
  engine::Vec2 PanelPointOf(const engine::Touch& touch) const;
  void StrikeKey(int n, Strike strike);
  // Where key n's Santa hops from on the instrument shown (a slide: his slide's rest), and
  // the key's own note (null: none, the piano's eleventh).
  struct Hop {
    float x;
    float restY;
    const char* note;
  };
  Hop HopOf(int n, Strike strike) const;
  void FlashLight(int n);
  void HopAndSound(int n, const Hop& hop, const std::string& file, std::function<void()> landed);
  void Pulse(engine::Sprite* sprite, double factor);

  void SwitchToPiano();
  void SwitchToXylophone();
  void SwitchInstrument(const InstrumentTable& to);
  void PlayRhyme(engine::Sprite* card, const char* song);
  void SettingTap();
  void LikeTap();
  void ShareTap();
  void BackTap();
  void MusicTap();
  void MusicOn();

  bool StartPlayAlong(engine::Sprite* card, const char* song, PlayAlong::Mode mode);
  void onExit() override;

  // Whether a card's recording may be sounding (play back keeps nothing then).
  bool rhymeSounding_ = false;
  bool RhymeSounding();
  // With every finger playing: the keys resting through their Santa's hop (by key number).
  std::array<bool, kKeys + 1> resting_{};
  bool anyKeyResting_ = false;  // any key playing a tune: a note sounded less than 0.1 s ago
};
