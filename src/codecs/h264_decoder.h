#pragma once
// Decoding one H.264 Annex-B stream in process with libavcodec (in the module
// libostrel_h264, loaded with the first decoder), fed as it arrives.
// Only whole pictures come out, in order: a picture is decoded once its slices cover
// what the previous picture's slices covered, or else once the stream has moved past it
// (the next picture or parameter sets begin). Nothing comes out before the first IDR
// picture or between a decoding error and the next IDR picture.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ostrelws {

struct H264Picture;

// A decoded picture, shared without copying its planes.
struct DecodedPicture {
  std::shared_ptr<const H264Picture> picture;
  int width = 0;
  int height = 0;
  int64_t index = 0;  // which picture of the stream it is, counted from 0 at every picture start fed
};

// width x height x 3 bytes, R G B order.
Bytes picture_rgb(const DecodedPicture& picture);
// RGB PNG with the fastest compression.
std::string picture_png(const DecodedPicture& picture);

// Why this process cannot decode H.264 (the module missing, or libavcodec without the
// decoder); none when it can.
std::optional<std::string> h264_decoding_problem();

class H264Decoder {
 public:
  // Throws std::runtime_error when no H.264 decoder can be opened (the module missing too).
  H264Decoder();
  ~H264Decoder();
  H264Decoder(const H264Decoder&) = delete;
  H264Decoder& operator=(const H264Decoder&) = delete;

  // One payload: one or more NAL units with their start codes. Returns the pictures it
  // completed, in order.
  std::vector<DecodedPicture> feed(ByteView payload);
  // End of the stream: whatever picture is still held back.
  std::vector<DecodedPicture> flush();
  // False once libavcodec failed in a way that the next IDR picture cannot mend.
  bool alive() const;
  // Picture starts fed so far (slices dropped while waiting for an IDR picture included).
  int64_t pictures_received() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The last whole picture of `stream` (parameter sets, then pictures from an IDR picture
// on), decoded afresh; absent when it holds none.
std::optional<DecodedPicture> decode_newest_picture(ByteView stream);

}  // namespace ostrelws
