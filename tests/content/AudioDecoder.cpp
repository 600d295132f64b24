/*
 * Decodes a whole sound file through the engine's reader into one mono run of float samples, with
 * the container, codec, rate and any error beside them.
 */
#include "AudioDecoder.h"

#include "engine/desktop/SoundFile.h"

namespace content_check {

DecodedAudio decodeAudio(const std::string& path) {
  DecodedAudio result;
  std::string error;
  // At the file's own rate: no resampling between the file and what is measured.
  std::unique_ptr<engine::desktop::SoundFile> file =
      engine::desktop::SoundFile::open(path, 0, &error);
  if (file == nullptr) {
    result.error = error;
    return result;
  }
  const bool mp4 = file->format() == engine::desktop::SoundFile::Format::AacInMp4;
  result.container = mp4 ? "mp4" : "mp3";
  result.codec = mp4 ? "aac" : "mp3";
  result.sampleRate = file->rate();
  const auto channels = static_cast<std::size_t>(file->channels());
  // Reads count frames, not floats: 4096 stereo frames fill 8192 interleaved values.
  std::vector<float> chunk(4096 * channels);
  for (;;) {
    const long got = file->read(chunk.data(), 4096, &error);
    // A failure midway leaves the samples gathered so far in the result, so a filled error, not an
    // empty sample list, marks it.
    if (got < 0) {
      result.error = error;
      return result;
    }
    if (got == 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      // Averaging keeps the mix within the channels' own range: 0.5 and 0.1 give 0.3.
      float sum = 0.0f;
      for (std::size_t c = 0; c < channels; ++c) sum += chunk[i * channels + c];
      result.samples.push_back(sum / static_cast<float>(channels));
    }
  }
  if (result.samples.empty()) result.error = path + ": decodes to no samples";
  return result;
}

}  // namespace content_check
