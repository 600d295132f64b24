#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace engine::desktop {

// A sound file of the game's content, decoded as it is read: MP3 by libmpg123 (gapless: the
// encoder's delay and padding dropped, as its LAME header says), AAC in an MP4 by FAAD2 (the
// encoder's priming and padding dropped, as the MP4's edit list and length say), resampled by
// libsyn123 to the rate asked for. Mono stays mono; anything else comes out as its first two
// channels. Nothing but regular files is opened (a FIFO would block the reader for ever).
//
// read() hands over interleaved float frames; at the end it gives 0, and rewind() starts
// again from the first frame (a looping track read on, sample after sample, with the
// resampler's state carried over the seam).
class SoundFile {
 public:
  enum class Format { Mp3, AacInMp4 };

  // sampleRate 0: the file's own. Null, with *error naming the file and why, when the file is
  // missing, not a sound, or not one of the two formats.
  static std::unique_ptr<SoundFile> open(const std::string& path, int sampleRate,
                                         std::string* error);
  virtual ~SoundFile() = default;

  Format format() const { return format_; }
  int channels() const { return channels_; }  // 1 or 2
  int fileRate() const { return fileRate_; }
  int rate() const { return rate_; }  // of what read() gives

  // Up to `frames` frames into `out` (channels() floats each); 0 at the end of the file; below
  // 0 on a fault, with *error set (a damaged frame is skipped, not a fault).
  virtual long read(float* out, std::size_t frames, std::string* error) = 0;
  virtual bool rewind(std::string* error) = 0;

 protected:
  SoundFile(Format format, int channels, int fileRate, int rate)
      : format_(format), channels_(channels), fileRate_(fileRate), rate_(rate) {}

 private:
  Format format_;
  int channels_;
  int fileRate_;
  int rate_;
};

}  // namespace engine::desktop
