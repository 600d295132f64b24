#pragma once

#include <string>

#include "engine/mixer/AudioMixer.h"

// The entry point of the FFmpeg decoder module (libpmp_ffmpeg_decoder.so), found with dlsym:
// decodes the file at `path` into `out` at `sampleRate`, or says why not in `error`.
extern "C" bool pmp_ffmpeg_decode(const char* path, int sampleRate, engine::mixer::Pcm* out,
                                  std::string* error);
using PmpFfmpegDecode = bool (*)(const char*, int, engine::mixer::Pcm*, std::string*);
