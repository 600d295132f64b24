#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Game.h"

// The toy's two instruments as the keys play them: where each key stands on the panel, the
// pictures the panel, its keys and lights take, where a Santa rests and hops, and the recorded
// note each key plays. Keys 9 to 11 reuse the eight recordings of each instrument.
//
// A parent may give the piano's keys another voice: 1 a music box, 2 bells, 3 a cat singing
// (0: the instrument's own). Each has the piano's eight notes; the xylophone keeps its own.
class Instruments {
 public:
  static constexpr int kKeys = 11;
  static constexpr int kVoices = 4;  // 0 the instrument's own, then the three others

  // The instrument on the panel; its values are those the host's saved states know.
  enum class Mode : std::int32_t { Piano = 1, Xylophone = 2 };

  // What the switch to an instrument puts on the panel, and where (panel coordinates).
  struct Table {
    Mode mode;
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
  static const Table& TableOf(Mode mode);

  // The panel as the play area makes it: the piano's, its Santas a little higher than the
  // switch to the piano puts them, and the overlay (Penal_1) over the keys.
  static constexpr float kSantaYAtCreation = 404.0f;
  static constexpr engine::Vec2 kOverlay{568.0f, 183.0f};

  // Where key n's Santa hops from on an instrument (a slide: his slide's rest), and the key's
  // own note (null: none, the piano's eleventh).
  struct Hop {
    float x;
    float restY;
    std::string note;  // empty: none
  };
  static Hop HopOf(Mode mode, int n, bool slide, int voice = 0);

  // The recorded note of a degree of a tune (1 to 8) on an instrument, in a voice.
  static std::string NoteFile(Mode mode, int degree, int voice = 0);
  // The recorded notes the keys play in their own voices, each once: the piano's, then the
  // xylophone's.
  static std::vector<std::string> NoteFiles();
  // The eight notes of another voice (1 .. kVoices - 1); none for 0.
  static std::vector<std::string> VoiceNoteFiles(int voice);
  // The other voice whose note `file` is, or 0 (an instrument's own note, or no note).
  static int VoiceOfNote(const std::string& file);
  // Every note a strike can play, in a fixed order: the piano's, the xylophone's, then each
  // other voice's (the kept tune names its notes by their place here).
  static const std::vector<std::string>& EveryNoteFile();
};
