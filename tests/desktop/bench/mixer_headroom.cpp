// The toy's sound as the player outputs it, rendered offline through the real mixer: the
// content's sounds decoded as the desktop decodes them, started at the moments a child starts
// them, mixed at the master gain of a sound level (the service's level times kLoudestGain).
// Prints, for each passage, its integrated loudness (EBU R128, LUFS) and true peak (dBTP), its
// sample peak and how many frames the limiter turned down. A measuring command: it judges
// nothing.
//
//   mixer_headroom [--content DIR]    (default: the project's content/)

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Audio.h"
#include "engine/desktop/AudioDecoder.h"
#include "engine/mixer/AudioMixer.h"

namespace {

using engine::mixer::AudioMixer;
using engine::mixer::Pcm;

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr float kDefaultLevel = 0.7f;  // where the store names none
constexpr float kLoudestLevel = 1.0f;

struct Start {
  double at;  // seconds into the passage
  std::string file;
};
struct Passage {
  const char* name;
  double seconds;
  const char* music;  // under the passage (looping), or null
  std::vector<Start> effects;
};

std::vector<Start> strikes(double from, double apart, int count, const char* prefix) {
  std::vector<Start> list;
  for (int i = 0; i < count; ++i) {
    list.push_back({from + apart * i, prefix + std::to_string(1 + i % 8) + ".mp3"});
  }
  return list;
}

std::vector<Passage> passages() {
  return {
      {"ordinary play: a key twice a second over the music", 20.0, "MainSound.mp3",
       strikes(0.25, 0.5, 40, "piano_white_key")},
      {"the xylophone twice a second over the music", 20.0, "MainSound.mp3",
       strikes(0.25, 0.5, 40, "xylophone_sound")},
      {"a rhyme's song (Twinkle Twinkle)",
       30.0,
       nullptr,
       {{0.0, "Twinkle Twinkle Full Mix w cheer.mp3"}}},
      {"the main menu: its music and the welcome voice",
       12.0,
       "MainSound.mp3",
       {{2.0, "HelloFriendWellcomeourTinyTunes.mp3"}}},
      {"twenty strikes a second over the music", 3.0, "MainSound.mp3",
       strikes(0.25, 0.05, 50, "piano_white_key")},
  };
}

double db(double level) {
  return level > 0 ? 20.0 * std::log10(level) : -HUGE_VAL;
}

struct Figures {
  double lufs = -HUGE_VAL;
  double truePeak = -HUGE_VAL;
  double samplePeak = -HUGE_VAL;
  std::size_t limited = 0;
};

Figures measure(const std::vector<float>& out, std::size_t limited) {
  Figures figures;
  figures.limited = limited;
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  figures.samplePeak = db(peak);
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
      [](ebur128_state* state) { ebur128_destroy(&state); });
  if (meter == nullptr) return figures;
  ebur128_add_frames_float(meter.get(), out.data(), out.size() / 2);
  ebur128_loudness_global(meter.get(), &figures.lufs);
  double left = 0.0;
  double right = 0.0;
  ebur128_true_peak(meter.get(), 0, &left);
  ebur128_true_peak(meter.get(), 1, &right);
  figures.truePeak = db(std::max(left, right));
  return figures;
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
  const auto decode = [&content](const std::string& file) {
    std::string error;
    auto pcm = engine::desktop::decodeAudioFile(content + "/" + file, kRate, &error);
    if (pcm == nullptr) std::fprintf(stderr, "mixer_headroom: %s\n", error.c_str());
    return pcm;
  };

  std::printf(
      "the toy's sound through the mixer, 48 kHz stereo, at the default level (0.7) and the "
      "loudest (1), master gain = level x %.2f (%s):\n",
      static_cast<double>(engine::kLoudestGain), content.c_str());
  for (const Passage& passage : passages()) {
    std::shared_ptr<const Pcm> music;
    if (passage.music != nullptr && (music = decode(passage.music)) == nullptr) return 1;
    std::vector<std::pair<double, std::shared_ptr<const Pcm>>> starts;
    for (const Start& s : passage.effects) {
      auto sound = decode(s.file);
      if (sound == nullptr) return 1;
      starts.emplace_back(s.at, std::move(sound));
    }
    std::printf("  %s\n", passage.name);
    for (const float level : {kDefaultLevel, kLoudestLevel}) {
      AudioMixer mixer(kRate);
      mixer.setMasterGain(level * engine::kLoudestGain);
      std::vector<float> warmup(2 * kBlock);
      mixer.mix(warmup.data(), kBlock);  // the ramp to the gain, before the passage
      if (music != nullptr) {
        mixer.expectMusic(1);
        mixer.setMusic(1, music, true);
      }
      const auto frames = static_cast<std::size_t>(passage.seconds * kRate);
      std::vector<float> out(2 * frames, 0.0f);
      std::size_t next = 0;
      const std::size_t before = mixer.limitedFramesForTesting();
      for (std::size_t at = 0; at + kBlock <= frames; at += kBlock) {
        while (next < starts.size() && starts[next].first * kRate <= static_cast<double>(at)) {
          mixer.playEffect(starts[next].second, false, 1.0f, 0.0f, 1.0f);
          ++next;
        }
        mixer.mix(out.data() + 2 * at, kBlock);
      }
      const Figures f = measure(out, mixer.limitedFramesForTesting() - before);
      std::printf(
          "    level %.1f: %6.1f LUFS, true peak %5.1f dBTP, sample peak %5.1f dBFS, %6zu frames "
          "in the limiter\n",
          static_cast<double>(level), f.lufs, f.truePeak, f.samplePeak, f.limited);
    }
  }
  return 0;
}
