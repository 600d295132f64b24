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
// Not AAudio's: a stream opened at another rate than the one asked for.
constexpr std::int32_t kOtherRate = 1;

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
  startOutput(first);
  setMixing(stream_ != nullptr);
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
  const std::int32_t streamRate = api.rate(stream);
  if (rate > 0 && streamRate != rate) {
    // A stream at another rate than the mixer's would play every sound off pitch.
    api.close(stream);
    opened.result = kOtherRate;
    return opened;
  }
  opened.stream = stream;
  opened.rate = streamRate > 0 ? streamRate : rate;
  return opened;
}

void AndroidAudio::startOutput(Opened opened) {
  if (opened.stream == nullptr) {
    if (opened.result == kOtherRate) {
      engine::warning(
          "the sound device opened at another rate than the game's sounds: the game "
          "plays on silently");
    } else {
      engine::warning("no sound device (AAudio %d): the game plays on silently", opened.result);
    }
    return;
  }
  AAudioStream* stream = opened.stream;
  // Two bursts of buffer: the lowest latency that does not glitch.
  api_.setBuffer(stream, 2 * api_.burst(stream));
  if (!quiet() && api_.start(stream) != AAudioTable::kOk) {
    api_.close(stream);
    engine::warning("the sound device does not start: the game plays on silently");
    return;
  }
  stream_ = stream;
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
  if (wasQuiet == quiet() || stream_ == nullptr) return;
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
  if (ending_) return;
  reopenWanted_ = true;  // kept, also while a reopening is under way: it is done once more
  if (!reopener_.joinable()) reopener_ = std::thread([this] { reopenLoop(); });
  reopenWake_.notify_one();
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
    if (last && reopenWake_.wait_until(lock, *last + gap, [this] { return ending_; })) break;
    reopenWanted_ = false;
    reopenBusy_ = true;
    lock.unlock();
    {
      std::lock_guard stream(streamMutex_);
      closeOutput();
      openOutput();
      setMixing(stream_ != nullptr);
    }
    ++reopens_;
    last = Clock::now();
    lock.lock();
    reopenBusy_ = false;
    if (!reopenWanted_) reopenDone_.notify_all();
  }
  reopenBusy_ = false;
  reopenDone_.notify_all();
}

void AndroidAudio::waitForReopen() {
  std::unique_lock lock(reopenMutex_);
  reopenDone_.wait(lock, [this] { return ending_ || (!reopenWanted_ && !reopenBusy_); });
}

}  // namespace engine::android
