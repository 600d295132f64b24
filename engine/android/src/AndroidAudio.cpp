#include "engine/android/AndroidAudio.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/Log.h"

namespace engine::android {

namespace {

// --- the constants of AAudio (android/aaudio/AAudio.h, API 26) the service uses ---
constexpr std::int32_t kAAudioFormatPcmFloat = 2;
constexpr std::int32_t kAAudioPerformanceModeLowLatency = 12;
constexpr std::int32_t kAAudioCallbackContinue = 0;

// --- what the decoder calls of the NDK's media (media/NdkMediaExtractor.h, NdkMediaCodec.h) ---
using media_status_t = std::int32_t;
struct AMediaExtractor;
struct AMediaFormat;
struct AMediaCodec;
struct AMediaCodecBufferInfo {
  std::int32_t offset;
  std::int32_t size;
  std::int64_t presentationTimeUs;
  std::uint32_t flags;
};
constexpr std::uint32_t kEndOfStream = 4;  // AMEDIACODEC_BUFFER_FLAG_END_OF_STREAM
constexpr std::int32_t kPcm16Bit = 2;      // kAudioEncodingPcm16bit

template <class F>
F symbol(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

struct Media {
  void* library = ::dlopen("libmediandk.so", RTLD_NOW | RTLD_LOCAL);
  AMediaExtractor* (*extractorNew)() = symbol<decltype(extractorNew)>(library,
                                                                      "AMediaExtractor_new");
  media_status_t (*setFd)(AMediaExtractor*, int, off64_t,
                          off64_t) = symbol<decltype(setFd)>(library,
                                                             "AMediaExtractor_setDataSourceFd");
  std::size_t (*trackCount)(AMediaExtractor*) =
      symbol<decltype(trackCount)>(library, "AMediaExtractor_getTrackCount");
  AMediaFormat* (*trackFormat)(AMediaExtractor*, std::size_t) =
      symbol<decltype(trackFormat)>(library, "AMediaExtractor_getTrackFormat");
  media_status_t (*selectTrack)(AMediaExtractor*, std::size_t) =
      symbol<decltype(selectTrack)>(library, "AMediaExtractor_selectTrack");
  ssize_t (*readSample)(AMediaExtractor*, std::uint8_t*, std::size_t) =
      symbol<decltype(readSample)>(library, "AMediaExtractor_readSampleData");
  std::int64_t (*sampleTime)(AMediaExtractor*) =
      symbol<decltype(sampleTime)>(library, "AMediaExtractor_getSampleTime");
  bool (*advance)(AMediaExtractor*) = symbol<decltype(advance)>(library, "AMediaExtractor_advance");
  media_status_t (*extractorDelete)(AMediaExtractor*) =
      symbol<decltype(extractorDelete)>(library, "AMediaExtractor_delete");
  bool (*getString)(AMediaFormat*, const char*,
                    const char**) = symbol<decltype(getString)>(library, "AMediaFormat_getString");
  bool (*getInt32)(AMediaFormat*, const char*,
                   std::int32_t*) = symbol<decltype(getInt32)>(library, "AMediaFormat_getInt32");
  media_status_t (*formatDelete)(AMediaFormat*) =
      symbol<decltype(formatDelete)>(library, "AMediaFormat_delete");
  AMediaCodec* (*createDecoder)(const char*) =
      symbol<decltype(createDecoder)>(library, "AMediaCodec_createDecoderByType");
  media_status_t (*configure)(AMediaCodec*, const AMediaFormat*, void*, void*,
                              std::uint32_t) = symbol<decltype(configure)>(library,
                                                                           "AMediaCodec_configure");
  media_status_t (*start)(AMediaCodec*) = symbol<decltype(start)>(library, "AMediaCodec_start");
  media_status_t (*stop)(AMediaCodec*) = symbol<decltype(stop)>(library, "AMediaCodec_stop");
  media_status_t (*codecDelete)(AMediaCodec*) = symbol<decltype(codecDelete)>(library,
                                                                              "AMediaCodec_delete");
  ssize_t (*dequeueInput)(AMediaCodec*, std::int64_t) =
      symbol<decltype(dequeueInput)>(library, "AMediaCodec_dequeueInputBuffer");
  std::uint8_t* (*inputBuffer)(AMediaCodec*, std::size_t, std::size_t*) =
      symbol<decltype(inputBuffer)>(library, "AMediaCodec_getInputBuffer");
  media_status_t (*queueInput)(AMediaCodec*, std::size_t, off_t, std::size_t, std::uint64_t,
                               std::uint32_t) =
      symbol<decltype(queueInput)>(library, "AMediaCodec_queueInputBuffer");
  ssize_t (*dequeueOutput)(AMediaCodec*, AMediaCodecBufferInfo*, std::int64_t) =
      symbol<decltype(dequeueOutput)>(library, "AMediaCodec_dequeueOutputBuffer");
  std::uint8_t* (*outputBuffer)(AMediaCodec*, std::size_t, std::size_t*) =
      symbol<decltype(outputBuffer)>(library, "AMediaCodec_getOutputBuffer");
  media_status_t (*releaseOutput)(AMediaCodec*, std::size_t, bool) =
      symbol<decltype(releaseOutput)>(library, "AMediaCodec_releaseOutputBuffer");
  AMediaFormat* (*outputFormat)(AMediaCodec*) =
      symbol<decltype(outputFormat)>(library, "AMediaCodec_getOutputFormat");

  bool complete() const {
    return extractorNew && setFd && trackCount && trackFormat && selectTrack && readSample &&
           sampleTime && advance && extractorDelete && getString && getInt32 && formatDelete &&
           createDecoder && configure && start && stop && codecDelete && dequeueInput &&
           inputBuffer && queueInput && dequeueOutput && outputBuffer && releaseOutput &&
           outputFormat;
  }
};

const Media& media() {
  static const Media loaded;
  return loaded;
}

}  // namespace

bool AAudioTable::complete() const {
  return createBuilder && setFormat && setChannels && setRate && setMode && setCallback &&
         setErrorCallback && open && deleteBuilder && start && pause && stop && close && burst &&
         setBuffer && rate;
}

AAudioTable AAudioTable::load() {
  static void* library = ::dlopen("libaaudio.so", RTLD_NOW | RTLD_LOCAL);
  AAudioTable t;
  const auto get = [](auto& slot, const char* name) {
    slot = symbol<std::remove_reference_t<decltype(slot)>>(library, name);
  };
  get(t.createBuilder, "AAudio_createStreamBuilder");
  get(t.setFormat, "AAudioStreamBuilder_setFormat");
  get(t.setChannels, "AAudioStreamBuilder_setChannelCount");
  get(t.setRate, "AAudioStreamBuilder_setSampleRate");
  get(t.setMode, "AAudioStreamBuilder_setPerformanceMode");
  get(t.setCallback, "AAudioStreamBuilder_setDataCallback");
  get(t.setErrorCallback, "AAudioStreamBuilder_setErrorCallback");
  get(t.open, "AAudioStreamBuilder_openStream");
  get(t.deleteBuilder, "AAudioStreamBuilder_delete");
  get(t.start, "AAudioStream_requestStart");
  get(t.pause, "AAudioStream_requestPause");
  get(t.stop, "AAudioStream_requestStop");
  get(t.close, "AAudioStream_close");
  get(t.burst, "AAudioStream_getFramesPerBurst");
  get(t.setBuffer, "AAudioStream_setBufferSizeInFrames");
  get(t.rate, "AAudioStream_getSampleRate");
  return t;
}

AndroidAudio::AndroidAudio() : AndroidAudio(AAudioTable::load()) {}

AndroidAudio::AndroidAudio(const AAudioTable& aaudio)
    : AndroidAudio(aaudio, aaudio.complete() ? openStream(aaudio, this, 0) : Opened{}) {}

// `first` was opened before the mixer was made (it is made at the stream's rate); its
// callbacks, given this object, come only once it starts.
AndroidAudio::AndroidAudio(const AAudioTable& aaudio, Opened first)
    : MixerAudio(first.rate > 0 ? first.rate : kSampleRate, &decodeWithMediaCodec), api_(aaudio) {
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
    opened.result = -1;
    return opened;
  }
  opened.stream = stream;
  opened.rate = streamRate > 0 ? streamRate : rate;
  return opened;
}

void AndroidAudio::startOutput(Opened opened) {
  if (opened.stream == nullptr) {
    engine::warning("no sound device (AAudio %d): the game plays on silently", opened.result);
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

std::shared_ptr<const mixer::Pcm> decodeWithMediaCodec(const std::string& path, int sampleRate,
                                                       std::string* error) {
  const auto fail = [&](const std::string& why) -> std::shared_ptr<const mixer::Pcm> {
    if (error != nullptr) *error = "\"" + path + "\": " + why;
    return nullptr;
  };
  const Media& m = media();
  if (!m.complete()) return fail("no media codec on this device");
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("not found");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot be opened");
  AMediaExtractor* extractor = m.extractorNew();
  AMediaCodec* codec = nullptr;
  std::vector<std::int16_t> samples;
  int channels = 0;
  int rate = 0;
  std::int32_t delay = 0;    // the encoder's priming frames, and its padding at the end: the
  std::int32_t padding = 0;  // codec hands them over, the container says how many they are
  std::string why;
  if (m.setFd(extractor, fd, 0, info.st_size) != 0) why = "not a sound the device reads";
  for (std::size_t track = 0; why.empty() && codec == nullptr && track < m.trackCount(extractor);
       ++track) {
    AMediaFormat* format = m.trackFormat(extractor, track);
    const char* mime = nullptr;
    if (m.getString(format, "mime", &mime) && mime != nullptr &&
        std::string(mime).rfind("audio/", 0) == 0) {
      m.selectTrack(extractor, track);
      m.getInt32(format, "encoder-delay", &delay);
      m.getInt32(format, "encoder-padding", &padding);
      codec = m.createDecoder(mime);
      if (codec == nullptr || m.configure(codec, format, nullptr, nullptr, 0) != 0 ||
          m.start(codec) != 0) {
        why = std::string("no decoder for ") + mime;
      }
    }
    m.formatDelete(format);
  }
  if (why.empty() && codec == nullptr) why = "no sound in the file";
  bool inputDone = false;
  bool outputDone = false;
  int idle = 0;  // waits for output once all input is in: a codec that never ends is left
  while (why.empty() && !outputDone && idle < 300) {
    if (!inputDone) {
      const ssize_t in = m.dequeueInput(codec, 10000);
      if (in >= 0) {
        std::size_t capacity = 0;
        std::uint8_t* buffer = m.inputBuffer(codec, static_cast<std::size_t>(in), &capacity);
        const ssize_t size = m.readSample(extractor, buffer, capacity);
        if (size < 0) {
          m.queueInput(codec, static_cast<std::size_t>(in), 0, 0, 0, kEndOfStream);
          inputDone = true;
        } else {
          m.queueInput(codec, static_cast<std::size_t>(in), 0, static_cast<std::size_t>(size),
                       static_cast<std::uint64_t>(m.sampleTime(extractor)), 0);
          m.advance(extractor);
        }
      }
    }
    AMediaCodecBufferInfo done{};
    const ssize_t out = m.dequeueOutput(codec, &done, 10000);
    if (out >= 0) {
      if (channels == 0) {
        // The output's layout, known once the codec has produced its first buffer.
        AMediaFormat* format = m.outputFormat(codec);
        std::int32_t value = 0;
        channels = m.getInt32(format, "channel-count", &value) ? value : 2;
        rate = m.getInt32(format, "sample-rate", &value) ? value : sampleRate;
        std::int32_t encoding = kPcm16Bit;
        if (m.getInt32(format, "pcm-encoding", &encoding) && encoding != kPcm16Bit) {
          why = "the decoder gives no 16-bit sound";
        }
        m.formatDelete(format);
      }
      std::size_t size = 0;
      const std::uint8_t* pcm = m.outputBuffer(codec, static_cast<std::size_t>(out), &size);
      if (pcm != nullptr && done.size > 0) {
        const auto* first = reinterpret_cast<const std::int16_t*>(pcm + done.offset);
        samples.insert(samples.end(), first, first + done.size / 2);
      }
      m.releaseOutput(codec, static_cast<std::size_t>(out), false);
      outputDone = (done.flags & kEndOfStream) != 0;
      idle = 0;
    } else if (inputDone) {
      ++idle;
    }
  }
  if (codec != nullptr) {
    m.stop(codec);
    m.codecDelete(codec);
  }
  m.extractorDelete(extractor);
  ::close(fd);
  if (!why.empty()) return fail(why);
  if (channels <= 0 || samples.empty()) return fail("no sound decoded");
  std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  const auto skip = std::min<std::size_t>(static_cast<std::size_t>(std::max(delay, 0)), frames);
  frames -= skip;
  frames -= std::min<std::size_t>(static_cast<std::size_t>(std::max(padding, 0)), frames);
  return std::make_shared<mixer::Pcm>(
      mixer::pcmFrom16Bit(samples.data() + skip * static_cast<std::size_t>(channels), frames,
                          channels, rate, sampleRate));
}

}  // namespace engine::android
