#pragma once

#include <map>
#include <string>
#include <vector>

// The rhymes' tunes for playing along, as content/melodies.txt holds them (written by
// tools/make-content from the songs' sources): per song file, its notes in order.
struct MelodyNote {
  int degree = 1;      // 1 to 8: the instrument's eight notes from C up to the next C
  double beats = 1.0;  // the note's length, in quarter-note beats
};
using Melody = std::vector<MelodyNote>;
using Melodies = std::map<std::string, Melody>;  // by the song file its card plays

// Reads a whole file; false with what is wrong (and where) in `error`.
bool ParseMelodies(const std::string& text, Melodies& melodies, std::string& error);

// The melodies of the content folder, read once per folder. Null when the file is missing,
// larger than 64 KiB, damaged, or (given the cards' songs) holds no song of any card: that is
// warned once, naming the file, and the rhyme cards play their recordings.
const Melodies* LoadedMelodies(const std::vector<std::string>& cardSongs = {});

constexpr const char* kMelodiesFile = "melodies.txt";
