#pragma once
// The GFWX encoder in the native library libgfwx_sim, found and loaded at run time. A
// missing or broken library leaves the encoder unavailable; it never stops the program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "camera/frame_metadata.h"
#include "base/bytes.h"
#include "base/native_library.h"

namespace ostrelws {

using GfwxEncodeFn = int32_t (*)(int32_t quality, const uint16_t* samples, uint32_t width, uint32_t height,
                                 uint32_t row_stride, uint8_t* output, int32_t output_capacity,
                                 const uint32_t* metadata, uint32_t metadata_count);

// Where the library is looked for, directory by directory: the configured folder
// (OSTRELWS_NATIVE_LIB_DIR, when set), then native/ beside the program, then native/ beside the program's folder; on
// Linux the .so name first.
std::vector<std::filesystem::path> gfwx_library_candidates(const std::optional<std::filesystem::path>& env_dir,
                                                           const std::filesystem::path& program_dir);

class DebugLog;

class GfwxEncoder {
 public:
  // Loads the first of `candidates` that exists, saying in `log` how that went.
  GfwxEncoder(DebugLog& log, const std::vector<std::filesystem::path>& candidates);
  GfwxEncoder(const GfwxEncoder&) = delete;
  GfwxEncoder& operator=(const GfwxEncoder&) = delete;

  bool is_available() const { return encode_ != nullptr; }

  // `mosaic` holds w x h cells of 8-bit values; the quality is clamped to 1..1024.
  // Throws std::runtime_error when unavailable, on a wrong mosaic size or a failed encode.
  Bytes encode_bayer_gfwx(const std::vector<uint16_t>& mosaic, int w, int h, int quality,
                          const FrameMetadata& meta_words) const;

 private:
  NativeLibrary library_;
  GfwxEncodeFn encode_ = nullptr;
};

}  // namespace ostrelws
