/*
 * Builds timed lists of piano key sounds and renders them over optional music, block by block,
 * into a stereo buffer that is then measured. A passage's files are all decoded before the mixer
 * is made, so a file that fails ends the render with no output written. The mixer's limiter and
 * guard readings are gathered during the mixing; loudness and peaks are computed from the finished
 * buffer.
 */
#include "Passages.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "engine/Audio.h"
#include "engine/desktop/AudioDecoder.h"
#include "engine/mixer/AudioMixer.h"

namespace passages {

std::vector<Start> strikes(double from, double apart, int count, const char* prefix) {
  std::vector<Start> list;
  for (int i = 0; i < count; ++i) {
    list.push_back({from + apart * i, prefix + std::to_string(1 + i % 8) + ".mp3"});
  }
  return list;
}

std::vector<Start> palms(double seconds, int perSecond) {
  std::vector<Start> list;
  const int count = static_cast<int>(seconds * perSecond);
  for (int i = 0; i < count; ++i) {
    // Finger counts cycle 1, 4, 2, 5, 3. The first key moves down one each palm, wrapping at 8:
    // palm 1 plays keys 8, 1, 2, 3. With at most five fingers, no key repeats within a palm.
    const int fingers = 1 + (i * 3) % 5;
    for (int f = 0; f < fingers; ++f) {
      list.push_back({0.25 + static_cast<double>(i) / perSecond,
                      "piano_white_key" + std::to_string(1 + (i * 7 + f) % 8) + ".mp3"});
    }
  }
  return list;
}

double db(double level) {
  // Silence gives minus infinity, and half of full scale about -6.02.
  return level > 0 ? 20.0 * std::log10(level) : -HUGE_VAL;
}

namespace {

void measure(Figures& figures) {
  const std::vector<float>& out = figures.out;
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  figures.samplePeak = db(peak);
  figures.lufs = figures.shortTerm = figures.truePeak = -HUGE_VAL;
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK),
      [](ebur128_state* state) { ebur128_destroy(&state); });
  if (meter == nullptr) return;
  constexpr std::size_t kStep = kRate / 10;
  const std::size_t frames = out.size() / 2;
  for (std::size_t at = 0; at < frames; at += kStep) {
    ebur128_add_frames_float(meter.get(), out.data() + 2 * at, std::min(kStep, frames - at));
    double shortTerm = -HUGE_VAL;
    // The first reading waits until 3 s have been fed, so a shorter passage keeps minus infinity.
    if (at + kStep >= 3 * kRate && ebur128_loudness_shortterm(meter.get(), &shortTerm) == 0) {
      figures.shortTerm = std::max(figures.shortTerm, shortTerm);
    }
  }
  ebur128_loudness_global(meter.get(), &figures.lufs);
  double left = 0.0;
  double right = 0.0;
  ebur128_true_peak(meter.get(), 0, &left);
  ebur128_true_peak(meter.get(), 1, &right);
  figures.truePeak = db(std::max(left, right));
}

}  // namespace

bool render(const Passage& passage, float level, const std::string& content, Figures& figures,
            std::string* error) {
  std::map<std::string, std::shared_ptr<const engine::mixer::Pcm>> decoded;
  const auto decode = [&](const std::string& file) {
    // A reference into the map, so a key struck many times is decoded once and its samples are
    // shared.
    auto& pcm = decoded[file];
    if (pcm == nullptr) pcm = engine::desktop::decodeAudioFile(content + "/" + file, kRate, error);
    return pcm;
  };
  std::shared_ptr<const engine::mixer::Pcm> music;
  if (passage.music != nullptr && (music = decode(passage.music)) == nullptr) return false;
  std::vector<std::pair<double, std::shared_ptr<const engine::mixer::Pcm>>> starts;
  for (const Start& s : passage.effects) {
    auto sound = decode(s.file);
    if (sound == nullptr) return false;
    starts.emplace_back(s.at, std::move(sound));
  }
  engine::mixer::AudioMixer mixer(kRate);
  mixer.setMasterGain(level * engine::kLoudestGain);
  std::vector<float> warmup(2 * kBlock);
  mixer.mix(warmup.data(), kBlock);  // the ramp to the gain, before the passage
  if (music != nullptr) {
    mixer.expectMusic(1);
    mixer.setMusic(1, music, passage.musicLoops);
  }
  const auto frames = static_cast<std::size_t>(passage.seconds * kRate);
  // Only whole blocks are mixed, so a remainder stays silent: 15.5 s is 744000 frames, which
  // leaves the last 64 at zero.
  figures.out.assign(2 * frames, 0.0f);
  figures.leastGuard = 1.0f;
  std::size_t next = 0;
  const std::size_t before = mixer.limitedFramesForTesting();
  for (std::size_t at = 0; at + kBlock <= frames; at += kBlock) {
    // Needs the starts in time order, since it stops at the first one not yet due. Each sounds at
    // the first block boundary at or after its time: 0.25 s is frame 12000, heard from 12032.
    while (next < starts.size() && starts[next].first * kRate <= static_cast<double>(at)) {
      mixer.playEffect(starts[next].second, false, 1.0f, 0.0f, 1.0f);
      ++next;
    }
    mixer.mix(figures.out.data() + 2 * at, kBlock);
    figures.leastGuard = std::min(figures.leastGuard, mixer.guardGainForTesting());
  }
  figures.limited = mixer.limitedFramesForTesting() - before;
  measure(figures);
  return true;
}

}  // namespace passages
