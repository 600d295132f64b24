// Fuzz target: the desktop's sound reader (MP3 by libmpg123, the MP4's boxes and FAAD2's AAC)
// over any bytes. The bytes are a file in memory (a memfd), opened by its path as the player
// opens a content file, read a while, rewound and read again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/desktop/SoundFile.h"

namespace {

const std::string& memoryFile() {
  static const std::string path = [] {
    const int fd = ::memfd_create("pmp-fuzz-sound", 0);
    return fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

int descriptorOf(const std::string& path) {
  return std::stoi(path.substr(path.rfind('/') + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = memoryFile();
  if (path.empty()) return 0;
  const int fd = descriptorOf(path);
  if (::ftruncate(fd, 0) != 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return 0;
    done += static_cast<std::size_t>(n);
  }
  std::string error;
  // At the player's rate, so that the resampler is read through too.
  auto file = engine::desktop::SoundFile::open(path, 48000, &error);
  if (file == nullptr) return 0;
  constexpr std::size_t kBlock = 4096;
  constexpr std::size_t kMostFrames = 1 << 18;  // past this a run only repeats itself
  std::vector<float> out(kBlock * static_cast<std::size_t>(file->channels()));
  std::size_t frames = 0;
  for (long got = 1; got > 0 && frames < kMostFrames; frames += static_cast<std::size_t>(got)) {
    got = file->read(out.data(), kBlock, &error);
  }
  if (file->rewind(&error)) file->read(out.data(), kBlock, &error);
  return 0;
}
