#pragma once

#include <memory>
#include <string>

#include "engine/mixer/MixerAudio.h"

namespace engine::android {

// The game's sound on a device: the shared mixer service, played through AAudio in its
// low-latency mode, MP3 and AAC decoded by the NDK's media codec. Neither has a header on this
// machine: both libraries are loaded when the service starts (libaaudio.so, libmediandk.so),
// with the few documented functions the service calls declared here, as portable audio
// libraries do. A device without them (or a run off a device) gets one warning and silence;
// the game is answered as ever.
class AndroidAudio : public mixer::MixerAudio {
 public:
  static constexpr int kSampleRate = 48000;
  AndroidAudio();
  ~AndroidAudio() override;
  AndroidAudio(const AndroidAudio&) = delete;
  AndroidAudio& operator=(const AndroidAudio&) = delete;

  bool hasOutput() const { return stream_ != nullptr; }

 private:
  struct Api;
  void openOutput();

  std::unique_ptr<Api> api_;
  void* stream_ = nullptr;  // AAudioStream*
};

// Decodes a file (MP3, the AAC of an MP4) with the NDK's media extractor and codec into the
// mixer's format at `sampleRate`; null with *error when it cannot.
std::shared_ptr<const mixer::Pcm> decodeWithMediaCodec(const std::string& path, int sampleRate,
                                                       std::string* error);

}  // namespace engine::android
