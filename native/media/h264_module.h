#pragma once
// libostrel_h264: libavcodec's H.264 decoder and libswscale's colour conversion (with the
// ~100 libraries they pull in), loaded when the first video picture is decoded. Only the
// calls into those libraries live here; what is handed to the decoder when is decided by
// the caller.
#include <cstddef>
#include <cstdint>

namespace ostrelws {

struct H264Context;

// A decoded picture; its planes stay with the module.
struct H264Picture {
  int width = 0;
  int height = 0;
  int64_t pts = 0;
};

enum class H264Status {
  ok,
  rejected,  // the decoder refused the input: resynchronise
  damaged,   // a picture came out with errors and was dropped: resynchronise
  fatal,     // out of memory or ended: the decoder cannot go on
  none,      // no picture (yet)
};

struct H264Module {
  // One-threaded, without reordering delay, never handing out corrupt pictures; null
  // with `error` saying why when libavcodec has no H.264 decoder or cannot open it.
  H264Context* (*open)(const char*& error);
  void (*close)(H264Context* context);
  // One access unit stamped with `pts`; null `data` ends the stream (draining).
  H264Status (*send)(H264Context& context, const uint8_t* data, std::size_t size, int64_t pts);
  // The next picture (ok), none, damaged or fatal.
  H264Status (*receive)(H264Context& context, H264Picture*& picture);
  // Drops what the decoder holds; it takes a stream again from the next IDR picture.
  void (*flush)(H264Context& context);
  void (*free_picture)(const H264Picture* picture);
  // width x height x 3 bytes, R G B order; false when the conversion failed.
  bool (*to_rgb)(const H264Picture& picture, uint8_t* rgb);
  bool (*available)();
};

}  // namespace ostrelws

inline constexpr const char* H264_MODULE_FILE = "libostrel_h264.so";
inline constexpr const char* H264_MODULE_ENTRY = "ostrel_h264_module";
extern "C" const ostrelws::H264Module* ostrel_h264_module();
