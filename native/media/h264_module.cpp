/*
 * Puts libavcodec and libswscale behind a table of function pointers, which the one exported
 * function returns. Compressed data enters through send, which copies it into the context's single
 * reused packet; receive takes out at most one picture per call, and to_rgb converts it. Calls on
 * one context share that packet and the decoder without a lock, so they must not overlap. A
 * picture owns its reference to the decoded frame, so it stays valid after the context is flushed
 * or closed.
 */
#include "h264_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>

namespace ostrelws {

struct H264Context {
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  // Both calls accept a null member, so open can return early with a half-built context.
  ~H264Context() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
};

namespace {

// What the caller sees of a picture, and the frame behind it.
struct Picture : H264Picture {
  AVFrame* frame = nullptr;
  ~Picture() { av_frame_free(&frame); }
};

struct SwsFree {
  void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};

H264Context* open(const char*& error) {
  const AVCodec* found = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (found == nullptr) {
    error = "no H.264 decoder in libavcodec";
    return nullptr;
  }
  auto context = std::make_unique<H264Context>();
  context->codec = avcodec_alloc_context3(found);
  context->packet = av_packet_alloc();
  if (context->codec == nullptr || context->packet == nullptr) {
    error = "libavcodec allocation failed";
    return nullptr;
  }
  context->codec->thread_count = 1;
  context->codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context->codec->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
  if (avcodec_open2(context->codec, found, nullptr) < 0) {
    error = "cannot open the H.264 decoder";
    return nullptr;
  }
  return context.release();
}

void close(H264Context* context) { delete context; }

H264Status send(H264Context& context, const uint8_t* data, std::size_t size, int64_t pts) {
  AVPacket* packet = nullptr;
  if (data != nullptr) {
    packet = context.packet;
    // av_new_packet adds zeroed padding after the data, which the decoder may read past the end;
    // the caller's buffer need not have it.
    if (av_new_packet(packet, static_cast<int>(size)) < 0) return H264Status::fatal;
    std::memcpy(packet->data, data, size);
    packet->pts = pts;
  }
  const int sent = avcodec_send_packet(context.codec, packet);
  if (packet != nullptr) av_packet_unref(packet);
  // After a null packet, further input gets AVERROR_EOF, hence fatal, until flush. Other errors,
  // EAGAIN among them, give rejected, so receive should run until none before the next send.
  if (sent == AVERROR(ENOMEM) || sent == AVERROR_EOF) return H264Status::fatal;
  return sent < 0 ? H264Status::rejected : H264Status::ok;
}

H264Status receive(H264Context& context, H264Picture*& picture) {
  auto out = std::make_unique<Picture>();
  out->frame = av_frame_alloc();
  if (out->frame == nullptr) return H264Status::fatal;
  if (avcodec_receive_frame(context.codec, out->frame) < 0) return H264Status::none;
  if (out->frame->decode_error_flags != 0 || (out->frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
    return H264Status::damaged;
  }
  out->width = out->frame->width;
  out->height = out->frame->height;
  out->pts = out->frame->pts;
  picture = out.release();
  return H264Status::ok;
}

void flush(H264Context& context) { avcodec_flush_buffers(context.codec); }

// H264Picture has no virtual destructor, so the cast is needed for the frame to be freed; it holds
// because receive creates each picture as a Picture.
void free_picture(const H264Picture* picture) { delete static_cast<const Picture*>(picture); }

bool to_rgb(const H264Picture& picture, uint8_t* rgb) {
  const AVFrame* frame = static_cast<const Picture&>(picture).frame;
  // A conversion context per thread: pictures are converted on several workers at once.
  thread_local std::unique_ptr<SwsContext, SwsFree> sws;
  // sws_getCachedContext reuses or frees the context it is given, so ownership is released first;
  // otherwise reset would free it a second time.
  sws.reset(sws_getCachedContext(sws.release(), picture.width, picture.height,
                                 static_cast<AVPixelFormat>(frame->format), picture.width, picture.height,
                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!sws) return false;
  uint8_t* planes[4] = {rgb, nullptr, nullptr, nullptr};
  int strides[4] = {picture.width * 3, 0, 0, 0};
  return sws_scale(sws.get(), frame->data, frame->linesize, 0, picture.height, planes, strides) == picture.height;
}

bool available() { return avcodec_find_decoder(AV_CODEC_ID_H264) != nullptr; }

constexpr H264Module MODULE{open, close, send, receive, flush, free_picture, to_rgb, available};

}  // namespace
}  // namespace ostrelws

extern "C" __attribute__((visibility("default"))) const ostrelws::H264Module* ostrel_h264_module() {
  // A damaged stream is expected input, not news for the console.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
  return &ostrelws::MODULE;
}
