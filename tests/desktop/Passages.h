#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The toy's sound rendered offline through the real mixer, as the player makes it: the
// content's sounds decoded as the desktop decodes them, started at the moments a child starts
// them, mixed at the master gain of a sound level (the service's level times kLoudestGain), and
// measured as broadcasters do (EBU R128). Shared by the mixer's loudness test and the
// mixer_headroom figures.
namespace passages {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr float kLowestLevel = 0.25f;  // the corner's first step
constexpr float kDefaultLevel = 0.7f;  // where the store names none
constexpr float kLoudestLevel = 1.0f;

struct Start {
  double at;  // seconds into the passage
  std::string file;
};

struct Passage {
  const char* name;
  double seconds;
  const char* music;  // under the passage, or null
  std::vector<Start> effects;
  std::vector<float> levels = {kDefaultLevel, kLoudestLevel};
  bool musicLoops = true;  // the menu's music loops; a rhyme's song (music too) plays once
};

// `count` keys struck one after another, `apart` seconds apart, from `from` on.
std::vector<Start> strikes(double from, double apart, int count, const char* prefix);
// A toddler's palms with every finger playing: `perSecond` palms, of one to five fingers each
// (on neighbouring white keys, a different hand position each time).
std::vector<Start> palms(double seconds, int perSecond);

struct Figures {
  double lufs;              // integrated
  double shortTerm;         // the loudest 3 s, read every 0.1 s as a meter shows it
  double truePeak;          // dBTP
  double samplePeak;        // dBFS
  std::size_t limited = 0;  // frames the limiter turned down
  float leastGuard = 1.0f;  // the loudness guard's least gain
  std::vector<float> out;   // the stereo output
};

// Null-free: false with *error naming the file that does not decode.
bool render(const Passage& passage, float level, const std::string& content, Figures& figures,
            std::string* error);

double db(double level);

}  // namespace passages
