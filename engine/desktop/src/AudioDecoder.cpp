/*
 * Sounds are decoded by a function looked up at run time with dlopen and dlsym, so linking this
 * code needs no decoder library. The first call to decodeAudioFile searches for the module, and
 * the outcome, a function or an error text, is kept for the life of the process: a failed search
 * is not repeated. Later calls from any thread reuse it, and each successful one returns a new
 * Pcm.
 */
#include "engine/desktop/AudioDecoder.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "engine/desktop/FfmpegDecoder.h"

#ifndef PMP_DECODER_MODULE
#define PMP_DECODER_MODULE "libpmp_ffmpeg_decoder.so"
#endif

namespace engine::desktop {

namespace {

struct Decoder {
  PmpFfmpegDecode decode = nullptr;
  std::string error;
};

// The module is loaded once, by whoever decodes first (the audio worker, after the first
// frame): where the build put it, else beside the program or in ../lib.
const Decoder& decoder() {
  static Decoder loaded;
  static std::once_flag once;
  std::call_once(once, [] {
    std::vector<std::string> places{PMP_DECODER_MODULE};
    std::error_code code;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", code).parent_path();
    if (!code) {
      places.push_back((exe / "libpmp_ffmpeg_decoder.so").string());
      places.push_back((exe.parent_path() / "lib" / "libpmp_ffmpeg_decoder.so").string());
    }
    for (const std::string& place : places) {
      // RTLD_NOW makes a module with unresolved functions fail here, where the next place can
      // still be tried. The handle stays open because the function pointer is used until the
      // process ends.
      if (void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        loaded.decode = reinterpret_cast<PmpFfmpegDecode>(::dlsym(module, "pmp_ffmpeg_decode"));
        if (loaded.decode != nullptr) return;
        loaded.error = "the sound decoder " + place + " has no pmp_ffmpeg_decode";
        return;
      }
      const char* why = ::dlerror();
      // Only the first failure is kept, the one for the configured module path.
      if (loaded.error.empty()) loaded.error = why != nullptr ? why : place + " cannot be loaded";
    }
    loaded.error = "no sound decoder (libpmp_ffmpeg_decoder.so): " + loaded.error;
  });
  return loaded;
}

}  // namespace

std::shared_ptr<const Pcm> decodeAudioFile(const std::string& path, int sampleRate,
                                           std::string* error) {
  const Decoder& d = decoder();
  if (d.decode == nullptr) {
    if (error != nullptr) *error = "\"" + path + "\": " + d.error;
    return nullptr;
  }
  auto pcm = std::make_shared<Pcm>();
  if (!d.decode(path.c_str(), sampleRate, pcm.get(), error)) return nullptr;
  return pcm;
}

}  // namespace engine::desktop
