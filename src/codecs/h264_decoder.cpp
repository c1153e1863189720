#include "codecs/h264_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <stdexcept>

#include "codecs/h264.h"
#include "codecs/png_codec.h"

namespace ostrelws {
namespace {

constexpr int PNG_FASTEST = 1;

struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

struct SwsFree {
  void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};

bool is_slice(int type) { return type == NAL_SLICE || type == NAL_SLICE_IDR; }

// SEI, SPS, PPS and access unit delimiters come before a picture's slices, so after a
// slice they mean the picture is complete.
bool opens_access_unit(int type) { return type >= 6 && type <= 9; }

}  // namespace

struct H264Decoder::State {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  bool waiting_for_idr = true;
  bool alive = true;
  int64_t pictures = 0;
  // The access unit being gathered: libavcodec is handed whole pictures, since a packet
  // that ends inside a picture would be finished (and concealed) as it stands.
  Bytes unit;
  bool unit_has_slice = false;
  // Where the slices of the last whole picture began. An encoder cuts every picture the
  // same way, so once the gathered picture has slices starting at each of these places
  // (in order) it is whole, and need not wait for the next picture to begin.
  std::vector<uint32_t> layout;
  std::vector<uint32_t> gathered;

  ~State() {
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }

  // A damaged picture is not shown, and neither is any picture predicted from it.
  void resynchronise() {
    avcodec_flush_buffers(context);
    waiting_for_idr = true;
    unit.clear();
    unit_has_slice = false;
    gathered.clear();
  }

  // The gathered access unit as one packet, stamped with its picture's number.
  void send_unit(std::vector<DecodedPicture>& out) {
    if (av_new_packet(packet, static_cast<int>(unit.size())) < 0) {
      alive = false;
      return;
    }
    std::memcpy(packet->data, unit.data(), unit.size());
    packet->pts = pictures - 1;
    unit.clear();
    unit_has_slice = false;
    gathered.clear();
    send(packet, out);
    av_packet_unref(packet);
  }

  void send(const AVPacket* to_send, std::vector<DecodedPicture>& out) {
    const int sent = avcodec_send_packet(context, to_send);
    if (sent == AVERROR(ENOMEM) || sent == AVERROR_EOF) {
      alive = false;
      return;
    }
    if (sent < 0) resynchronise();
    receive(out);
  }

  void receive(std::vector<DecodedPicture>& out) {
    for (;;) {
      std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
      if (!frame) {
        alive = false;
        return;
      }
      if (avcodec_receive_frame(context, frame.get()) < 0) return;
      if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        resynchronise();
        continue;
      }
      DecodedPicture picture;
      picture.width = frame->width;
      picture.height = frame->height;
      picture.index = frame->pts;
      picture.frame = std::shared_ptr<const AVFrame>(frame.release(), FrameFree{});
      out.push_back(std::move(picture));
    }
  }
};

H264Decoder::H264Decoder() : state_(std::make_unique<State>()) {
  // A damaged stream is expected input, not news for the console.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (codec == nullptr) throw std::runtime_error("no H.264 decoder in libavcodec");
  state_->context = avcodec_alloc_context3(codec);
  state_->packet = av_packet_alloc();
  if (state_->context == nullptr || state_->packet == nullptr) throw std::runtime_error("libavcodec allocation failed");
  // One thread and no reordering delay: a picture comes out as soon as it is handed over.
  state_->context->thread_count = 1;
  state_->context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  state_->context->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
  if (avcodec_open2(state_->context, codec, nullptr) < 0) throw std::runtime_error("cannot open the H.264 decoder");
}

H264Decoder::~H264Decoder() = default;

std::vector<DecodedPicture> H264Decoder::feed(ByteView payload) {
  std::vector<DecodedPicture> out;
  State& s = *state_;
  for (const NalUnit& nal : iter_nals(payload)) {
    if (!s.alive) break;
    const bool slice = is_slice(nal.type);
    const bool opens_picture = slice && is_first_slice_of_frame(payload, nal.start);
    if (s.unit_has_slice && (opens_picture || opens_access_unit(nal.type))) {
      s.layout = s.gathered;
      s.send_unit(out);
    }
    if (opens_picture) {
      ++s.pictures;
      if (nal.type == NAL_SLICE_IDR) s.waiting_for_idr = false;
    }
    if (slice && s.waiting_for_idr) continue;
    s.unit.insert(s.unit.end(), payload.begin() + static_cast<std::ptrdiff_t>(nal.start),
                  payload.begin() + static_cast<std::ptrdiff_t>(nal.end));
    if (!slice) continue;
    s.unit_has_slice = true;
    s.gathered.push_back(first_mb_in_slice(payload, nal.start, nal.end).value_or(UINT32_MAX));
    if (s.gathered == s.layout) s.send_unit(out);
  }
  return out;
}

std::vector<DecodedPicture> H264Decoder::flush() {
  std::vector<DecodedPicture> out;
  State& s = *state_;
  if (s.unit_has_slice) s.send_unit(out);
  if (!s.alive) return out;
  s.send(nullptr, out);
  // Draining ends the stream for libavcodec; the decoder stays usable from the next IDR.
  s.resynchronise();
  return out;
}

bool H264Decoder::alive() const { return state_->alive; }

int64_t H264Decoder::pictures_received() const { return state_->pictures; }

bool h264_decoding_available() { return avcodec_find_decoder(AV_CODEC_ID_H264) != nullptr; }

Bytes picture_rgb(const DecodedPicture& picture) {
  const AVFrame* frame = picture.frame.get();
  if (frame == nullptr || picture.width <= 0 || picture.height <= 0) return {};
  // A conversion context per thread: PNGs are made on several HTTP workers at once.
  thread_local std::unique_ptr<SwsContext, SwsFree> sws;
  sws.reset(sws_getCachedContext(sws.release(), picture.width, picture.height,
                                 static_cast<AVPixelFormat>(frame->format), picture.width, picture.height,
                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!sws) return {};
  Bytes rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
  uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {picture.width * 3, 0, 0, 0};
  if (sws_scale(sws.get(), frame->data, frame->linesize, 0, picture.height, planes, strides) != picture.height) {
    return {};
  }
  return rgb;
}

std::string picture_png(const DecodedPicture& picture) {
  const Bytes rgb = picture_rgb(picture);
  if (rgb.empty()) return {};
  return encode_png_rgb(rgb.data(), picture.width, picture.height, PNG_FASTEST);
}

std::optional<DecodedPicture> decode_newest_picture(ByteView stream) {
  H264Decoder decoder;
  std::vector<DecodedPicture> pictures = decoder.feed(stream);
  for (DecodedPicture& picture : decoder.flush()) pictures.push_back(std::move(picture));
  if (pictures.empty()) return std::nullopt;
  return std::move(pictures.back());
}

}  // namespace ostrelws
