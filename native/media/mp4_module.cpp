#include "mp4_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace ostrelws {

struct Mp4File {
  int w = 0;
  int h = 0;
  int64_t frames = 0;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;

  ~Mp4File() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

namespace {

// A fixed count, not one per core: x264's output depends on its thread count, and one
// session should give one file on every machine.
constexpr int ENCODER_THREADS = 4;

void check(int code, const char* what) {
  if (code >= 0) return;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  throw std::runtime_error(std::string(what) + ": " + text);
}

// Hands what the encoder has ready to the muxer.
void drain(Mp4File& f) {
  for (;;) {
    const int got = avcodec_receive_packet(f.codec, f.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    check(got, "H.264 encoding failed");
    av_packet_rescale_ts(f.packet, f.codec->time_base, f.stream->time_base);
    f.packet->stream_index = f.stream->index;
    check(av_interleaved_write_frame(f.format, f.packet), "writing the MP4 failed");
  }
}

void open_encoder(Mp4File& f, int fps) {
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (encoder == nullptr) throw std::runtime_error("no H.264 encoder (libx264) in libavcodec");
  f.codec = avcodec_alloc_context3(encoder);
  if (f.codec == nullptr) throw std::runtime_error("libavcodec allocation failed");
  f.codec->width = f.w;
  f.codec->height = f.h;
  f.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  f.codec->time_base = {1, fps};
  f.codec->framerate = {fps, 1};
  f.codec->gop_size = 2 * fps;
  f.codec->thread_count = ENCODER_THREADS;
  // The conversion below is BT.601 in the limited range; the file says so.
  f.codec->color_range = AVCOL_RANGE_MPEG;
  f.codec->colorspace = AVCOL_SPC_SMPTE170M;
  f.codec->color_primaries = AVCOL_PRI_SMPTE170M;
  f.codec->color_trc = AVCOL_TRC_SMPTE170M;
  if (f.format->oformat->flags & AVFMT_GLOBALHEADER) f.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // Sharp edges on black: a low rate factor keeps thin lines and small text readable. The
  // faster presets give the same picture quality here (chroma subsampling limits it) in
  // larger files; veryfast keeps an export of the demo above 10x real time on two cores.
  av_dict_set(&options, "preset", "veryfast", 0);
  av_dict_set(&options, "crf", "18", 0);
  const int opened = avcodec_open2(f.codec, encoder, &options);
  av_dict_free(&options);
  check(opened, "cannot open the H.264 encoder");
}

Mp4File* create(const char* path, int w, int h, int fps) {
  auto f = std::make_unique<Mp4File>();
  f->w = w;
  f->h = h;
  check(avformat_alloc_output_context2(&f->format, nullptr, "mp4", path), "no MP4 muxer in libavformat");
  open_encoder(*f, fps);
  f->stream = avformat_new_stream(f->format, nullptr);
  if (f->stream == nullptr) throw std::runtime_error("libavformat allocation failed");
  check(avcodec_parameters_from_context(f->stream->codecpar, f->codec), "cannot describe the video stream");
  f->stream->time_base = f->codec->time_base;
  f->stream->avg_frame_rate = {fps, 1};
  f->frame = av_frame_alloc();
  f->packet = av_packet_alloc();
  if (f->frame == nullptr || f->packet == nullptr) throw std::runtime_error("libavcodec allocation failed");
  f->frame->format = AV_PIX_FMT_YUV420P;
  f->frame->width = w;
  f->frame->height = h;
  check(av_frame_get_buffer(f->frame, 0), "libavcodec allocation failed");
  f->sws = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND,
                          nullptr, nullptr, nullptr);
  if (f->sws == nullptr) throw std::runtime_error("no RGBA to yuv420p conversion in libswscale");

  // Everything that can fail without the file is done: only now is it opened (emptied).
  check(avio_open(&f->format->pb, path, AVIO_FLAG_WRITE), "cannot create the MP4 file");
  AVDictionary* muxing = nullptr;
  // The index at the front, so that a browser plays the file while it downloads.
  av_dict_set(&muxing, "movflags", "+faststart", 0);
  const int header = avformat_write_header(f->format, &muxing);
  av_dict_free(&muxing);
  if (header < 0) {
    // Emptied by the open: what is left is no video.
    avio_closep(&f->format->pb);
    ::unlink(path);
  }
  check(header, "cannot write the MP4 header");

  return f.release();
}

void add(Mp4File& f, const uint8_t* rgba) {
  check(av_frame_make_writable(f.frame), "libavcodec allocation failed");
  const uint8_t* const planes[] = {rgba};
  const int strides[] = {4 * f.w};
  sws_scale(f.sws, planes, strides, 0, f.h, f.frame->data, f.frame->linesize);
  f.frame->pts = f.frames++;
  check(avcodec_send_frame(f.codec, f.frame), "H.264 encoding failed");
  drain(f);
}

void finish(Mp4File& f) {
  check(avcodec_send_frame(f.codec, nullptr), "H.264 encoding failed");
  drain(f);
  check(av_write_trailer(f.format), "cannot finish the MP4 file");
  check(avio_closep(&f.format->pb), "cannot close the MP4 file");
}

void close(Mp4File* f) { delete f; }

constexpr Mp4Module MODULE{create, add, finish, close};

}  // namespace
}  // namespace ostrelws

extern "C" __attribute__((visibility("default"))) const ostrelws::Mp4Module* ostrel_mp4_module() {
  // The encoder's notes (its settings, its statistics) are not news for the console; a
  // quieter level set by another module stays.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  return &ostrelws::MODULE;
}
