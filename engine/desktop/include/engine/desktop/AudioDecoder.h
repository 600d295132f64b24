#pragma once

#include <memory>
#include <string>

#include "engine/mixer/AudioMixer.h"

namespace engine::desktop {

using mixer::Pcm;

// A whole file (MP3, the AAC track of an MP4: SoundFile) decoded into the mixer's 16-bit PCM at
// sampleRate: mono stays mono, anything else becomes stereo, the encoder's delay and padding
// dropped. Null with *error set when the file cannot be decoded.
std::shared_ptr<const Pcm> decodeAudioFile(const std::string& path, int sampleRate,
                                           std::string* error);

// The same file opened to be read as it plays (the music and the rhymes' songs).
std::unique_ptr<mixer::SoundStream> openAudioStream(const std::string& path, int sampleRate,
                                                    std::string* error);

}  // namespace engine::desktop
