/*
 * Finds a native encoder library, resolves its entry point, and wraps each call to it in size
 * checks. The constructor logs a failure and leaves encode_ null, which is_available reads;
 * encode_bayer_gfwx then throws instead of calling through it.
 */
#include "camera/gfwx_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "base/native_library.h"
#include "base/util.h"

namespace ostrelws {

namespace fs = std::filesystem;

namespace {

constexpr const char* LIBRARY_NAMES[] = {"libgfwx_sim.so", "libgfwx_sim.dylib", "libgfwx_sim.dll"};
constexpr const char* ENCODE_SYMBOL = "gfwx_encode_with_meta";
constexpr int QUALITY_MIN = 1;
constexpr int QUALITY_MAX = 1024;
constexpr int OUTPUT_SLACK = 8192;

}  // namespace

std::vector<fs::path> gfwx_library_candidates(const std::optional<fs::path>& env_dir, const fs::path& program_dir) {
  std::vector<fs::path> candidates;
  // Directory order outranks name order: all the names in one folder come before any in the next.
  for (const fs::path& dir : native_library_dirs(env_dir, program_dir)) {
    for (const char* name : LIBRARY_NAMES) candidates.push_back(dir / name);
  }
  return candidates;
}

GfwxEncoder::GfwxEncoder(DebugLog& log, const std::vector<fs::path>& candidates) : library_(candidates) {
  const std::string lib_path = library_.path().string();
  switch (library_.state()) {
    case NativeLibrary::State::not_found:
      log(fmt::format("⚠️ GFWX encoder native library not found (checked {}) - camera encoding disabled",
                      library_.error()));
      return;
    case NativeLibrary::State::unloadable:
      log(fmt::format("⚠️ GFWX encoder native library could not be loaded from {}: {}", lib_path,
                      library_.error()));
      log(fmt::format("   Camera encoding disabled. To fix on macOS: xattr -d com.apple.quarantine {}", lib_path));
      return;
    case NativeLibrary::State::loaded:
      break;
  }
  std::string error;
  // The address lies inside the loaded library, so it may be used only while library_ keeps that
  // loaded. The cast cannot check the signature: GfwxEncodeFn has to match the library's function
  // exactly.
  encode_ = reinterpret_cast<GfwxEncodeFn>(library_.symbol(ENCODE_SYMBOL, error));
  if (encode_ == nullptr) {
    log(fmt::format("⚠️ GFWX encoder initialization failed: {} - camera encoding disabled", error));
    return;
  }
  log(fmt::format("✅ GFWX encoder loaded from {}", lib_path));
}

Bytes GfwxEncoder::encode_bayer_gfwx(const std::vector<uint16_t>& mosaic, int w, int h, int quality,
                                     const FrameMetadata& meta_words) const {
  if (!is_available()) throw std::runtime_error("GFWX encoder not available - dylib not loaded");
  // The signs are tested first because a negative size cast to size_t would become a huge number.
  if (w <= 0 || h <= 0 || mosaic.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    throw std::runtime_error(fmt::format("bayer must be uint16 {}x{}, got uint16 ({},)", h, w, mosaic.size()));
  }
  // Two bytes per sample plus slack: 640 x 480 gives 614400 + 8192 = 622592. The 64-bit product
  // cannot overflow int here, so the next line can refuse what would not fit the encoder's int32_t
  // capacity.
  const int64_t capacity = int64_t{w} * h * 2 + OUTPUT_SLACK;
  if (capacity > INT32_MAX) throw std::runtime_error(fmt::format("gfwx encode failed: {}x{} is too large", w, h));
  Bytes out(static_cast<std::size_t>(capacity));
  // The width is passed a second time as the row stride, because the mosaic's rows have no
  // padding.
  const int32_t size = encode_(std::clamp(quality, QUALITY_MIN, QUALITY_MAX), mosaic.data(), static_cast<uint32_t>(w),
                               static_cast<uint32_t>(h), static_cast<uint32_t>(w), out.data(),
                               static_cast<int32_t>(capacity), meta_words.data(),
                               static_cast<uint32_t>(meta_words.size()));
  // The result is the number of bytes written, and it is checked before it is used to shrink the
  // buffer.
  if (size <= 0 || size > capacity) throw std::runtime_error(fmt::format("gfwx encode failed: {}", size));
  out.resize(static_cast<std::size_t>(size));
  return out;
}

}  // namespace ostrelws
