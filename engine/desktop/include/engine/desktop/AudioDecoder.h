#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/mixer/AudioMixer.h"

namespace engine::desktop {

using mixer::Pcm;

// Decodes a whole file (MP3, the AAC track of an MP4, anything FFmpeg reads) into float at
// sampleRate: mono stays mono, anything else becomes stereo. The encoder's padding is
// removed: the MP3 decoder skips the encoder delay itself, and an MP4's tail padding is cut
// to the duration its container states. Null with *error set when the file cannot be decoded.
std::shared_ptr<const Pcm> decodeAudioFile(const std::string& path, int sampleRate,
                                           std::string* error);

}  // namespace engine::desktop
