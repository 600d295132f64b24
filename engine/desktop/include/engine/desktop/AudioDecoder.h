#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine::desktop {

// Decoded sound in the mixer's format: 32-bit float at the mixer's rate, one channel (a mono
// recording, kept at half the memory: the mixer plays it at full level on both sides) or two
// interleaved (left, right, left, right ...).
struct Pcm {
  int sampleRate = 48000;
  int channels = 2;
  std::vector<float> samples;
  std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// Decodes a whole file (MP3, the AAC track of an MP4, anything FFmpeg reads) into float at
// sampleRate: mono stays mono, anything else becomes stereo. The encoder's padding is
// removed: the MP3 decoder skips the encoder delay itself, and an MP4's tail padding is cut
// to the duration its container states. Null with *error set when the file cannot be decoded.
std::shared_ptr<const Pcm> decodeAudioFile(const std::string& path, int sampleRate,
                                           std::string* error);

}  // namespace engine::desktop
