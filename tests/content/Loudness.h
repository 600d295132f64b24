#pragma once

#include <optional>
#include <string>
#include <vector>

namespace content_check {

// Loudness as broadcasters measure it (EBU R128 / ITU-R BS.1770, by libebur128): integrated
// loudness in LUFS and true peak in dBTP of mono samples.
struct Loudness {
  double lufs = 0;
  double truePeakDb = 0;
};

// Over the first `seconds` when given (a note: what a strike sounds like). A sound shorter than
// 0.5 s is measured repeated back to back over 1 s, since the meter's blocks are 0.4 s long.
// Nothing when the meter cannot be made or the sound is empty.
std::optional<Loudness> measureLoudness(const std::vector<float>& samples, int sampleRate,
                                        double seconds = 0);

// Each kind of sound at one loudness: its target, how far a file may be from it, and the
// highest true peak any file may have.
struct LoudnessWindow {
  double lufs;
  double tolerance;
  double window;  // seconds measured from the start; 0: the whole file
};
constexpr double kMostTruePeakDb = -3.0;
constexpr LoudnessWindow kNoteLoudness{-24.0, 0.5, 0.5};  // the keys: within 1 LU of each other
constexpr LoudnessWindow kMusicLoudness{-29.0, 0.5, 0};   // the menu loop: a background
constexpr LoudnessWindow kSongLoudness{-23.0, 0.5, 0};    // the rhymes: as loud as the playing
constexpr LoudnessWindow kVoiceLoudness{-25.0, 1.5, 0};   // voice-overs, clicks, the cheer
constexpr LoudnessWindow kCallLoudness{-30.0, 1.5, 0};    // the beckoning call: under a note

// Empty when the file's sound is inside its window; otherwise what is wrong, with the figures.
std::string checkLoudness(const std::vector<float>& samples, int sampleRate,
                          const LoudnessWindow& window);

}  // namespace content_check
