// The device's sound decoding: the NDK's media extractor and codec, loaded at run time.
#include "engine/android/MediaCodec.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LoadedSymbol.h"

namespace engine::android {

namespace {

// A missing library or function leaves null slots, which complete() finds later, so loading itself
// reports nothing. The library is not closed here, because the pointers in the table lead into it.
MediaTable loadDevice() {
  void* library = ::dlopen("libmediandk.so", RTLD_NOW | RTLD_LOCAL);
  MediaTable t;
  loadSymbol(library, t.extractorNew, "AMediaExtractor_new");
  loadSymbol(library, t.setFd, "AMediaExtractor_setDataSourceFd");
  loadSymbol(library, t.trackCount, "AMediaExtractor_getTrackCount");
  loadSymbol(library, t.trackFormat, "AMediaExtractor_getTrackFormat");
  loadSymbol(library, t.selectTrack, "AMediaExtractor_selectTrack");
  loadSymbol(library, t.readSample, "AMediaExtractor_readSampleData");
  loadSymbol(library, t.sampleTime, "AMediaExtractor_getSampleTime");
  loadSymbol(library, t.advance, "AMediaExtractor_advance");
  loadSymbol(library, t.seekTo, "AMediaExtractor_seekTo");
  loadSymbol(library, t.extractorDelete, "AMediaExtractor_delete");
  loadSymbol(library, t.getString, "AMediaFormat_getString");
  loadSymbol(library, t.getInt32, "AMediaFormat_getInt32");
  loadSymbol(library, t.formatDelete, "AMediaFormat_delete");
  loadSymbol(library, t.createDecoder, "AMediaCodec_createDecoderByType");
  loadSymbol(library, t.configure, "AMediaCodec_configure");
  loadSymbol(library, t.start, "AMediaCodec_start");
  loadSymbol(library, t.stop, "AMediaCodec_stop");
  loadSymbol(library, t.flush, "AMediaCodec_flush");
  loadSymbol(library, t.codecDelete, "AMediaCodec_delete");
  loadSymbol(library, t.dequeueInput, "AMediaCodec_dequeueInputBuffer");
  loadSymbol(library, t.inputBuffer, "AMediaCodec_getInputBuffer");
  loadSymbol(library, t.queueInput, "AMediaCodec_queueInputBuffer");
  loadSymbol(library, t.dequeueOutput, "AMediaCodec_dequeueOutputBuffer");
  loadSymbol(library, t.outputBuffer, "AMediaCodec_getOutputBuffer");
  loadSymbol(library, t.releaseOutput, "AMediaCodec_releaseOutputBuffer");
  loadSymbol(library, t.outputFormat, "AMediaCodec_getOutputFormat");
  return t;
}

// The longest wait for one buffer. A turn of pump() waits at most twice, once for input and once
// for output, so about 20 ms.
constexpr std::int64_t kWaitMicroseconds = 10000;
// Turns without output once all input is in: a codec that never ends is given up on.
constexpr int kMostIdleTurns = 300;
// Erasing moves everything behind it to the front of the vector, so it is done in large steps and
// not at each read().
constexpr std::size_t kKeepFrames = 4096;  // consumed frames dropped from the front past this

// A sound file decoded piece by piece as it is read. open() sets up extractor and codec for the
// first audio track; read() calls pump() until decoded_ holds enough frames, then resamples them
// from the codec's rate to targetRate_ by linear interpolation. position_ is the fractional place
// in decoded_ and carries over between calls, so the blocks join without a jump. The priming is
// dropped as it arrives, the padding held back by usableFrames(). open() must succeed before
// read() or rewind().
class MediaCodecStream : public mixer::SoundStream {
 public:
  MediaCodecStream(const MediaTable& media, std::string path, int sampleRate)
      : m_(media), path_(std::move(path)), targetRate_(sampleRate) {}
  // Also cleans up after an open() that failed halfway, since each handle is tested. A handle is
  // set only after complete() held, so the functions called here exist.
  ~MediaCodecStream() override {
    if (codec_ != nullptr) {
      m_.stop(codec_);
      m_.codecDelete(codec_);
    }
    if (extractor_ != nullptr) m_.extractorDelete(extractor_);
    if (fd_ >= 0) ::close(fd_);
  }
  MediaCodecStream(const MediaCodecStream&) = delete;
  MediaCodecStream& operator=(const MediaCodecStream&) = delete;

  bool open(std::string* error) {
    // Checked once here, so the calls further on need no test for null slots.
    if (!m_.complete()) return fail(error, "no media codec on this device");
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return fail(error, "not found");
    }
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return fail(error, "cannot be opened");
    extractor_ = m_.extractorNew();
    if (extractor_ == nullptr || m_.setFd(extractor_, fd_, 0, info.st_size) != 0) {
      return fail(error, "not a sound the device reads");
    }
    std::string why;
    // Stops at the first audio track, whether its decoder starts or not: either codec_ or `why` is
    // set by then. Later tracks are not tried.
    for (std::size_t track = 0;
         codec_ == nullptr && why.empty() && track < m_.trackCount(extractor_); ++track) {
      AMediaFormat* format = m_.trackFormat(extractor_, track);
      const char* mime = nullptr;
      if (format != nullptr && m_.getString(format, "mime", &mime) && mime != nullptr &&
          std::string(mime).rfind("audio/", 0) == 0) {
        m_.selectTrack(extractor_, track);
        m_.getInt32(format, "encoder-delay", &delay_);
        m_.getInt32(format, "encoder-padding", &padding_);
        std::int32_t value = 0;
        if (m_.getInt32(format, "channel-count", &value)) channels_ = value;
        if (m_.getInt32(format, "sample-rate", &value)) rate_ = value;
        codec_ = m_.createDecoder(mime);
        if (codec_ == nullptr || m_.configure(codec_, format, nullptr, nullptr, 0) != 0 ||
            m_.start(codec_) != 0) {
          // `mime` belongs to the format, so its text is copied before formatDelete() below.
          why = std::string("no decoder for ") + mime;
        }
      }
      if (format != nullptr) m_.formatDelete(format);
    }
    if (!why.empty()) return fail(error, why);
    if (codec_ == nullptr) return fail(error, "no sound in the file");
    if (channels_ <= 0) channels_ = 2;
    // Without a stated rate the sound is taken to be at the target rate, which makes the step 1
    // and leaves the frames as they are.
    if (rate_ <= 0) rate_ = targetRate_;
    // Mono stays mono and everything else becomes stereo. This is settled once, as decoded_ is
    // laid out by it.
    outChannels_ = channels_ == 1 ? 1 : 2;
    delay_ = std::max(delay_, 0);
    padding_ = std::max(padding_, 0);
    toSkip_ = static_cast<std::size_t>(delay_);
    return true;
  }

  int channels() const override { return outChannels_; }

  // Gives up to `frames` interleaved frames. Fewer means the end or a failure after some frames
  // were made; 0 means the end, and -1 a failure before the first frame.
  long read(std::int16_t* out, std::size_t frames, std::string* error) override {
    const auto width = static_cast<std::size_t>(outChannels_);
    // Source frames per output frame: 22050 Hz played at 44100 Hz gives 0.5, so every second
    // output frame lies halfway between two decoded ones.
    const double step = static_cast<double>(rate_) / targetRate_;
    std::size_t made = 0;
    while (made < frames) {
      const std::size_t usable = usableFrames();
      const auto left = static_cast<std::size_t>(position_);
      // Blending needs the frame to the right as well. With 10 usable frames and left = 9 the loop
      // pumps for more; once the output is done, frame 9 is blended with itself instead.
      if (left + 1 < usable || (outputDone_ && left < usable)) {
        const std::size_t right = std::min(left + 1, usable - 1);
        const auto weight = static_cast<float>(position_ - static_cast<double>(left));
        for (std::size_t c = 0; c < width; ++c) {
          const float a = mixer::fromPcm16(decoded_[left * width + c]);
          const float b = mixer::fromPcm16(decoded_[right * width + c]);
          out[made * width + c] = mixer::toPcm16(a + (b - a) * weight);
        }
        ++made;
        position_ += step;
        continue;
      }
      if (outputDone_) break;  // the end
      if (!pump(error)) return made > 0 ? static_cast<long>(made) : -1;
    }
    // What lies behind the position is not needed again.
    const auto behind = static_cast<std::size_t>(position_);
    // The position moves back by the frames erased: 5000.25 drops 5000 frames and becomes 0.25.
    // The position may lie past the end of decoded_ when the step is large, hence the second test.
    if (behind > kKeepFrames && behind <= decoded_.size() / width) {
      decoded_.erase(decoded_.begin(),
                     decoded_.begin() + static_cast<std::ptrdiff_t>(behind * width));
      position_ -= static_cast<double>(behind);
    }
    return static_cast<long>(made);
  }

  // Lets the sound loop. The flush empties the codec of buffers from before the seek and lets it
  // take input again after an end of stream.
  bool rewind(std::string* error) override {
    if (m_.seekTo == nullptr || m_.flush == nullptr ||
        m_.seekTo(extractor_, 0, MediaTable::kSeekClosestSync) != 0 || m_.flush(codec_) != 0) {
      return fail(error, "cannot go back to the start");
    }
    // The position goes on from where the last frame left it: no seam but the file's own.
    position_ = std::max(0.0, position_ - static_cast<double>(usableFrames()));
    decoded_.clear();
    inputDone_ = false;
    outputDone_ = false;
    idle_ = 0;
    // The start of the file is decoded again, and its priming with it.
    toSkip_ = static_cast<std::size_t>(delay_);
    return true;
  }

 private:
  bool fail(std::string* error, const std::string& why) const {
    if (error != nullptr) *error = "\"" + path_ + "\": " + why;
    return false;
  }

  // The frames decoded so far that play: the padding at the end is held back until the end
  // shows where it is.
  std::size_t usableFrames() const {
    // With 5000 frames decoded and a padding of 1000, 4000 may play. As more arrive the limit
    // moves on, and at the end exactly the padding is left over.
    const std::size_t have = decoded_.size() / static_cast<std::size_t>(outChannels_);
    const auto padding = static_cast<std::size_t>(padding_);
    return have > padding ? have - padding : 0;
  }

  // One turn of the codec: a sample in while there are, a buffer out when one is ready.
  bool pump(std::string* error) {
    if (!inputDone_) {
      const ssize_t in = m_.dequeueInput(codec_, kWaitMicroseconds);
      if (in >= 0) {
        std::size_t capacity = 0;
        std::uint8_t* buffer = m_.inputBuffer(codec_, static_cast<std::size_t>(in), &capacity);
        const ssize_t size = buffer != nullptr ? m_.readSample(extractor_, buffer, capacity) : -1;
        if (size < 0) {
          // An empty buffer carries the end flag in; the codec hands the flag back with its last
          // output, which sets outputDone_ below.
          m_.queueInput(codec_, static_cast<std::size_t>(in), 0, 0, 0, MediaTable::kEndOfStream);
          inputDone_ = true;
        } else {
          // The time is that of the sample just read, so it is asked for before advance() moves on
          // to the next.
          m_.queueInput(codec_, static_cast<std::size_t>(in), 0, static_cast<std::size_t>(size),
                        static_cast<std::uint64_t>(m_.sampleTime(extractor_)), 0);
          m_.advance(extractor_);
        }
      }
    }
    AMediaCodecBufferInfo done{};
    const ssize_t out = m_.dequeueOutput(codec_, &done, kWaitMicroseconds);
    if (out < 0) {
      // Negative results also stand for changes of format or buffers. They count only once the
      // input is in; 300 turns of 10 ms make about 3 seconds.
      if (inputDone_ && ++idle_ >= kMostIdleTurns) {
        outputDone_ = true;  // what came is kept; the codec gives no more
      }
      return true;
    }
    idle_ = 0;
    if (!formatKnown_) {
      // The output's layout, known once the codec has produced its first buffer.
      formatKnown_ = true;
      AMediaFormat* format = m_.outputFormat(codec_);
      std::int32_t value = 0;
      std::int32_t encoding = MediaTable::kPcm16Bit;
      bool sixteen = true;
      if (format != nullptr) {
        // The codec's word replaces the container's, which may differ. outChannels_ stays as
        // open() set it.
        if (m_.getInt32(format, "channel-count", &value) && value > 0) channels_ = value;
        if (m_.getInt32(format, "sample-rate", &value) && value > 0) rate_ = value;
        sixteen =
            !m_.getInt32(format, "pcm-encoding", &encoding) || encoding == MediaTable::kPcm16Bit;
        m_.formatDelete(format);
      }
      if (!sixteen) {
        m_.releaseOutput(codec_, static_cast<std::size_t>(out), false);
        return fail(error, "the decoder gives no 16-bit sound");
      }
    }
    std::size_t size = 0;
    const std::uint8_t* pcm = m_.outputBuffer(codec_, static_cast<std::size_t>(out), &size);
    // The range is checked against the buffer's real size before anything is read; an empty
    // buffer, such as one that only carries the end flag, is skipped.
    if (pcm != nullptr && done.size > 0 && done.offset >= 0 &&
        static_cast<std::size_t>(done.offset) + static_cast<std::size_t>(done.size) <= size) {
      const auto* first = reinterpret_cast<const std::int16_t*>(pcm + done.offset);
      // Two bytes a sample: 4096 bytes of stereo are 1024 frames.
      const auto frames =
          static_cast<std::size_t>(done.size) / 2 / static_cast<std::size_t>(channels_);
      for (std::size_t i = 0; i < frames; ++i) {
        // toSkip_ lives across buffers, as the priming may be longer than the first one.
        if (toSkip_ > 0) {
          --toSkip_;  // the encoder's priming
          continue;
        }
        const std::int16_t* frame = first + i * static_cast<std::size_t>(channels_);
        decoded_.push_back(frame[0]);
        // Of more than two channels only the first two are kept, without mixing; a single channel
        // is doubled when the output is stereo.
        if (outChannels_ == 2) decoded_.push_back(channels_ > 1 ? frame[1] : frame[0]);
      }
    }
    // The buffer goes back to the codec only now, as `pcm` points into it. Without its return the
    // codec would run out of output buffers.
    m_.releaseOutput(codec_, static_cast<std::size_t>(out), false);
    if ((done.flags & MediaTable::kEndOfStream) != 0) outputDone_ = true;
    return true;
  }

  // Held by reference: the table must outlive the stream.
  const MediaTable& m_;
  std::string path_;
  int targetRate_;
  int fd_ = -1;
  AMediaExtractor* extractor_ = nullptr;
  AMediaCodec* codec_ = nullptr;
  // First from the container, then from the codec's output format. It is the stride through the
  // codec's buffers, while outChannels_ is the stride through decoded_.
  int channels_ = 0;     // of what the codec gives
  int outChannels_ = 2;  // of what read() gives: 1 or 2
  int rate_ = 0;
  std::int32_t delay_ = 0;    // the encoder's priming frames, and its padding at the end: the
  std::int32_t padding_ = 0;  // codec hands them over, the container says how many they are
  bool formatKnown_ = false;
  bool inputDone_ = false;
  bool outputDone_ = false;
  // Turns in a row without output after the input ended; any output sets it back to 0.
  int idle_ = 0;
  std::size_t toSkip_ = 0;
  std::vector<std::int16_t> decoded_;  // outChannels_ a frame, at the codec's rate
  double position_ = 0.0;              // of the next frame read() gives, in decoded_'s frames
};

}  // namespace

// All or nothing: one missing function makes open() refuse the whole table.
bool MediaTable::complete() const {
  return extractorNew && setFd && trackCount && trackFormat && selectTrack && readSample &&
         sampleTime && advance && seekTo && extractorDelete && getString && getInt32 &&
         formatDelete && createDecoder && configure && start && stop && flush && codecDelete &&
         dequeueInput && inputBuffer && queueInput && dequeueOutput && outputBuffer &&
         releaseOutput && outputFormat;
}

// Loaded at the first call and kept until the program ends, so streams may hold a reference to it.
// The language makes that first call safe from several threads.
const MediaTable& MediaTable::device() {
  static const MediaTable loaded = loadDevice();
  return loaded;
}

std::unique_ptr<mixer::SoundStream> openWithMediaCodec(const MediaTable& media,
                                                       const std::string& path, int sampleRate,
                                                       std::string* error) {
  auto stream = std::make_unique<MediaCodecStream>(media, path, sampleRate);
  // On failure the stream is destroyed here and releases what it had opened; `error`, if given,
  // holds the reason.
  if (!stream->open(error)) return nullptr;
  return stream;
}

// Shares the streaming path, so a sound decoded whole gets the same trimming and resampling as a
// streamed one. Null if the stream cannot be opened.
std::shared_ptr<const mixer::Pcm> decodeWithMediaCodec(const MediaTable& media,
                                                       const std::string& path, int sampleRate,
                                                       std::string* error) {
  std::unique_ptr<mixer::SoundStream> stream = openWithMediaCodec(media, path, sampleRate, error);
  return stream != nullptr ? mixer::readWhole(*stream, sampleRate, path, error) : nullptr;
}

}  // namespace engine::android
