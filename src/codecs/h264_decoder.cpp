#include "codecs/h264_decoder.h"

#include <stdexcept>

#include "base/native_library.h"
#include "codecs/h264.h"
#include "codecs/png_codec.h"
#include "h264_module.h"

namespace ostrelws {
namespace {

constexpr int PNG_FASTEST = 1;

// libavcodec and what it pulls in are loaded with the first decoder.
const H264Module& h264_module() {
  static const NativeModule<H264Module> module(H264_MODULE_FILE, H264_MODULE_ENTRY);
  return module.table();
}

struct PictureFree {
  const H264Module* module;
  void operator()(const H264Picture* picture) const { module->free_picture(picture); }
};

bool is_slice(int type) { return type == NAL_SLICE || type == NAL_SLICE_IDR; }

// SEI, SPS, PPS and access unit delimiters come before a picture's slices, so after a
// slice they mean the picture is complete.
bool opens_access_unit(int type) { return type >= 6 && type <= 9; }

}  // namespace

struct H264Decoder::State {
  const H264Module& module = h264_module();
  H264Context* context = nullptr;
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
    if (context != nullptr) module.close(context);
  }

  // A damaged picture is not shown, and neither is any picture predicted from it.
  void resynchronise() {
    module.flush(*context);
    waiting_for_idr = true;
    unit.clear();
    unit_has_slice = false;
    gathered.clear();
  }

  // The gathered access unit as one packet, stamped with its picture's number.
  void send_unit(std::vector<DecodedPicture>& out) {
    const H264Status sent = module.send(*context, unit.data(), unit.size(), pictures - 1);
    unit.clear();
    unit_has_slice = false;
    gathered.clear();
    take(sent, out);
  }

  // After a send: the pictures it completed, a resynchronisation, or the decoder's end.
  void take(H264Status sent, std::vector<DecodedPicture>& out) {
    if (sent == H264Status::fatal) {
      alive = false;
      return;
    }
    if (sent == H264Status::rejected) resynchronise();
    receive(out);
  }

  void receive(std::vector<DecodedPicture>& out) {
    for (;;) {
      H264Picture* picture = nullptr;
      const H264Status got = module.receive(*context, picture);
      if (got == H264Status::fatal) {
        alive = false;
        return;
      }
      if (got == H264Status::damaged) {
        resynchronise();
        continue;
      }
      if (got != H264Status::ok) return;
      DecodedPicture decoded;
      decoded.width = picture->width;
      decoded.height = picture->height;
      decoded.index = picture->pts;
      decoded.picture = std::shared_ptr<const H264Picture>(picture, PictureFree{&module});
      out.push_back(std::move(decoded));
    }
  }
};

H264Decoder::H264Decoder() : state_(std::make_unique<State>()) {
  const char* error = "cannot open the H.264 decoder";
  state_->context = state_->module.open(error);
  if (state_->context == nullptr) throw std::runtime_error(error);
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
  s.take(s.module.send(*s.context, nullptr, 0, 0), out);
  // Draining ends the stream for libavcodec; the decoder stays usable from the next IDR.
  s.resynchronise();
  return out;
}

bool H264Decoder::alive() const { return state_->alive; }

int64_t H264Decoder::pictures_received() const { return state_->pictures; }

std::optional<std::string> h264_decoding_problem() {
  try {
    if (h264_module().available()) return std::nullopt;
    return "no H.264 decoder in libavcodec";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

Bytes picture_rgb(const DecodedPicture& picture) {
  if (!picture.picture || picture.width <= 0 || picture.height <= 0) return {};
  Bytes rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
  if (!h264_module().to_rgb(*picture.picture, rgb.data())) return {};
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
