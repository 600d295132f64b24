/*
 * Decodes the best audio stream of a media file with FFmpeg into mono floats at the stream's own
 * rate. Control runs one way: open the container, choose a stream, open its decoder, set up a
 * converter, then pass packets to the decoder and its frames to the converter, which appends to
 * one sample vector. At the end of the file the decoder is emptied first and the converter second,
 * since the decoder's last frames still have to pass through the converter. FFmpeg's negative
 * return codes become error texts.
 */
#include "AudioDecoder.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace content_check {
namespace {

// The FFmpeg free functions take a pointer to the pointer and null it. Here that is the deleter's
// own parameter, so the unique_ptr's copy is not touched.
struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ResamplerFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Builds a fresh result, so samples decoded before the failure are dropped and the caller sees an
// empty vector. With code 0 the text ends after what, with no bracketed FFmpeg message.
DecodedAudio failure(const std::string& path, const std::string& what, int code = 0) {
  DecodedAudio result;
  result.error = path + ": " + what + (code != 0 ? " (" + describe(code) + ")" : "");
  return result;
}

// Converts one decoded frame (or, with frame null, what the resampler still holds) to mono
// floats at the end of out.
int appendMono(SwrContext* resampler, const AVFrame* frame, std::vector<float>& out) {
  const int inSamples = frame != nullptr ? frame->nb_samples : 0;
  // An upper bound that includes samples the converter already holds, so the vector is grown to it
  // first and cut back to the real count afterwards.
  const int room = swr_get_out_samples(resampler, inSamples);
  if (room < 0) return room;
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(room));
  auto* dest = reinterpret_cast<uint8_t*>(out.data() + start);
  const int made = swr_convert(
      resampler, &dest, room,
      frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
  // If 1000 samples were there and 1152 were made, 1152 are kept after them; on an error the
  // vector returns to its 1000.
  out.resize(start + static_cast<std::size_t>(made > 0 ? made : 0));
  return made;
}

}  // namespace

DecodedAudio decodeAudio(const std::string& path) {
  // The MP3 decoder notes at warning level that it drops the encoder delay: that is wanted.
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* rawFormat = nullptr;
  int rc = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr);
  if (rc < 0) return failure(path, "cannot be opened as a media file", rc);
  // Takes ownership only after a successful open, because avformat_open_input frees the context
  // itself when it fails.
  std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
  rc = avformat_find_stream_info(format.get(), nullptr);
  if (rc < 0) return failure(path, "has no readable stream information", rc);

  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || codec == nullptr) return failure(path, "has no decodable audio stream", stream);

  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return failure(path, "decoder could not be allocated");
  rc = avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar);
  if (rc < 0) return failure(path, "has unusable codec parameters", rc);
  rc = avcodec_open2(decoder.get(), codec, nullptr);
  if (rc < 0) return failure(path, "decoder could not be opened", rc);
  if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
    return failure(path, "has no sample rate or channels");

  AVChannelLayout mono;
  av_channel_layout_default(&mono, 1);
  SwrContext* rawResampler = nullptr;
  // Input and output rates are the same, so only the channel count and the sample format change.
  rc = swr_alloc_set_opts2(&rawResampler, &mono, AV_SAMPLE_FMT_FLT, decoder->sample_rate,
                           &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0,
                           nullptr);
  std::unique_ptr<SwrContext, ResamplerFreer> resampler(rawResampler);
  if (rc < 0 || swr_init(resampler.get()) < 0)
    return failure(path, "samples cannot be converted to mono", rc);

  DecodedAudio result;
  result.container = format->iformat->name;
  result.codec = avcodec_get_name(format->streams[stream]->codecpar->codec_id);
  result.sampleRate = decoder->sample_rate;

  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) return failure(path, "decoding buffers could not be allocated");

  // Takes every frame the decoder has ready. EAGAIN (it wants another packet) and EOF (it is fully
  // flushed) are both normal ends and give 0; only real errors come back negative.
  auto drain = [&]() -> int {
    for (;;) {
      const int got = avcodec_receive_frame(decoder.get(), frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
      if (got < 0) return got;
      const int made = appendMono(resampler.get(), frame.get(), result.samples);
      av_frame_unref(frame.get());
      if (made < 0) return made;
    }
  };

  while ((rc = av_read_frame(format.get(), packet.get())) >= 0) {
    if (packet->stream_index == stream) {
      const int sent = avcodec_send_packet(decoder.get(), packet.get());
      // Released before the checks below, so the packet is empty again for the next read.
      av_packet_unref(packet.get());
      if (sent < 0) return failure(path, "has a packet that does not decode", sent);
      if ((rc = drain()) < 0) return failure(path, "has a frame that does not decode", rc);
    } else {
      av_packet_unref(packet.get());
    }
  }
  // The loop ends on any negative code, and only end of file means that the whole file was read.
  if (rc != AVERROR_EOF) return failure(path, "cannot be read to its end", rc);
  // A null packet puts the decoder into draining mode, so that it hands out the frames it was
  // holding back.
  avcodec_send_packet(decoder.get(), nullptr);
  if ((rc = drain()) < 0) return failure(path, "has a frame that does not decode", rc);
  if ((rc = appendMono(resampler.get(), nullptr, result.samples)) < 0)
    return failure(path, "samples cannot be converted to mono", rc);
  if (result.samples.empty()) return failure(path, "decodes to no samples");
  return result;
}

}  // namespace content_check
