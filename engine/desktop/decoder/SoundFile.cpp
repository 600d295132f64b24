// The desktop's sound decoding: libmpg123 for MP3, FAAD2 for the AAC of an MP4 (whose boxes
// are read here: the sample table, the audio track's configuration and its edit list), and
// libsyn123's resampler for the output's rate.
#include "engine/desktop/SoundFile.h"

#include <mpg123.h>
#include <neaacdec.h>
#include <syn123.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace engine::desktop {

namespace {

bool fail(std::string* error, const std::string& path, const std::string& why) {
  if (error != nullptr) *error = "\"" + path + "\": " + why;
  return false;
}

// What a format's decoder gives: float frames at the file's rate, `channels` each.
class Decoded {
 public:
  virtual ~Decoded() = default;
  virtual long decode(float* out, std::size_t frames, std::string* error) = 0;
  virtual bool restart(std::string* error) = 0;
  int rate = 0;
  int channels = 0;  // of what decode() gives: 1 or 2
};

// --- MP3 ------------------------------------------------------------------------------------

class Mp3 : public Decoded {
 public:
  ~Mp3() override {
    if (handle_ != nullptr) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool open(const std::string& path, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    path_ = path;
    int code = MPG123_OK;
    handle_ = mpg123_new(nullptr, &code);
    if (handle_ == nullptr) return fail(error, path, "no MP3 decoder: " + describe(code));
    // Quiet (faults come back as errors), gapless, float; a file that is not an MP3 is given
    // up on after a few kilobytes of looking for a frame, not read to its end.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0);
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, 4096, 0);
    if (mpg123_open(handle_, path.c_str()) != MPG123_OK) {
      return fail(error, path, mpg123_strerror(handle_));
    }
    long fileRate = 0;
    int fileChannels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &fileRate, &fileChannels, &encoding) != MPG123_OK ||
        fileRate <= 0 || fileChannels <= 0) {
      return fail(error, path, "not an MP3 sound (no MPEG audio frame in it)");
    }
    mpg123_format_none(handle_);
    mpg123_format(handle_, fileRate, fileChannels, MPG123_ENC_FLOAT_32);
    rate = static_cast<int>(fileRate);
    fileChannels_ = fileChannels;
    channels = fileChannels == 1 ? 1 : 2;
    return true;
  }

  long decode(float* out, std::size_t frames, std::string* error) override {
    buffer_.resize(frames * static_cast<std::size_t>(fileChannels_));
    std::size_t bytes = 0;
    int code = MPG123_OK;
    // A new format (a file that changes its rate midway) keeps the format set at the start.
    do {
      code = mpg123_read(handle_, reinterpret_cast<unsigned char*>(buffer_.data()),
                         buffer_.size() * sizeof(float), &bytes);
    } while (code == MPG123_NEW_FORMAT && bytes == 0);
    if (code != MPG123_OK && code != MPG123_DONE && code != MPG123_NEW_FORMAT && bytes == 0) {
      fail(error, path_, std::string("decoding failed: ") + mpg123_strerror(handle_));
      return -1;
    }
    const std::size_t got = bytes / sizeof(float) / static_cast<std::size_t>(fileChannels_);
    for (std::size_t i = 0; i < got; ++i) {
      for (int c = 0; c < channels; ++c) {
        out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
            buffer_[i * static_cast<std::size_t>(fileChannels_) + static_cast<std::size_t>(c)];
      }
    }
    return static_cast<long>(got);
  }

  bool restart(std::string* error) override {
    if (mpg123_seek(handle_, 0, SEEK_SET) < 0) {
      return fail(error, path_,
                  std::string("cannot go back to the start: ") + mpg123_strerror(handle_));
    }
    return true;
  }

 private:
  static std::string describe(int code) { return mpg123_plain_strerror(code); }

  std::string path_;
  mpg123_handle* handle_ = nullptr;
  int fileChannels_ = 0;
  std::vector<float> buffer_;
};

// --- AAC in MP4 -----------------------------------------------------------------------------

// What a sound of this toy can be: minutes, not hours. Anything a file states beyond these is
// damage, refused before a byte is reserved for it.
constexpr std::uint64_t kMaxMovieBytes = 64u << 20;  // the 'moov' box: a song's is kilobytes
constexpr std::uint32_t kMaxSamples = 1u << 22;      // AAC frames: 26 hours at 44.1 kHz
constexpr std::uint32_t kMaxSampleBytes = 1u << 16;  // one AAC frame: 6144 bits a channel
constexpr int kMaxTopBoxes = 1 << 16;                // boxes before 'moov'

// A box's payload: [begin, end) of a buffer.
struct Box {
  const std::uint8_t* begin = nullptr;
  const std::uint8_t* end = nullptr;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
std::uint64_t be64(const std::uint8_t* p) {
  return (std::uint64_t{be32(p)} << 32) | be32(p + 4);
}

// The first child box of `type` in `parent`, skipping `header` bytes of the parent's own.
std::optional<Box> child(Box parent, const char* type, std::size_t header = 0) {
  const std::uint8_t* p = parent.begin + std::min(header, parent.size());
  while (parent.end - p >= 8) {
    std::uint64_t size = be32(p);
    std::size_t head = 8;
    if (size == 1) {
      if (parent.end - p < 16) return std::nullopt;
      size = be64(p + 8);
      head = 16;
    } else if (size == 0) {
      size = static_cast<std::uint64_t>(parent.end - p);
    }
    if (size < head || size > static_cast<std::uint64_t>(parent.end - p)) return std::nullopt;
    if (std::memcmp(p + 4, type, 4) == 0) return Box{p + head, p + size};
    p += size;
  }
  return std::nullopt;
}

std::optional<Box> path(Box root, std::initializer_list<const char*> types) {
  std::optional<Box> box = root;
  for (const char* type : types) {
    if (!box) return std::nullopt;
    box = child(*box, type);
  }
  return box;
}

// An MPEG-4 descriptor's length (up to four bytes of seven bits).
bool descriptor(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t& tag,
                std::size_t& length) {
  if (end - p < 2) return false;
  tag = *p++;
  length = 0;
  for (int i = 0; i < 4 && p < end; ++i) {
    const std::uint8_t b = *p++;
    length = (length << 7) | (b & 0x7f);
    if ((b & 0x80) == 0) return length <= static_cast<std::size_t>(end - p);
  }
  return false;
}

// The AudioSpecificConfig inside an 'esds' box. Every step stays inside the box.
std::optional<std::vector<std::uint8_t>> audioConfig(Box esds) {
  if (esds.size() < 4) return std::nullopt;
  const std::uint8_t* p = esds.begin + 4;  // version and flags
  const std::uint8_t* end = esds.end;
  const auto skip = [&](std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n) return false;
    p += n;
    return true;
  };
  std::uint8_t tag = 0;
  std::size_t length = 0;
  if (!descriptor(p, end, tag, length) || tag != 0x03 || length < 3) return std::nullopt;
  end = p + length;
  const std::uint8_t flags = p[2];
  p += 3;
  if ((flags & 0x80) && !skip(2)) return std::nullopt;
  if ((flags & 0x40) && (p == end || !skip(std::size_t{1} + *p))) return std::nullopt;
  if ((flags & 0x20) && !skip(2)) return std::nullopt;
  if (!descriptor(p, end, tag, length) || tag != 0x04 || length < 13) return std::nullopt;
  end = p + length;
  p += 13;
  if (!descriptor(p, end, tag, length) || tag != 0x05 || length == 0) return std::nullopt;
  return std::vector<std::uint8_t>(p, p + length);
}

class AacInMp4 : public Decoded {
 public:
  ~AacInMp4() override {
    if (decoder_ != nullptr) NeAACDecClose(decoder_);
    if (file_ != nullptr) std::fclose(file_);
  }

  bool open(const std::string& filePath, std::string* error) {
    path_ = filePath;
    file_ = std::fopen(filePath.c_str(), "rb");
    if (file_ == nullptr) return fail(error, path_, "cannot be opened");
    struct stat info {};
    if (::fstat(::fileno(file_), &info) != 0 || info.st_size < 0) {
      return fail(error, path_, "cannot be opened");
    }
    fileBytes_ = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> movie;
    if (!readMovie(movie)) return fail(error, path_, "an MP4 without its movie box ('moov')");
    const Box moov{movie.data(), movie.data() + movie.size()};
    std::uint32_t movieScale = 0;
    if (auto mvhd = child(moov, "mvhd"); mvhd && mvhd->size() >= 24) {
      movieScale = be32(mvhd->begin + (mvhd->begin[0] == 1 ? 20 : 12));
    }
    // The first sound track.
    std::optional<Box> track;
    for (const std::uint8_t* p = moov.begin; !track;) {
      auto trak = child(Box{p, moov.end}, "trak");
      if (!trak) break;
      auto handler = path(*trak, {"mdia", "hdlr"});
      if (handler && handler->size() >= 12 && std::memcmp(handler->begin + 8, "soun", 4) == 0) {
        track = trak;
      }
      p = trak->end;
    }
    if (!track) return fail(error, path_, "an MP4 without a sound track");
    auto mdhd = path(*track, {"mdia", "mdhd"});
    auto stbl = path(*track, {"mdia", "minf", "stbl"});
    // Version 1 holds 64-bit times: 32 bytes up to the end of its duration, version 0 20.
    if (!mdhd || mdhd->size() < 24 || !stbl || (mdhd->begin[0] == 1 && mdhd->size() < 32)) {
      return fail(error, path_, "an MP4 without its tables");
    }
    const bool long_ = mdhd->begin[0] == 1;
    const std::uint32_t scale = be32(mdhd->begin + (long_ ? 20 : 12));
    const std::uint64_t length =
        long_ ? be64(mdhd->begin + 24) : std::uint64_t{be32(mdhd->begin + 16)};
    // stsd: one entry, 'mp4a' (28 bytes of its own before its boxes), holding 'esds'.
    auto stsd = child(*stbl, "stsd");
    std::optional<Box> mp4a = stsd ? child(*stsd, "mp4a", 8) : std::nullopt;
    std::optional<Box> esds = mp4a ? child(*mp4a, "esds", 28) : std::nullopt;
    std::optional<std::vector<std::uint8_t>> config = esds ? audioConfig(*esds) : std::nullopt;
    if (!config) return fail(error, path_, "an MP4 whose sound is not AAC");
    if (!readSamples(*stbl)) return fail(error, path_, "an MP4 whose sample table is damaged");
    // The edit list says what plays: from the encoder's priming on, for the stated length.
    skip_ = 0;
    total_ = length;
    if (auto elst = path(*track, {"edts", "elst"}); elst && elst->size() >= 8) {
      const bool v1 = elst->begin[0] == 1;
      const std::size_t entry = v1 ? 20 : 12;
      const std::uint32_t count = be32(elst->begin + 4);
      for (std::uint32_t i = 0; i < count && elst->size() >= 8 + (i + 1) * entry; ++i) {
        const std::uint8_t* e = elst->begin + 8 + i * entry;
        const std::int64_t mediaTime =
            v1 ? static_cast<std::int64_t>(be64(e + 8)) : static_cast<std::int32_t>(be32(e + 4));
        const std::uint64_t segment = v1 ? be64(e) : be32(e);
        if (mediaTime < 0) continue;  // an empty edit: a pause before the sound
        skip_ = static_cast<std::uint64_t>(mediaTime);
        if (movieScale > 0 && segment > 0) {
          total_ = segment * scale / movieScale;
        } else {
          total_ = length > skip_ ? length - skip_ : 0;
        }
        break;
      }
    }
    decoder_ = NeAACDecOpen();
    if (decoder_ == nullptr) return fail(error, path_, "no AAC decoder");
    NeAACDecConfigurationPtr settings = NeAACDecGetCurrentConfiguration(decoder_);
    settings->outputFormat = FAAD_FMT_FLOAT;
    settings->downMatrix = 1;
    NeAACDecSetConfiguration(decoder_, settings);
    unsigned long decodedRate = 0;
    unsigned char decodedChannels = 0;
    if (NeAACDecInit2(decoder_, config->data(), static_cast<unsigned long>(config->size()),
                      &decodedRate, &decodedChannels) < 0 ||
        decodedRate == 0 || decodedChannels == 0) {
      return fail(error, path_, "an AAC configuration the decoder does not take");
    }
    rate = static_cast<int>(decodedRate);
    // A mono track is mono, though the decoder gives two channels where it might carry
    // parametric stereo (its configuration's channels, after the object type and the rate).
    const int configured = config->size() >= 2 ? ((*config)[1] >> 3) & 0x0f : 0;
    channels = decodedChannels == 1 || configured == 1 ? 1 : 2;
    // The track's times are in its own scale; the decoder's in its rate (HE-AAC doubles it).
    if (scale > 0 && static_cast<unsigned long>(scale) != decodedRate) {
      skip_ = skip_ * decodedRate / scale;
      total_ = total_ * decodedRate / scale;
    }
    return restart(error);
  }

  long decode(float* out, std::size_t frames, std::string* error) override {
    const auto width = static_cast<std::size_t>(channels);
    std::size_t made = 0;
    while (made < frames && given_ < total_) {
      const std::size_t available = pending_.size() / width - pendingAt_;
      if (available == 0) {
        if (next_ >= samples_.size()) break;  // every frame decoded
        if (!nextFrame(error)) return made > 0 ? static_cast<long>(made) : -1;
        continue;
      }
      const std::size_t n =
          std::min({frames - made, available, static_cast<std::size_t>(total_ - given_)});
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_ * width), n * width,
                  out + made * width);
      pendingAt_ += n;
      made += n;
      given_ += n;
    }
    return static_cast<long>(made);
  }

  bool restart(std::string* /*error*/) override {
    NeAACDecPostSeekReset(decoder_, 0);
    next_ = 0;
    given_ = 0;
    pending_.clear();
    pendingAt_ = 0;
    toSkip_ = skip_;
    holdingBack_ = false;
    return true;
  }

 private:
  struct Sample {
    std::uint64_t offset;
    std::uint32_t size;
  };

  // The 'moov' box, read whole (the sample tables: a few kilobytes), wherever it is. Every box
  // before it must lie inside the file and move the reading forward.
  bool readMovie(std::vector<std::uint8_t>& movie) {
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < kMaxTopBoxes && at + 8 <= fileBytes_; ++boxes) {
      std::uint8_t head[16];
      if (!readAt(at, head, 8)) return false;
      std::uint64_t size = be32(head);
      std::size_t headSize = 8;
      if (size == 1) {
        if (!readAt(at + 8, head + 8, 8)) return false;
        size = be64(head + 8);
        headSize = 16;
      } else if (size == 0) {
        size = fileBytes_ - at;  // the last box, to the end of the file
      }
      if (size < headSize || size > fileBytes_ - at) return false;
      if (std::memcmp(head + 4, "moov", 4) == 0) {
        if (size > kMaxMovieBytes) return false;
        movie.resize(static_cast<std::size_t>(size - headSize));
        return readAt(at + headSize, movie.data(), movie.size());
      }
      at += size;
    }
    return false;
  }

  // Exactly `bytes` bytes from `offset`, all inside the file.
  bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t bytes) {
    if (offset > fileBytes_ || bytes > fileBytes_ - offset) return false;
    return ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, bytes, file_) == bytes;
  }

  bool readSamples(Box stbl) {
    auto stsz = child(stbl, "stsz");
    auto stsc = child(stbl, "stsc");
    auto stco = child(stbl, "stco");
    auto co64 = child(stbl, "co64");
    if (!stsz || stsz->size() < 12 || !stsc || stsc->size() < 8 || (!stco && !co64)) return false;
    const std::uint32_t fixed = be32(stsz->begin + 4);
    const std::uint32_t count = be32(stsz->begin + 8);
    if (count == 0 || count > kMaxSamples || fixed > kMaxSampleBytes) return false;
    if (fixed == 0 && stsz->size() < 12 + std::size_t{count} * 4) return false;
    // Frames of a fixed size fill the file at most.
    if (fixed != 0 && std::uint64_t{count} * fixed > fileBytes_) return false;
    const Box chunks = stco ? *stco : *co64;
    const std::size_t width = stco ? 4 : 8;
    if (chunks.size() < 8) return false;
    const std::uint32_t chunkCount = be32(chunks.begin + 4);
    if (chunks.size() < 8 + std::size_t{chunkCount} * width) return false;
    const std::uint32_t runs = be32(stsc->begin + 4);
    if (stsc->size() < 8 + std::size_t{runs} * 12) return false;
    samples_.clear();
    samples_.reserve(count);
    std::uint32_t sample = 0;
    for (std::uint32_t run = 0; run < runs && sample < count; ++run) {
      const std::uint8_t* r = stsc->begin + 8 + std::size_t{run} * 12;
      const std::uint32_t first = be32(r);
      const std::uint32_t perChunk = be32(r + 4);
      const std::uint64_t last = run + 1 < runs
                                     ? be32(stsc->begin + 8 + (std::size_t{run} + 1) * 12)
                                     : std::uint64_t{chunkCount} + 1;
      if (first == 0 || last < first) return false;
      for (std::uint64_t chunk = first; chunk < last && chunk <= chunkCount; ++chunk) {
        const std::uint8_t* c = chunks.begin + 8 + static_cast<std::size_t>(chunk - 1) * width;
        std::uint64_t offset = width == 4 ? be32(c) : be64(c);
        for (std::uint32_t i = 0; i < perChunk && sample < count; ++i, ++sample) {
          const std::uint32_t size =
              fixed != 0 ? fixed : be32(stsz->begin + 12 + std::size_t{sample} * 4);
          // Each frame inside the file (a copy cut short keeps the frames it has).
          if (size > kMaxSampleBytes || offset > fileBytes_ || size > fileBytes_ - offset) {
            return !samples_.empty();
          }
          samples_.push_back({offset, size});
          offset += size;
        }
      }
    }
    return !samples_.empty();
  }

  // Decodes the next AAC frame into pending_, the priming dropped (a damaged frame gives
  // nothing); false when the file cannot be read, or when its frames change their shape midway
  // (a rate, a length or channels other than the first frame's: damage, and more than the
  // buffer the decoder sized for that first frame).
  bool nextFrame(std::string* error) {
    pending_.clear();
    pendingAt_ = 0;
    const Sample& s = samples_[next_++];
    frame_.resize(s.size);
    if (!readAt(s.offset, frame_.data(), frame_.size())) {
      return fail(error, path_, "the file ends before its last sound frame");
    }
    NeAACDecFrameInfo info{};
    const auto* decoded = static_cast<const float*>(
        NeAACDecDecode(decoder_, &info, frame_.data(), static_cast<unsigned long>(s.size)));
    if (info.error != 0 || decoded == nullptr || info.channels == 0) return true;
    if (info.samples == 0) {
      // The decoder holds the first frame back (its overlap has nothing before it) and gives
      // the rest one frame late: that frame's length of the priming is gone already.
      holdingBack_ = true;
      return true;
    }
    if (frameSamples_ == 0) {
      frameSamples_ = info.samples;
      frameChannels_ = info.channels;
    }
    if (info.samples != frameSamples_ || info.channels != frameChannels_ ||
        info.samplerate != static_cast<unsigned long>(rate)) {
      return fail(error, path_,
                  "damaged: its sound frames change their rate or length midway (" +
                      std::to_string(info.samplerate) + " Hz, " + std::to_string(info.samples) +
                      " samples after " + std::to_string(frameSamples_) + ")");
    }
    const std::size_t frames = info.samples / info.channels;
    if (holdingBack_) {
      holdingBack_ = false;
      toSkip_ -= std::min<std::uint64_t>(toSkip_, frames);
    }
    const auto skipNow = static_cast<std::size_t>(std::min<std::uint64_t>(toSkip_, frames));
    toSkip_ -= skipNow;
    for (std::size_t i = skipNow; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) {
        // A track said to be stereo whose frames are mono gives its one channel to both sides.
        const std::size_t from = static_cast<std::size_t>(c) < info.channels ? c : 0;
        pending_.push_back(decoded[i * info.channels + from]);
      }
    }
    return true;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t fileBytes_ = 0;
  NeAACDecHandle decoder_ = nullptr;
  unsigned long frameSamples_ = 0;  // of the first decoded frame: every frame's
  unsigned char frameChannels_ = 0;
  std::vector<Sample> samples_;
  std::vector<std::uint8_t> frame_;
  std::vector<float> pending_;
  std::size_t pendingAt_ = 0;  // frames of pending_ handed over
  std::size_t next_ = 0;       // the next sample (AAC frame) to decode
  std::uint64_t skip_ = 0;     // priming frames, at the decoder's rate
  std::uint64_t total_ = 0;    // frames that play
  std::uint64_t toSkip_ = 0;
  std::uint64_t given_ = 0;
  bool holdingBack_ = false;
};

// --- the file, resampled --------------------------------------------------------------------

class Resampled : public SoundFile {
 public:
  Resampled(std::unique_ptr<Decoded> decoded, Format format, int rate)
      : SoundFile(format, decoded->channels, decoded->rate, rate), decoded_(std::move(decoded)) {}
  ~Resampled() override {
    if (resampler_ != nullptr) syn123_del(resampler_);
  }

  bool setUp(const std::string& path, std::string* error) {
    if (rate() == fileRate()) return true;
    int code = SYN123_OK;
    resampler_ = syn123_new(rate(), channels(), MPG123_ENC_FLOAT_32, 0, &code);
    if (resampler_ == nullptr ||
        syn123_setup_resample(resampler_, fileRate(), rate(), channels(), 0, 0) != SYN123_OK) {
      return fail(error, path,
                  "cannot resample from " + std::to_string(fileRate()) + " Hz to " +
                      std::to_string(rate()) + " Hz");
    }
    chunk_ = std::min<std::size_t>(4096, syn123_resample_maxincount(fileRate(), rate()));
    return chunk_ > 0 || fail(error, path, "cannot resample at these rates");
  }

  long read(float* out, std::size_t frames, std::string* error) override {
    if (resampler_ == nullptr) return decoded_->decode(out, frames, error);
    const auto width = static_cast<std::size_t>(channels());
    std::size_t made = 0;
    while (made < frames) {
      const std::size_t ready = ready_.size() / width - readyAt_;
      if (ready > 0) {
        const std::size_t n = std::min(ready, frames - made);
        std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readyAt_ * width), n * width,
                    out + made * width);
        readyAt_ += n;
        made += n;
        continue;
      }
      in_.resize(chunk_ * width);
      const long got = decoded_->decode(in_.data(), chunk_, error);
      if (got < 0) return made > 0 ? static_cast<long>(made) : -1;
      if (got == 0) break;
      ready_.resize(syn123_resample_count(fileRate(), rate(), static_cast<std::size_t>(got)) *
                    width);
      const std::size_t produced =
          syn123_resample(resampler_, ready_.data(), in_.data(), static_cast<std::size_t>(got));
      ready_.resize(produced * width);
      readyAt_ = 0;
    }
    return static_cast<long>(made);
  }

  // The resampler keeps its state: the first frame follows the last without a seam.
  bool rewind(std::string* error) override { return decoded_->restart(error); }

 private:
  std::unique_ptr<Decoded> decoded_;
  syn123_handle* resampler_ = nullptr;
  std::size_t chunk_ = 0;
  std::vector<float> in_;
  std::vector<float> ready_;
  std::size_t readyAt_ = 0;
};

bool looksLikeMp4(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::uint8_t head[8] = {};
  const bool mp4 = std::fread(head, 1, 8, file) == 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
  std::fclose(file);
  return mp4;
}

}  // namespace

std::unique_ptr<SoundFile> SoundFile::open(const std::string& path, int sampleRate,
                                           std::string* error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    fail(error, path, "not found (no such regular file)");
    return nullptr;
  }
  std::unique_ptr<Decoded> decoded;
  Format format = Format::Mp3;
  if (looksLikeMp4(path)) {
    auto aac = std::make_unique<AacInMp4>();
    if (!aac->open(path, error)) return nullptr;
    decoded = std::move(aac);
    format = Format::AacInMp4;
  } else {
    auto mp3 = std::make_unique<Mp3>();
    if (!mp3->open(path, error)) return nullptr;
    decoded = std::move(mp3);
  }
  const int rate = sampleRate > 0 ? sampleRate : decoded->rate;
  auto file = std::make_unique<Resampled>(std::move(decoded), format, rate);
  if (!file->setUp(path, error)) return nullptr;
  return file;
}

}  // namespace engine::desktop
