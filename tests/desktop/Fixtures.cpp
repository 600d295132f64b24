/*
 * Makes the inputs for audio and picture tests and measures the sound that comes back. Pictures go
 * as PNG files into one temporary folder shared by the whole run, so writing a name twice replaces
 * the first file. Generated waves are a single channel, while both measuring functions step
 * through interleaved stereo, so a wave must be interleaved before it is measured.
 */
#include "Fixtures.h"

#include "TestSupport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fixtures {

std::string tempDir() {
  static const pmp::test::TempDir dir;
  return dir.path().string();
}

std::string writeQuarteredPng(const std::string& name, int w, int h, std::uint32_t topLeft,
                              std::uint32_t topRight, std::uint32_t bottomLeft,
                              std::uint32_t bottomRight) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) throw std::runtime_error(SDL_GetError());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(surface->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < w; ++x) {
      // Integer halves give an odd middle row or column to the bottom or right: with w = 5,
      // columns 0-1 are left and 2-4 right.
      const bool top = y < h / 2;
      const bool left = x < w / 2;
      row[x] = top ? (left ? topLeft : topRight) : (left ? bottomLeft : bottomRight);
    }
  }
  const std::string path = tempDir() + "/" + name;
  const int saved = IMG_SavePNG(surface, path.c_str());
  // Freed before the result is checked, so the throw below leaks nothing.
  SDL_FreeSurface(surface);
  if (saved != 0) throw std::runtime_error(SDL_GetError());
  return path;
}

std::vector<float> sine(double frequency, double seconds, int sampleRate, double amplitude,
                        double phase) {
  const auto count = static_cast<std::size_t>(seconds * sampleRate);
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<float>(
        amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate + phase));
  }
  return out;
}

double measuredFrequency(const std::vector<float>& stereo, int channel, int sampleRate) {
  // Interpolated crossing times, so that the figure is not rounded to whole samples.
  std::vector<double> crossings;
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t i = 1; i < frames; ++i) {
    const float a = stereo[(i - 1) * 2 + channel];
    const float b = stereo[i * 2 + channel];
    // The strict and non-strict tests count a sample of exactly zero once. With a = -0.25 and b =
    // 0.75 the crossing lies 0.25 of a sample after a.
    if (a < 0.0f && b >= 0.0f) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  if (crossings.size() < 2) return 0.0;
  // n crossings enclose n - 1 whole periods.
  const double periods = static_cast<double>(crossings.size() - 1);
  return periods * sampleRate / (crossings.back() - crossings.front());
}

double measuredPitch(const std::vector<float>& stereo, int channel, int sampleRate) {
  std::vector<double> x;
  for (std::size_t i = channel; i < stereo.size(); i += 2) x.push_back(stereo[i]);
  const std::size_t minLag = static_cast<std::size_t>(sampleRate / 2000);
  const std::size_t maxLag = static_cast<std::size_t>(sampleRate / 50);
  if (x.size() < maxLag * 3) return 0.0;
  // One window for every lag keeps the sums comparable; the last read, i + lag at maxLag + 1, is
  // the final sample.
  const std::size_t window = x.size() - maxLag - 1;
  std::vector<double> r(maxLag + 2, 0.0);
  double best = 0.0;
  for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    double cross = 0.0;
    double a = 0.0;
    double b = 0.0;
    for (std::size_t i = 0; i < window; ++i) {
      cross += x[i] * x[i + lag];
      a += x[i] * x[i];
      b += x[i + lag] * x[i + lag];
    }
    // Dividing by both energies keeps a fading note from favouring short lags.
    r[lag] = a > 0.0 && b > 0.0 ? cross / std::sqrt(a * b) : 0.0;
    best = std::max(best, r[lag]);
  }
  // The shortest lag that repeats the wave almost as well as any: the period, not a multiple.
  for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      // A parabola through the peak and its neighbours finds the lag between samples: 0.8, 1.0,
      // 0.9 shift it by about 0.17.
      const double denominator = r[lag - 1] - 2.0 * r[lag] + r[lag + 1];
      const double shift = denominator != 0.0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denominator : 0.0;
      return sampleRate / (static_cast<double>(lag) + shift);
    }
  }
  return 0.0;
}

}  // namespace fixtures
