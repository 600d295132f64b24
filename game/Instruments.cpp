#include "Instruments.h"

#include <algorithm>

namespace {

constexpr int kKeyCount = Instruments::kKeys;

// Panel coordinates of the two instruments. The panel pictures are drawn for these columns.
constexpr float kPianoKeyY = 163.0f;
constexpr float kPianoSantaYAfterSwitch = 414.0f;
constexpr float kPianoHopRest = 404.0f;
constexpr float kXyloKeyY = 172.0f;

constexpr float PianoColumn(int n) {
  return 70.0f + 111.0f * static_cast<float>(n - 1);
}
constexpr float XyloColumn(int n) {
  return 70.0f + 96.0f * static_cast<float>(n - 1);
}

// Everything that differs from key to key. A slide onto a xylophone bar lands its Santa a
// little lower than a tap does, and key 9 plays another note when slid onto.
struct KeyColumn {
  const char* picture;      // the piano picture; key 11 is made with key 10's
  const char* pianoEffect;  // null: key 11 only lights up on the piano
  int pianoDegree;          // the degree of that note (0: none)
  float xyloTapRest;        // also where the switch to the xylophone puts the Santa
  const char* xyloTapEffect;
  float xyloSlideRest;
  const char* xyloSlideEffect;
};

constexpr KeyColumn kColumns[kKeyCount] = {
    {"Key_1.png", "piano_white_key1.mp3", 1, 413, "xylophone_sound1.mp3", 413,
     "xylophone_sound1.mp3"},
    {"Key_2.png", "piano_white_key2.mp3", 2, 402, "xylophone_sound2.mp3", 402,
     "xylophone_sound2.mp3"},
    {"Key_3.png", "piano_white_key3.mp3", 3, 390, "xylophone_sound3.mp3", 384,
     "xylophone_sound3.mp3"},
    {"Key_4.png", "piano_white_key4.mp3", 4, 387, "xylophone_sound4.mp3", 384,
     "xylophone_sound4.mp3"},
    {"Key_5.png", "piano_white_key5.mp3", 5, 375, "xylophone_sound5.mp3", 370,
     "xylophone_sound5.mp3"},
    {"Key_6.png", "piano_white_key6.mp3", 6, 367, "xylophone_sound6.mp3", 362,
     "xylophone_sound6.mp3"},
    {"Key_7.png", "piano_white_key7.mp3", 7, 362, "xylophone_sound7.mp3", 352,
     "xylophone_sound7.mp3"},
    {"Key_8.png", "piano_white_key8.mp3", 8, 350, "xylophone_sound8.mp3", 350,
     "xylophone_sound8.mp3"},
    {"Key_9.png", "piano_white_key1.mp3", 1, 336, "xylophone_sound3.mp3", 334,
     "xylophone_sound1.mp3"},
    {"Key_10.png", "piano_white_key2.mp3", 2, 333, "xylophone_sound2.mp3", 330,
     "xylophone_sound2.mp3"},
    {"Key_10.png", nullptr, 0, 322, "xylophone_sound3.mp3", 322, "xylophone_sound3.mp3"},
};

// The other voices' notes: PREFIX1.mp3 to PREFIX8.mp3, on the piano's notes.
constexpr const char* kVoicePrefix[Instruments::kVoices] = {nullptr, "musicbox_key", "bells_key",
                                                            "cat_key"};
constexpr int kDegrees = 8;

bool OtherVoice(int voice) {
  return voice > 0 && voice < Instruments::kVoices;
}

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

const Instruments::Table kPianoTable = {
    Instruments::Mode::Piano,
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
const Instruments::Table kXylophoneTable = {
    Instruments::Mode::Xylophone,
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

}  // namespace

const Instruments::Table& Instruments::TableOf(Mode mode) {
  return mode == Mode::Piano ? kPianoTable : kXylophoneTable;
}

Instruments::Hop Instruments::HopOf(Mode mode, int n, bool slide, int voice) {
  const KeyColumn& column = kColumns[n - 1];
  if (mode == Mode::Piano) {
    if (column.pianoEffect == nullptr) return {PianoColumn(n), kPianoHopRest, {}};
    return {PianoColumn(n), kPianoHopRest,
            OtherVoice(voice) ? NoteFile(mode, column.pianoDegree, voice) : column.pianoEffect};
  }
  return {XyloColumn(n), slide ? column.xyloSlideRest : column.xyloTapRest,
          slide ? column.xyloSlideEffect : column.xyloTapEffect};
}

// Where two keys play a degree, the first of them glows.
std::string Instruments::NoteFile(Mode mode, int degree, int voice) {
  if (mode == Mode::Xylophone) return "xylophone_sound" + std::to_string(degree) + ".mp3";
  if (OtherVoice(voice)) return kVoicePrefix[voice] + std::to_string(degree) + ".mp3";
  return "piano_white_key" + std::to_string(degree) + ".mp3";
}

std::vector<std::string> Instruments::NoteFiles() {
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

std::vector<std::string> Instruments::VoiceNoteFiles(int voice) {
  std::vector<std::string> files;
  if (!OtherVoice(voice)) return files;
  for (int degree = 1; degree <= kDegrees; ++degree) {
    files.push_back(NoteFile(Mode::Piano, degree, voice));
  }
  return files;
}

// By its place in the notes' table: the piano's eight, the xylophone's, then each voice's.
int Instruments::VoiceOfNote(const std::string& file) {
  const std::vector<std::string>& every = EveryNoteFile();
  const auto at = std::find(every.begin(), every.end(), file);
  if (at == every.end()) return 0;
  const auto place = static_cast<int>(at - every.begin());
  return place < 2 * kDegrees ? 0 : place / kDegrees - 1;
}

const std::vector<std::string>& Instruments::EveryNoteFile() {
  static const std::vector<std::string> every = [] {
    std::vector<std::string> files;
    for (Mode mode : {Mode::Piano, Mode::Xylophone}) {
      for (int degree = 1; degree <= kDegrees; ++degree) files.push_back(NoteFile(mode, degree));
    }
    for (int voice = 1; voice < kVoices; ++voice) {
      for (const std::string& file : VoiceNoteFiles(voice)) files.push_back(file);
    }
    return files;
  }();
  return every;
}
