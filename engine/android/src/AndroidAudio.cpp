#include "engine/android/AndroidAudio.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "LoadedSymbol.h"
#include "engine/Log.h"
#include "engine/android/MediaCodec.h"

namespace engine::android {

namespace {

// --- the constants of AAudio (android/aaudio/AAudio.h, API 26) the service uses ---
constexpr std::int32_t kAAudioFormatPcmFloat = 2;
constexpr std::int32_t kAAudioPerformanceModeLowLatency = 12;
constexpr std::int32_t kAAudioCallbackContinue = 0;

}  // namespace

bool AAudioTable::complete() const {
  return createBuilder && setFormat && setChannels && setRate && setMode && setCallback &&
         setErrorCallback && open && deleteBuilder && start && pause && stop && close && burst &&
         setBuffer && rate;
}

AAudioTable AAudioTable::load() {
  static void* library = ::dlopen("libaaudio.so", RTLD_NOW | RTLD_LOCAL);
  AAudioTable t;
  loadSymbol(library, t.createBuilder, "AAudio_createStreamBuilder");
  loadSymbol(library, t.setFormat, "AAudioStreamBuilder_setFormat");
  loadSymbol(library, t.setChannels, "AAudioStreamBuilder_setChannelCount");
  loadSymbol(library, t.setRate, "AAudioStreamBuilder_setSampleRate");
  loadSymbol(library, t.setMode, "AAudioStreamBuilder_setPerformanceMode");
  loadSymbol(library, t.setCallback, "AAudioStreamBuilder_setDataCallback");
  loadSymbol(library, t.setErrorCallback, "AAudioStreamBuilder_setErrorCallback");
  loadSymbol(library, t.open, "AAudioStreamBuilder_openStream");
  loadSymbol(library, t.deleteBuilder, "AAudioStreamBuilder_delete");
  loadSymbol(library, t.start, "AAudioStream_requestStart");
  loadSymbol(library, t.pause, "AAudioStream_requestPause");
  loadSymbol(library, t.stop, "AAudioStream_requestStop");
  loadSymbol(library, t.close, "AAudioStream_close");
  loadSymbol(library, t.burst, "AAudioStream_getFramesPerBurst");
  loadSymbol(library, t.setBuffer, "AAudioStream_setBufferSizeInFrames");
  loadSymbol(library, t.rate, "AAudioStream_getSampleRate");
  return t;
}

AndroidAudio::AndroidAudio() : AndroidAudio(AAudioTable::load()) {}

AndroidAudio::AndroidAudio(const AAudioTable& aaudio)
    : AndroidAudio(aaudio, aaudio.complete() ? openStream(aaudio, this, 0) : Opened{}) {}

// `first` was opened before the mixer was made (it is made at the stream's rate); its
// callbacks, given this object, come only once it starts.
AndroidAudio::AndroidAudio(const AAudioTable& aaudio, Opened first)
    : MixerAudio(
          first.rate > 0 ? first.rate : kSampleRate,
          [](const std::string& path, int rate, std::string* error) {
            return decodeWithMediaCodec(MediaTable::device(), path, rate, error);
          },
          [](const std::string& path, int rate, std::string* error) {
            return openWithMediaCodec(MediaTable::device(), path, rate, error);
          }),
      api_(aaudio) {
  if (!api_.complete()) {
    engine::warning("no AAudio on this device: the game plays on silently");
    setMixing(false);
    return;
  }
  std::lock_guard lock(streamMutex_);
  if (!startOutput(first)) requestRetry();
  setMixing(stream_ != nullptr);
}

void AndroidAudio::setVolume(float level) {
  MixerAudio::setVolume(level);
  const bool sounding = level > 0.0f;
  if (sounding_ == sounding) return;
  sounding_ = sounding;
  if (soundWanted_) soundWanted_(sounding);
}

AndroidAudio::~AndroidAudio() {
  // A reopening under way finishes; none starts after it, and no reopener is started.
  {
    std::lock_guard lock(reopenMutex_);
    ending_ = true;
  }
  reopenWake_.notify_all();
  if (reopener_.joinable()) reopener_.join();
  stopWorker();
  std::lock_guard lock(streamMutex_);
  closeOutput();
}

bool AndroidAudio::hasOutput() const {
  std::lock_guard lock(streamMutex_);
  return stream_ != nullptr;
}

AndroidAudio::Opened AndroidAudio::openStream(const AAudioTable& api, AndroidAudio* self,
                                              int rate) {
  Opened opened;
  AAudioStreamBuilder* builder = nullptr;
  opened.result = api.createBuilder(&builder);
  if (opened.result != AAudioTable::kOk) return opened;
  api.setFormat(builder, kAAudioFormatPcmFloat);
  api.setChannels(builder, 2);
  if (rate > 0) api.setRate(builder, rate);  // else AAudio's own: the device's
  api.setMode(builder, kAAudioPerformanceModeLowLatency);
  // The mixer fills every block the device asks for, on the device's own thread.
  api.setCallback(
      builder,
      [](AAudioStream*, void* user, void* audio, std::int32_t frames) -> std::int32_t {
        static_cast<AndroidAudio*>(user)->mixer().mix(static_cast<float*>(audio), frames);
        return kAAudioCallbackContinue;
      },
      self);
  api.setErrorCallback(builder, &AndroidAudio::onError, self);
  AAudioStream* stream = nullptr;
  opened.result = api.open(builder, &stream);
  api.deleteBuilder(builder);
  if (opened.result != AAudioTable::kOk || stream == nullptr) return opened;
  // AAudio converts a rate asked for (or fails the open): a reopened stream runs at the
  // mixer's rate.
  const std::int32_t streamRate = api.rate(stream);
  opened.stream = stream;
  opened.rate = streamRate > 0 ? streamRate : rate;
  return opened;
}

bool AndroidAudio::startOutput(Opened opened) {
  const auto silent = [this](const char* why, int result) {
    if (!warnedSilent_) {
      engine::warning("%s (AAudio %d): the game plays on silently and tries again", why, result);
      warnedSilent_ = true;
    }
    return false;
  };
  if (opened.stream == nullptr) return silent("no sound device", opened.result);
  AAudioStream* stream = opened.stream;
  // Two bursts of buffer: the lowest latency that does not glitch.
  api_.setBuffer(stream, 2 * api_.burst(stream));
  if (!quiet()) {
    const AAudioTable::Result started = api_.start(stream);
    if (started != AAudioTable::kOk) {
      api_.close(stream);
      return silent("the sound device does not start", started);
    }
    warnedSilent_ = false;  // it plays
  }
  stream_ = stream;
  return true;
}

void AndroidAudio::openOutput() {
  startOutput(openStream(api_, this, mixer().sampleRate()));
}

void AndroidAudio::closeOutput() {
  if (stream_ == nullptr) return;
  api_.stop(stream_);
  api_.close(stream_);
  stream_ = nullptr;
}

void AndroidAudio::suspendOutput() {
  std::lock_guard lock(streamMutex_);
  setQuiet(true, focusLost_);
}

void AndroidAudio::resumeOutput() {
  std::lock_guard lock(streamMutex_);
  setQuiet(false, focusLost_);
}

void AndroidAudio::focusChanged(int change) {
  // Lowered only while another app allows it; any other change brings the level back.
  setDucked(change == kFocusLossTransientCanDuck);
  std::lock_guard lock(streamMutex_);
  if (change == kFocusGain) {
    setQuiet(suspended_, false);
  } else if (change == kFocusLoss || change == kFocusLossTransient) {
    setQuiet(suspended_, true);
  }
}

void AndroidAudio::setQuiet(bool suspended, bool focusLost) {
  const bool wasQuiet = quiet();
  suspended_ = suspended;
  focusLost_ = focusLost;
  if (stream_ == nullptr) {
    // Silent since a stream failed: in front again, or the focus back, it is tried at once.
    if (wasQuiet && !quiet() && api_.complete()) requestReopen();
    return;
  }
  if (wasQuiet == quiet()) return;
  if (quiet()) {
    api_.pause(stream_);
    return;
  }
  // A stream that failed while paused does not start again: it is opened anew, as after a
  // disconnect (off this thread).
  if (api_.start(stream_) != AAudioTable::kOk) requestReopen();
}

// On AAudio's own thread (or on the reopener's, when a new stream is disconnected as it
// starts): the stream may not be closed here, so the reopener does it.
void AndroidAudio::onError(AAudioStream* /*stream*/, void* self, AAudioTable::Result error) {
  if (error != AAudioTable::kDisconnected) return;
  static_cast<AndroidAudio*>(self)->requestReopen();
}

void AndroidAudio::requestReopen() {
  std::lock_guard lock(reopenMutex_);
  wantReopen({});  // at once (past the least gap between two)
}

void AndroidAudio::requestRetry() {
  std::lock_guard lock(reopenMutex_);
  wantReopen(nextRetry());
}

void AndroidAudio::wantReopen(std::chrono::steady_clock::time_point at) {
  if (ending_) return;
  reopenWanted_ = true;  // kept, also while a reopening is under way: it is done once more
  retryAt_ = at;
  if (!reopener_.joinable()) reopener_ = std::thread([this] { reopenLoop(); });
  reopenWake_.notify_one();
}

std::chrono::steady_clock::time_point AndroidAudio::nextRetry() {
  const double pause =
      std::min(kLongestRetrySeconds, kRetrySeconds * (1 << std::min(failures_, 8)));
  ++failures_;
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(pause));
}

void AndroidAudio::reopenLoop() {
  using Clock = std::chrono::steady_clock;
  const auto gap =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kReopenGapSeconds));
  std::optional<Clock::time_point> last;
  std::unique_lock lock(reopenMutex_);
  for (;;) {
    reopenWake_.wait(lock, [this] { return reopenWanted_ || ending_; });
    if (ending_) break;
    // A retry's pause, or the least gap after the last reopening; a request for at once (a
    // disconnect, a resume) that comes meanwhile shortens the wait to that gap.
    const auto due = [&] { return std::max(retryAt_, last ? *last + gap : Clock::time_point{}); };
    bool ended = false;
    for (auto at = due(); Clock::now() < at; at = due()) {
      if (reopenWake_.wait_until(lock, at, [&] { return ending_ || due() != at; }) && ending_) {
        ended = true;
        break;
      }
    }
    if (ended) break;
    reopenWanted_ = false;
    reopenBusy_ = true;
    lock.unlock();
    bool retry = false;
    {
      std::lock_guard stream(streamMutex_);
      closeOutput();
      openOutput();
      setMixing(stream_ != nullptr);
      // Away or without the focus, the next try waits for the app's return.
      retry = stream_ == nullptr && !quiet();
    }
    ++reopens_;
    last = Clock::now();
    lock.lock();
    if (retry) {
      wantReopen(nextRetry());
    } else {
      failures_ = 0;
    }
    reopenBusy_ = false;
    reopenDone_.notify_all();
  }
  reopenBusy_ = false;
  reopenDone_.notify_all();
}

void AndroidAudio::waitForReopen() {
  std::unique_lock lock(reopenMutex_);
  reopenDone_.wait(lock, [this] { return ending_ || (!reopenWanted_ && !reopenBusy_); });
}

bool AndroidAudio::waitForReopens(int count, double seconds) {
  std::unique_lock lock(reopenMutex_);
  return reopenDone_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    return ending_ || (reopens_.load() >= count && !reopenBusy_);
  });
}

}  // namespace engine::android
