#pragma once

#include <string>
#include <vector>

namespace content_check {

// A sound file decoded to mono float samples in [-1, 1] at the file's own rate, the way the
// desktop player decodes it (its SoundFile: the encoder's delay and padding dropped).
struct DecodedAudio {
  std::string error;      // empty when the file decoded
  std::string container;  // "mp3" or "mp4"
  std::string codec;      // the stream's codec: "mp3" or "aac"
  int sampleRate = 0;
  std::vector<float> samples;

  bool ok() const { return error.empty(); }
  double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

// Never throws; a file that is missing or does not decode gives an error naming the file.
DecodedAudio decodeAudio(const std::string& path);

}  // namespace content_check
