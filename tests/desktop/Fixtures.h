#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small files made by the tests themselves, in a fresh folder per test binary run.
namespace fixtures {

std::string tempDir();  // created on first use, removed at exit

// A picture of w x h pixels whose four quarters have their own colours (0xAARRGGBB), as seen
// on screen: top-left, top-right, bottom-left, bottom-right.
std::string writeQuarteredPng(const std::string& name, int w, int h, std::uint32_t topLeft,
                              std::uint32_t topRight, std::uint32_t bottomLeft,
                              std::uint32_t bottomRight);

std::vector<float> sine(double frequency, double seconds, int sampleRate, double amplitude,
                        double phase = 0.0);

// Frequency of a channel of interleaved stereo, from its upward zero crossings.
double measuredFrequency(const std::vector<float>& stereo, int channel, int sampleRate);

// Fundamental frequency of a channel of interleaved stereo by autocorrelation (for recorded
// notes, whose overtones add zero crossings), between 50 and 2000 Hz.
double measuredPitch(const std::vector<float>& stereo, int channel, int sampleRate);

}  // namespace fixtures
