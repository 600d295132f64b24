// The toy's sound as the player outputs it, rendered offline through the real mixer (see
// tests/desktop/Passages.h). Prints, for each passage, its integrated loudness (EBU R128, LUFS),
// its loudest 3 s (short-term loudness, LUFS) and true peak (dBTP), its sample peak, how many
// frames the limiter turned down and how far the loudness guard did. A measuring command: it
// judges nothing.
//
//   mixer_headroom [--content DIR]    (default: the project's content/)

#include <cstdio>
#include <string>
#include <vector>

#include "../Passages.h"
#include "engine/Audio.h"

namespace {

using passages::kLowestLevel;
using passages::palms;
using passages::strikes;

std::vector<passages::Passage> all() {
  return {
      {"ordinary play: a key twice a second over the music",
       20.0,
       "MainSound.mp3",
       strikes(0.25, 0.5, 40, "piano_white_key"),
       {kLowestLevel, 0.7f, 1.0f}},
      {"the xylophone twice a second over the music", 20.0, "MainSound.mp3",
       strikes(0.25, 0.5, 40, "xylophone_sound")},
      {"a rhyme's song (Twinkle Twinkle), played as the game plays it: as the music",
       30.0,
       "Twinkle Twinkle Full Mix w cheer.mp3",
       {},
       {0.7f, 1.0f},
       false},
      {"the main menu: its music and the welcome voice",
       12.0,
       "MainSound.mp3",
       {{2.0, "HelloFriendWellcomeourTinyTunes.mp3"}}},
      {"twenty strikes a second over the music", 3.0, "MainSound.mp3",
       strikes(0.25, 0.05, 50, "piano_white_key")},
      {"a toddler mashing: twenty palms a second, every finger, for 15 s",
       15.5,
       "MainSound.mp3",
       palms(15.0, 20),
       {kLowestLevel, 0.7f, 1.0f}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::string content = PMP_CONTENT_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--content") {
      content = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: mixer_headroom [--content DIR]\n");
      return 2;
    }
  }
  std::printf(
      "the toy's sound through the mixer, 48 kHz stereo, master gain = level x %.2f (%s):\n",
      static_cast<double>(engine::kLoudestGain), content.c_str());
  for (const passages::Passage& passage : all()) {
    std::printf("  %s\n", passage.name);
    for (const float level : passage.levels) {
      passages::Figures f;
      std::string error;
      if (!passages::render(passage, level, content, f, &error)) {
        std::fprintf(stderr, "mixer_headroom: %s\n", error.c_str());
        return 1;
      }
      std::printf(
          "    level %.2f: %6.1f LUFS, loudest 3 s %6.1f LUFS, true peak %5.1f dBTP, sample peak "
          "%5.1f dBFS, %6zu frames in the limiter, guard down to %5.1f dB\n",
          static_cast<double>(level), f.lufs, f.shortTerm, f.truePeak, f.samplePeak, f.limited,
          passages::db(f.leastGuard));
    }
  }
  return 0;
}
