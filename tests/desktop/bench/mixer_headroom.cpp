// Ordinary play rendered through the real mixer, offline: the content's sounds decoded as the
// desktop decodes them, started at the moments a child starts them, mixed at the mixer's gain
// for the loudest level. Prints, for each passage, the peak, how many samples the soft limiter
// touched (above its knee) and the loudest 0.4 s (RMS). A measuring command: it judges nothing.
//
//   mixer_headroom [--content DIR] [--gain G]    (default: the project's content/, the gain of
//                                                  the loudest level)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
constexpr float kKnee = 0.8f;  // the soft limiter's

struct Start {
  double at;  // seconds into the passage
  std::string file;
};
struct Passage {
  const char* name;
  double seconds;
  std::vector<Start> effects;  // the menu music plays under every passage
};

std::vector<Passage> passages() {
  std::vector<Passage> list;
  list.push_back({"the welcome voice over the menu music",
                  4.0,
                  {{0.5, "HelloFriendWellcomeourTinyTunes.mp3"}}});
  Passage five{"five piano notes 0.2 s apart over the music", 2.5, {}};
  for (int i = 0; i < 5; ++i) {
    five.effects.push_back(
        {0.5 + 0.2 * i, "piano_white_key" + std::to_string(1 + 2 * (i % 4)) + ".mp3"});
  }
  list.push_back(five);
  Passage twenty{"twenty quick strikes (0.1 s apart) over the music", 3.5, {}};
  for (int i = 0; i < 20; ++i) {
    twenty.effects.push_back(
        {0.5 + 0.1 * i, "piano_white_key" + std::to_string(1 + i % 8) + ".mp3"});
  }
  list.push_back(twenty);
  Passage xylo{"twenty quick xylophone strikes over the music", 3.5, {}};
  for (int i = 0; i < 20; ++i) {
    xylo.effects.push_back({0.5 + 0.1 * i, "xylophone_sound" + std::to_string(1 + i % 8) + ".mp3"});
  }
  list.push_back(xylo);
  return list;
}

double db(double level) {
  return level > 0 ? 20.0 * std::log10(level) : -HUGE_VAL;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content = PMP_CONTENT_DIR;
  float gain = engine::kLoudestGain;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--content") {
      content = argv[i + 1];
    } else if (option == "--gain") {
      gain = std::strtof(argv[i + 1], nullptr);
    } else {
      std::fprintf(stderr, "usage: mixer_headroom [--content DIR] [--gain G]\n");
      return 2;
    }
  }
  const auto decode = [&content](const std::string& file) {
    std::string error;
    auto pcm = engine::desktop::decodeAudioFile(content + "/" + file, kRate, &error);
    if (pcm == nullptr) std::fprintf(stderr, "mixer_headroom: %s\n", error.c_str());
    return pcm;
  };
  const std::shared_ptr<const Pcm> music = decode("MainSound.mp3");
  if (music == nullptr) return 1;

  std::printf("ordinary play through the mixer at master gain %.2f (%s):\n", gain, content.c_str());
  for (const Passage& passage : passages()) {
    AudioMixer mixer(kRate);
    mixer.setMasterGain(gain);
    std::vector<float> warmup(2 * kBlock);
    mixer.mix(warmup.data(), kBlock);  // the ramp to the gain, before the passage
    mixer.expectMusic(1);
    mixer.setMusic(1, music, true);
    std::vector<std::pair<double, std::shared_ptr<const Pcm>>> starts;
    for (const Start& s : passage.effects) {
      auto sound = decode(s.file);
      if (sound == nullptr) return 1;
      starts.emplace_back(s.at, std::move(sound));
    }
    const auto frames = static_cast<std::size_t>(passage.seconds * kRate);
    std::vector<float> out(2 * frames, 0.0f);
    std::size_t next = 0;
    for (std::size_t at = 0; at + kBlock <= frames; at += kBlock) {
      while (next < starts.size() && starts[next].first * kRate <= static_cast<double>(at)) {
        mixer.playEffect(starts[next].second, false, 1.0f, 0.0f, 1.0f);
        ++next;
      }
      mixer.mix(out.data() + 2 * at, kBlock);
    }
    float peak = 0.0f;
    std::size_t limited = 0;
    for (float s : out) {
      peak = std::max(peak, std::fabs(s));
      if (std::fabs(s) > kKnee) ++limited;
    }
    // The loudest 0.4 s, in steps of 0.1 s.
    const std::size_t window = 2 * static_cast<std::size_t>(0.4 * kRate);
    const std::size_t step = 2 * static_cast<std::size_t>(0.1 * kRate);
    double loudest = 0.0;
    for (std::size_t from = 0; from + window <= out.size(); from += step) {
      double sum = 0.0;
      for (std::size_t i = from; i < from + window; ++i) sum += double(out[i]) * out[i];
      loudest = std::max(loudest, std::sqrt(sum / double(window)));
    }
    std::printf(
        "  %-52s peak %6.1f dBFS, %5zu samples in the limiter, loudest 0.4 s %6.1f dBFS RMS\n",
        passage.name, db(peak), limited, db(loudest));
  }
  return 0;
}
