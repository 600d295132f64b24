#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mixer/Music.h"

namespace engine::android {

// What the device's decoder calls of the NDK's media (media/NdkMediaExtractor.h and
// NdkMediaCodec.h, API 21), as a table of the functions, filled from libmediandk.so at run
// time (or by a test with fakes of its own). No header of them is on this machine.
struct AMediaExtractor;
struct AMediaFormat;
struct AMediaCodec;
struct AMediaCodecBufferInfo {
  std::int32_t offset;
  std::int32_t size;
  std::int64_t presentationTimeUs;
  std::uint32_t flags;
};

struct MediaTable {
  using Status = std::int32_t;                         // media_status_t: 0 is AMEDIA_OK
  static constexpr std::uint32_t kEndOfStream = 4;     // AMEDIACODEC_BUFFER_FLAG_END_OF_STREAM
  static constexpr std::int32_t kPcm16Bit = 2;         // kAudioEncodingPcm16bit
  static constexpr std::int32_t kSeekClosestSync = 2;  // AMEDIAEXTRACTOR_SEEK_CLOSEST_SYNC

  AMediaExtractor* (*extractorNew)() = nullptr;
  Status (*setFd)(AMediaExtractor*, int, off64_t, off64_t) = nullptr;
  std::size_t (*trackCount)(AMediaExtractor*) = nullptr;
  AMediaFormat* (*trackFormat)(AMediaExtractor*, std::size_t) = nullptr;
  Status (*selectTrack)(AMediaExtractor*, std::size_t) = nullptr;
  ssize_t (*readSample)(AMediaExtractor*, std::uint8_t*, std::size_t) = nullptr;
  std::int64_t (*sampleTime)(AMediaExtractor*) = nullptr;
  bool (*advance)(AMediaExtractor*) = nullptr;
  Status (*seekTo)(AMediaExtractor*, std::int64_t, std::int32_t) = nullptr;
  Status (*extractorDelete)(AMediaExtractor*) = nullptr;
  bool (*getString)(AMediaFormat*, const char*, const char**) = nullptr;
  bool (*getInt32)(AMediaFormat*, const char*, std::int32_t*) = nullptr;
  Status (*formatDelete)(AMediaFormat*) = nullptr;
  AMediaCodec* (*createDecoder)(const char*) = nullptr;
  Status (*configure)(AMediaCodec*, const AMediaFormat*, void*, void*, std::uint32_t) = nullptr;
  Status (*start)(AMediaCodec*) = nullptr;
  Status (*stop)(AMediaCodec*) = nullptr;
  Status (*flush)(AMediaCodec*) = nullptr;
  Status (*codecDelete)(AMediaCodec*) = nullptr;
  ssize_t (*dequeueInput)(AMediaCodec*, std::int64_t) = nullptr;
  std::uint8_t* (*inputBuffer)(AMediaCodec*, std::size_t, std::size_t*) = nullptr;
  Status (*queueInput)(AMediaCodec*, std::size_t, off_t, std::size_t, std::uint64_t,
                       std::uint32_t) = nullptr;
  ssize_t (*dequeueOutput)(AMediaCodec*, AMediaCodecBufferInfo*, std::int64_t) = nullptr;
  std::uint8_t* (*outputBuffer)(AMediaCodec*, std::size_t, std::size_t*) = nullptr;
  Status (*releaseOutput)(AMediaCodec*, std::size_t, bool) = nullptr;
  AMediaFormat* (*outputFormat)(AMediaCodec*) = nullptr;

  bool complete() const;
  // The device's, loaded once, or an incomplete table where there is none.
  static const MediaTable& device();
};

// A file (MP3, the AAC of an MP4) read as it plays by the media extractor and codec, at
// `sampleRate` (resampled linearly, the position carried from block to block and over a
// rewind's seam), the encoder's priming frames and end padding dropped as the container says.
// Null with *error naming the file when it cannot be opened.
std::unique_ptr<mixer::SoundStream> openWithMediaCodec(const MediaTable& media,
                                                       const std::string& path, int sampleRate,
                                                       std::string* error);

// The same file decoded whole into the mixer's format (the short sounds).
std::shared_ptr<const mixer::Pcm> decodeWithMediaCodec(const MediaTable& media,
                                                       const std::string& path, int sampleRate,
                                                       std::string* error);

}  // namespace engine::android
