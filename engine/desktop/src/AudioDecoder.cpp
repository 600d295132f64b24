/*
 * Turns a SoundFile's float frames into 16-bit samples, either block by block or as one whole
 * sound. Both routes go through openAudioStream, whose FileStream owns the open file and does the
 * conversion; decodeAudioFile then hands that stream to mixer::readWhole. A file that does not
 * open gives null from both.
 */
#include "engine/desktop/AudioDecoder.h"

#include <vector>

#include "engine/desktop/SoundFile.h"

namespace engine::desktop {

namespace {

// A SoundFile's float frames as the mixer's 16 bits.
class FileStream : public mixer::SoundStream {
 public:
  explicit FileStream(std::unique_ptr<SoundFile> file) : file_(std::move(file)) {}
  int channels() const override { return file_->channels(); }
  long read(std::int16_t* out, std::size_t frames, std::string* error) override {
    buffer_.resize(frames * static_cast<std::size_t>(file_->channels()));
    const long got = file_->read(buffer_.data(), frames, error);
    // got counts frames, not samples: 256 stereo frames are 512 values. At the end (0) or on a
    // fault (below 0) nothing is converted and got goes back unchanged.
    for (long i = 0; i < got * file_->channels(); ++i) {
      out[i] = mixer::toPcm16(buffer_[static_cast<std::size_t>(i)]);
    }
    return got;
  }
  bool rewind(std::string* error) override { return file_->rewind(error); }

 private:
  std::unique_ptr<SoundFile> file_;
  std::vector<float> buffer_;
};

}  // namespace

std::unique_ptr<mixer::SoundStream> openAudioStream(const std::string& path, int sampleRate,
                                                    std::string* error) {
  std::unique_ptr<SoundFile> file = SoundFile::open(path, sampleRate, error);
  if (file == nullptr) return nullptr;
  return std::make_unique<FileStream>(std::move(file));
}

std::shared_ptr<const Pcm> decodeAudioFile(const std::string& path, int sampleRate,
                                           std::string* error) {
  std::unique_ptr<mixer::SoundStream> stream = openAudioStream(path, sampleRate, error);
  return stream != nullptr ? mixer::readWhole(*stream, sampleRate, path, error) : nullptr;
}

}  // namespace engine::desktop
