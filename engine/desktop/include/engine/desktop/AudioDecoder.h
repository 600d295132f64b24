#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine::desktop {

// Decoded sound in the mixer's format: interleaved stereo 32-bit float.
struct Pcm {
  int sampleRate = 48000;
  std::vector<float> samples;  // left, right, left, right ...
  std::size_t frames() const { return samples.size() / 2; }
};

// Decodes a whole file (MP3, the AAC track of an MP4, anything FFmpeg reads) into stereo float
// at sampleRate. A mono sound plays at full level in both channels. The encoder's padding is
// removed: the MP3 decoder skips the encoder delay itself, and an MP4's tail padding is cut
// to the duration its container states. Null with *error set when the file cannot be decoded.
std::shared_ptr<const Pcm> decodeAudioFile(const std::string& path, int sampleRate,
                                           std::string* error);

}  // namespace engine::desktop
