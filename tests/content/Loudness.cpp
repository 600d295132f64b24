/*
 * Measures the loudness of mono samples and judges it against a target window. checkLoudness
 * passes the window's length to measureLoudness, which trims or repeats the samples, runs them
 * through a libebur128 meter and returns both figures, or nothing on failure. The verdict is a
 * string, where empty means a pass.
 */
#include "Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace content_check {

std::optional<Loudness> measureLoudness(const std::vector<float>& samples, int sampleRate,
                                        double seconds) {
  if (samples.empty() || sampleRate <= 0) return std::nullopt;
  std::vector<float> measured = samples;
  if (seconds > 0) {
    const auto keep = static_cast<std::size_t>(seconds * sampleRate);
    if (measured.size() > keep) measured.resize(keep);
  }
  // A 0.3 s sound grows to 0.6, 0.9 and 1.2 s, then is cut to 1 s. A note trimmed to 0.5 s is not
  // below the limit, so it is measured once.
  if (measured.size() < static_cast<std::size_t>(sampleRate / 2)) {
    // A separate copy, because inserting a vector's own range into itself would use iterators that
    // the growth invalidates.
    const std::vector<float> once = measured;
    while (measured.size() < static_cast<std::size_t>(sampleRate)) {
      measured.insert(measured.end(), once.begin(), once.end());
    }
    measured.resize(static_cast<std::size_t>(sampleRate));
  }
  // ebur128_destroy takes a pointer to the pointer, hence the lambda; the meter is freed on every
  // return below.
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(1, static_cast<unsigned long>(sampleRate),
                   EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
      [](ebur128_state* state) { ebur128_destroy(&state); });
  if (meter == nullptr) return std::nullopt;
  // One channel at its own weight, as tools/make-content's meter (ffmpeg's) takes a mono file.
  if (ebur128_add_frames_float(meter.get(), measured.data(), measured.size()) != EBUR128_SUCCESS) {
    return std::nullopt;
  }
  Loudness result;
  double peak = 0;
  if (ebur128_loudness_global(meter.get(), &result.lufs) != EBUR128_SUCCESS ||
      ebur128_true_peak(meter.get(), 0, &peak) != EBUR128_SUCCESS) {
    return std::nullopt;
  }
  // The meter gives a linear amplitude: 0.5 becomes about -6.0 dBTP.
  result.truePeakDb = peak > 0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
  return result;
}

std::string checkLoudness(const std::vector<float>& samples, int sampleRate,
                          const LoudnessWindow& window) {
  const std::optional<Loudness> measured = measureLoudness(samples, sampleRate, window.window);
  if (!measured) return "the loudness could not be measured";
  std::string fault;
  // The limits themselves pass: -24.5 LUFS is accepted for a target of -24 +- 0.5.
  if (std::fabs(measured->lufs - window.lufs) > window.tolerance) {
    fault = "outside its kind's loudness";
  } else if (measured->truePeakDb > kMostTruePeakDb) {
    fault = "its true peak is too high";
  } else {
    return "";
  }
  char figures[160];
  std::snprintf(figures, sizeof figures,
                ": %.1f LUFS, %.1f dBTP (wanted %.1f +- %.1f LUFS, at most %.1f dBTP)",
                measured->lufs, measured->truePeakDb, window.lufs, window.tolerance,
                kMostTruePeakDb);
  return fault + figures;
}

}  // namespace content_check
