// The sound decoder on FFmpeg's libraries, as a module of its own: the desktop platform loads
// it after the first frame is on screen, so that the start of the game does not wait for the
// hundred and more libraries that FFmpeg brings.
#include "engine/desktop/FfmpegDecoder.h"
#include "engine/desktop/AudioDecoder.h"

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace engine::desktop {

namespace {

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns the FFmpeg objects of one decoding run.
struct Session {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int channels = 2;
  ~Session() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

bool fail(std::string* error, const std::string& path, const std::string& what) {
  if (error != nullptr) *error = "\"" + path + "\": " + what;
  return false;
}

bool openResampler(Session& s, int sampleRate, std::string* error, const std::string& path) {
  AVChannelLayout in{};
  if (s.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || s.codec->ch_layout.nb_channels <= 0) {
    av_channel_layout_default(
        &in, s.codec->ch_layout.nb_channels > 0 ? s.codec->ch_layout.nb_channels : 1);
  } else {
    av_channel_layout_copy(&in, &s.codec->ch_layout);
  }
  // Mono stays mono: resampling a centre channel into stereo would put it 3 dB down on each
  // side, and the mixer plays one channel at full level on both anyway.
  s.channels = in.nb_channels == 1 ? 1 : 2;
  AVChannelLayout out{};
  av_channel_layout_default(&out, s.channels);
  int code = swr_alloc_set_opts2(&s.resampler, &out, AV_SAMPLE_FMT_FLT, sampleRate, &in,
                                 s.codec->sample_fmt, s.codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (code < 0) return fail(error, path, "cannot set up resampling: " + describe(code));
  code = swr_init(s.resampler);
  if (code < 0) return fail(error, path, "cannot start resampling: " + describe(code));
  return true;
}

void appendConverted(Session& s, const AVFrame* frame, std::vector<float>& samples) {
  const int inFrames = frame != nullptr ? frame->nb_samples : 0;
  const int room = swr_get_out_samples(s.resampler, inFrames);
  if (room <= 0) return;
  const std::size_t start = samples.size();
  samples.resize(start + static_cast<std::size_t>(room) * s.channels);
  auto* target = reinterpret_cast<std::uint8_t*>(samples.data() + start);
  const int made = swr_convert(
      s.resampler, &target, room,
      frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
      inFrames);
  samples.resize(start + static_cast<std::size_t>(made > 0 ? made : 0) * s.channels);
}

bool drainDecoder(Session& s, std::vector<float>& samples, std::string* error,
                  const std::string& path) {
  for (;;) {
    const int code = avcodec_receive_frame(s.codec, s.frame);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return fail(error, path, "decoding failed: " + describe(code));
    appendConverted(s, s.frame, samples);
    av_frame_unref(s.frame);
  }
}

}  // namespace

namespace {

std::shared_ptr<const Pcm> decodeWithFfmpeg(const std::string& path, int sampleRate,
                                            std::string* error) {
  // FFmpeg's own chatter (timestamps of skipped priming samples and the like) is not for the
  // player's users; real faults come back as errors.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  (void)quiet;
  // Only regular files are sounds: FFmpeg would wait for ever on a FIFO that nobody writes.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    fail(error, path, "not found (no such regular file)");
    return nullptr;
  }
  Session s;
  int code = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
  if (code < 0) {
    fail(error, path, describe(code));
    return nullptr;
  }
  code = avformat_find_stream_info(s.format, nullptr);
  if (code < 0) {
    fail(error, path, "unreadable stream: " + describe(code));
    return nullptr;
  }
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) {
    fail(error, path, "no audio track that can be decoded");
    return nullptr;
  }
  AVStream* stream = s.format->streams[index];
  s.codec = avcodec_alloc_context3(decoder);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (s.codec == nullptr || s.packet == nullptr || s.frame == nullptr) {
    fail(error, path, "out of memory");
    return nullptr;
  }
  code = avcodec_parameters_to_context(s.codec, stream->codecpar);
  if (code >= 0) code = avcodec_open2(s.codec, decoder, nullptr);
  if (code < 0) {
    fail(error, path, "cannot open the decoder: " + describe(code));
    return nullptr;
  }
  if (!openResampler(s, sampleRate, error, path)) return nullptr;

  auto pcm = std::make_shared<Pcm>();
  pcm->sampleRate = sampleRate;
  pcm->channels = s.channels;
  while ((code = av_read_frame(s.format, s.packet)) >= 0) {
    if (s.packet->stream_index == index) {
      const int sent = avcodec_send_packet(s.codec, s.packet);
      // A damaged packet loses its few milliseconds; the rest of the sound still plays.
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av_packet_unref(s.packet);
        fail(error, path, "decoding failed: " + describe(sent));
        return nullptr;
      }
    }
    av_packet_unref(s.packet);
    if (!drainDecoder(s, pcm->samples, error, path)) return nullptr;
  }
  if (code != AVERROR_EOF) {
    fail(error, path, "read failed: " + describe(code));
    return nullptr;
  }
  avcodec_send_packet(s.codec, nullptr);
  if (!drainDecoder(s, pcm->samples, error, path)) return nullptr;
  appendConverted(s, nullptr, pcm->samples);

  // AAC in MP4 keeps its tail padding after decoding; the container knows the real length.
  const std::string container = s.format->iformat->name;
  if (container.find("mp4") != std::string::npos && stream->duration != AV_NOPTS_VALUE &&
      stream->duration > 0) {
    const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    const auto frames = static_cast<std::size_t>(seconds * sampleRate + 0.5);
    if (frames < pcm->frames()) pcm->samples.resize(frames * pcm->channels);
  }
  if (pcm->frames() == 0) {
    fail(error, path, "no audio in the file");
    return nullptr;
  }
  pcm->samples.shrink_to_fit();
  return pcm;
}

}  // namespace

}  // namespace engine::desktop

extern "C" bool pmp_ffmpeg_decode(const char* path, int sampleRate, engine::mixer::Pcm* out,
                                  std::string* error) {
  auto pcm = engine::desktop::decodeWithFfmpeg(path, sampleRate, error);
  if (pcm == nullptr) return false;
  // The decoder made the sound as a plain (not const) object: it is moved, not copied.
  *out = std::move(const_cast<engine::mixer::Pcm&>(*pcm));
  return true;
}
