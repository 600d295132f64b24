// The device's sound service off a device: without AAudio and the media codec it warns once,
// plays nothing and still answers the game; and the conversion of what the codec hands over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Game.h"
#include "engine/android/AndroidAudio.h"
#include "engine/android/MediaCodec.h"
#include "engine/mixer/AudioMixer.h"

namespace {

class Warnings : public engine::EngineObserver {
 public:
  void onWarning(const std::string& text) override { lines.push_back(text); }
  void onLog(const std::string&) override {}
  std::vector<std::string> lines;
};

TEST(AndroidAudio, OffADeviceItWarnsOnceAndAnswersTheGameSilently) {
  Warnings warnings;
  engine::setObserver(&warnings);
  engine::setContentRoot(PMP_CONTENT_DIR);
  {
    engine::android::AndroidAudio audio;
    EXPECT_FALSE(audio.hasOutput());
    // While the track waits for its decoding, the game's model of the music holds.
    audio.holdWork(true);
    audio.playBackgroundMusic("MainSound.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // Once the track is found undecodable, it plays no more, as on every platform.
    audio.holdWork(false);
    audio.waitUntilIdle();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playEffect("piano_white_key1.mp3", false, 1, 0, 1);
    audio.waitUntilIdle();
  }
  engine::setObserver(nullptr);
  ASSERT_FALSE(warnings.lines.empty());
  EXPECT_NE(warnings.lines[0].find("no AAudio"), std::string::npos) << warnings.lines[0];
  // The decoder says why each file stays silent, once per file.
  std::size_t decoderLines = 0;
  for (const std::string& line : warnings.lines) {
    decoderLines += line.find("no media codec") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(decoderLines, 2u);
}

// --- a fake of the NDK's media: an extractor over a file of PCM packets, a codec that hands
// each packet back as it came, in the order a device's does ---------------------------------

using engine::android::AMediaCodec;
using engine::android::AMediaCodecBufferInfo;
using engine::android::AMediaExtractor;
using engine::android::AMediaFormat;
using engine::android::MediaTable;

struct FakeMedia {
  std::vector<std::vector<std::int16_t>> packets;  // the file, a codec buffer each
  int channels = 1;
  int rate = 44100;
  int delay = 0;
  int padding = 0;
  bool silentCodec = false;  // a codec that takes everything and gives nothing
  std::size_t next = 0;      // the extractor's next packet
  std::deque<std::vector<std::uint8_t>> queued;
  bool endQueued = false;
  bool endGiven = false;
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
  int seeks = 0;
  int flushes = 0;
};
FakeMedia* media = nullptr;
int extractorTag = 0;
int formatTag = 0;
int codecTag = 0;

MediaTable fakeMedia() {
  MediaTable t;
  t.extractorNew = [] { return reinterpret_cast<AMediaExtractor*>(&extractorTag); };
  t.setFd = [](AMediaExtractor*, int, off64_t, off64_t) { return MediaTable::Status{0}; };
  t.trackCount = [](AMediaExtractor*) { return std::size_t{1}; };
  t.trackFormat = [](AMediaExtractor*, std::size_t) {
    return reinterpret_cast<AMediaFormat*>(&formatTag);
  };
  t.selectTrack = [](AMediaExtractor*, std::size_t) { return MediaTable::Status{0}; };
  t.readSample = [](AMediaExtractor*, std::uint8_t* buffer, std::size_t capacity) -> ssize_t {
    if (media->next >= media->packets.size()) return -1;
    const auto& packet = media->packets[media->next];
    const std::size_t bytes = std::min(capacity, packet.size() * 2);
    std::memcpy(buffer, packet.data(), bytes);
    return static_cast<ssize_t>(bytes);
  };
  t.sampleTime = [](AMediaExtractor*) { return static_cast<std::int64_t>(media->next) * 1000; };
  t.advance = [](AMediaExtractor*) {
    ++media->next;
    return true;
  };
  t.seekTo = [](AMediaExtractor*, std::int64_t, std::int32_t) {
    media->next = 0;
    ++media->seeks;
    return MediaTable::Status{0};
  };
  t.extractorDelete = [](AMediaExtractor*) { return MediaTable::Status{0}; };
  t.getString = [](AMediaFormat*, const char* key, const char** value) {
    if (std::strcmp(key, "mime") != 0) return false;
    *value = "audio/mpeg";
    return true;
  };
  t.getInt32 = [](AMediaFormat*, const char* key, std::int32_t* value) {
    const std::string k = key;
    if (k == "encoder-delay")
      *value = media->delay;
    else if (k == "encoder-padding")
      *value = media->padding;
    else if (k == "channel-count")
      *value = media->channels;
    else if (k == "sample-rate")
      *value = media->rate;
    else if (k == "pcm-encoding")
      *value = MediaTable::kPcm16Bit;
    else
      return false;
    return true;
  };
  t.formatDelete = [](AMediaFormat*) { return MediaTable::Status{0}; };
  t.createDecoder = [](const char*) { return reinterpret_cast<AMediaCodec*>(&codecTag); };
  t.configure = [](AMediaCodec*, const AMediaFormat*, void*, void*, std::uint32_t) {
    return MediaTable::Status{0};
  };
  t.start = [](AMediaCodec*) { return MediaTable::Status{0}; };
  t.stop = [](AMediaCodec*) { return MediaTable::Status{0}; };
  t.flush = [](AMediaCodec*) {
    media->queued.clear();
    media->endQueued = false;
    media->endGiven = false;
    ++media->flushes;
    return MediaTable::Status{0};
  };
  t.codecDelete = [](AMediaCodec*) { return MediaTable::Status{0}; };
  t.dequeueInput = [](AMediaCodec*, std::int64_t) -> ssize_t { return 0; };
  t.inputBuffer = [](AMediaCodec*, std::size_t, std::size_t* capacity) {
    media->in.resize(1 << 16);
    *capacity = media->in.size();
    return media->in.data();
  };
  t.queueInput = [](AMediaCodec*, std::size_t, off_t, std::size_t size, std::uint64_t,
                    std::uint32_t flags) {
    if ((flags & MediaTable::kEndOfStream) != 0) {
      media->endQueued = true;
    } else {
      media->queued.emplace_back(media->in.begin(),
                                 media->in.begin() + static_cast<std::ptrdiff_t>(size));
    }
    return MediaTable::Status{0};
  };
  t.dequeueOutput = [](AMediaCodec*, AMediaCodecBufferInfo* info, std::int64_t) -> ssize_t {
    if (media->silentCodec) return -1;  // AMEDIACODEC_INFO_TRY_AGAIN_LATER
    *info = {0, 0, 0, 0};
    if (!media->queued.empty()) {
      media->out = std::move(media->queued.front());
      media->queued.pop_front();
      info->size = static_cast<std::int32_t>(media->out.size());
      return 0;
    }
    if (media->endQueued && !media->endGiven) {
      media->endGiven = true;
      info->flags = MediaTable::kEndOfStream;
      return 0;
    }
    return -1;
  };
  t.outputBuffer = [](AMediaCodec*, std::size_t, std::size_t* size) {
    *size = media->out.size();
    return media->out.data();
  };
  t.releaseOutput = [](AMediaCodec*, std::size_t, bool) { return MediaTable::Status{0}; };
  t.outputFormat = [](AMediaCodec*) { return reinterpret_cast<AMediaFormat*>(&formatTag); };
  return t;
}

// A mono file of `frames` frames, each its own number, in packets of an MP3 frame's 1152.
// The fake file: interleaved frames of fake.channels, in packets of an MP3 frame's 1152.
void packetsFrom(FakeMedia& fake, const std::vector<std::int16_t>& samples) {
  const auto width = static_cast<std::size_t>(fake.channels);
  for (std::size_t at = 0; at < samples.size(); at += 1152 * width) {
    fake.packets.emplace_back(
        samples.begin() + static_cast<std::ptrdiff_t>(at),
        samples.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1152 * width, samples.size())));
  }
}

// A mono file of `frames` frames, each its own number.
std::vector<std::int16_t> packetsOf(FakeMedia& fake, std::size_t frames) {
  std::vector<std::int16_t> signal(frames);
  for (std::size_t i = 0; i < frames; ++i) signal[i] = static_cast<std::int16_t>(i % 20000);
  packetsFrom(fake, signal);
  return signal;
}

class MediaCodecFake : public ::testing::Test {
 protected:
  void SetUp() override {
    media = &fake;
    // One file a test process: the tests run side by side.
    file = (std::filesystem::temp_directory_path() /
            ("pmp-media-fake-" + std::to_string(::getpid()) + ".mp3"))
               .string();
    std::ofstream(file) << "sound";
  }
  void TearDown() override {
    media = nullptr;
    std::filesystem::remove(file);
  }
  FakeMedia fake;
  std::string file;
  MediaTable table = fakeMedia();
};

// Decoded whole: the encoder's priming and padding dropped, as the container says, and the
// rest resampled to the mixer's rate.
TEST_F(MediaCodecFake, AWholeDecodeDropsThePrimingAndThePaddingAndResamples) {
  fake.delay = 529;
  fake.padding = 300;
  const std::vector<std::int16_t> signal = packetsOf(fake, 10000);
  std::string error;
  auto pcm = engine::android::decodeWithMediaCodec(table, file, 48000, &error);
  ASSERT_NE(pcm, nullptr) << error;
  EXPECT_EQ(pcm->channels, 1);
  const double kept = 10000 - 529 - 300;
  EXPECT_NEAR(static_cast<double>(pcm->frames()), kept * 48000 / 44100, 2.0);
  EXPECT_EQ(pcm->samples.front(), signal[529]);
  // Between two frames of the file, where the new rate falls.
  for (const std::size_t i : {std::size_t{1}, std::size_t{777}, std::size_t{9000}}) {
    const double at = static_cast<double>(i) * 44100 / 48000;
    const double expected = 529 + at;
    EXPECT_NEAR(pcm->samples[i], expected, 1.0) << i;
  }
}

// What the codec hands over (16-bit, any rate and channels) in the mixer's format: a second
// of 1 kHz at 44.1 kHz is still 1 kHz at 48 kHz, mono stays mono, and six channels become the
// first two, in order.
TEST_F(MediaCodecFake, WhatTheCodecGivesIsResampledAndKeepsMonoMono) {
  constexpr int kRate = 44100;
  std::vector<std::int16_t> sine(kRate);
  for (int i = 0; i < kRate; ++i) {
    sine[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
  }
  packetsFrom(fake, sine);
  std::string error;
  auto mono = engine::android::decodeWithMediaCodec(table, file, 48000, &error);
  ASSERT_NE(mono, nullptr) << error;
  EXPECT_EQ(mono->channels, 1);
  EXPECT_EQ(mono->sampleRate, 48000);
  EXPECT_NEAR(static_cast<double>(mono->frames()), 48000.0, 2.0);
  int crossings = 0;
  for (std::size_t i = 1; i < mono->samples.size(); ++i) {
    crossings += mono->samples[i - 1] < 0 && mono->samples[i] >= 0 ? 1 : 0;
  }
  EXPECT_NEAR(crossings, 1000, 2) << "still 1 kHz at the new rate";

  FakeMedia six;
  six.channels = 6;
  six.rate = 48000;
  packetsFrom(six, {100, 200, 300, 400, 500, 600, 110, 210, 310, 410, 510, 610});
  media = &six;
  auto stereo = engine::android::decodeWithMediaCodec(table, file, 48000, &error);
  media = &fake;
  ASSERT_NE(stereo, nullptr) << error;
  ASSERT_EQ(stereo->channels, 2);
  ASSERT_EQ(stereo->samples.size(), 4u);
  EXPECT_EQ(stereo->samples[0], 100);
  EXPECT_EQ(stereo->samples[1], 200);
  EXPECT_EQ(stereo->samples[3], 210);
}

// Streamed: the same frames read in blocks of any size, and after a rewind (a loop) the first
// frames again, the extractor sought to the start and the codec flushed.
TEST_F(MediaCodecFake, AStreamGivesTheSameFramesAndARewindStartsAgainAtTheFirst) {
  fake.delay = 100;
  fake.padding = 50;
  const std::vector<std::int16_t> signal = packetsOf(fake, 5000);
  std::string error;
  auto stream = engine::android::openWithMediaCodec(table, file, 44100, &error);
  ASSERT_NE(stream, nullptr) << error;
  std::vector<std::int16_t> read(6000);
  std::size_t frames = 0;
  for (long got = 1; got > 0; frames += static_cast<std::size_t>(got)) {
    got = stream->read(read.data() + frames, 333, &error);
    ASSERT_GE(got, 0) << error;
  }
  ASSERT_EQ(frames, 5000u - 150u);
  for (std::size_t i = 0; i < frames; ++i) ASSERT_EQ(read[i], signal[100 + i]) << i;
  ASSERT_TRUE(stream->rewind(&error)) << error;
  EXPECT_EQ(fake.seeks, 1);
  EXPECT_EQ(fake.flushes, 1);
  std::vector<std::int16_t> again(1000);
  ASSERT_EQ(stream->read(again.data(), again.size(), &error), 1000);
  for (std::size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], signal[100 + i]) << i;
}

// A codec that takes the file and never gives a frame: the stream ends, the decode fails with
// the file's name; neither waits for ever.
TEST_F(MediaCodecFake, ACodecThatGivesNothingEndsTheStreamAndFailsTheDecode) {
  fake.silentCodec = true;
  packetsOf(fake, 3000);
  std::string error;
  auto stream = engine::android::openWithMediaCodec(table, file, 48000, &error);
  ASSERT_NE(stream, nullptr) << error;
  std::vector<std::int16_t> read(1000);
  EXPECT_EQ(stream->read(read.data(), read.size(), &error), 0);
  EXPECT_EQ(engine::android::decodeWithMediaCodec(table, file, 48000, &error), nullptr);
  EXPECT_NE(error.find(file), std::string::npos) << error;
}

}  // namespace
