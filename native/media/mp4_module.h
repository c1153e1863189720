#pragma once
// libostrel_mp4: libx264 through libavcodec, libavformat's MP4 muxer and libswscale's
// conversion to yuv420p, loaded when the first video is exported. Only the calls into those
// libraries live here; what goes into the video is decided by the caller.
#include <cstdint>

namespace ostrelws {

struct Mp4File;

struct Mp4Module {
  // Creates the file for RGBA pictures of w x h (both even) at `fps`. Throws
  // std::runtime_error saying why when the file, the encoder or the muxer fails; a file
  // it had begun is removed then, one it had not reached is left alone.
  Mp4File* (*create)(const char* path, int w, int h, int fps);
  // One picture, w x h x 4 bytes, R G B A order; throws std::runtime_error.
  void (*add)(Mp4File& file, const uint8_t* rgba);
  // Writes what the encoder holds back and closes the file; throws std::runtime_error.
  void (*finish)(Mp4File& file);
  // Frees the state; a file that was not finished is left as it stands.
  void (*close)(Mp4File* file);
};

}  // namespace ostrelws

inline constexpr const char* MP4_MODULE_FILE = "libostrel_mp4.so";
inline constexpr const char* MP4_MODULE_ENTRY = "ostrel_mp4_module";
extern "C" const ostrelws::Mp4Module* ostrel_mp4_module();
