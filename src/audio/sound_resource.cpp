/*
 * Cuts an uploaded sound into frames of equal size and trims the list to a playing window. The
 * divisions round down, so bytes at the end that do not fill a frame are left out.
 */
#include "audio/sound_resource.h"

#include <algorithm>
#include <cstring>

namespace ostrelws {

namespace {

// Header plus CRC, 11 + 4. Below this the unsigned subtractions in split_sound_resource would wrap
// to huge counts.
constexpr std::size_t MIN_RESOURCE_BYTES = 15;
constexpr std::size_t CRC_BYTES = 4;
constexpr std::size_t HEADER_BYTES = 11;
constexpr std::size_t FRAME_SIZE_OFFSET = 10;
constexpr char MAGIC[4] = {'L', 'C', '3', 'F'};

std::vector<Bytes> cut_frames(ByteView data, std::size_t first, std::size_t count, std::size_t size) {
  std::vector<Bytes> frames;
  frames.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(first + i * size);
    frames.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(size));
  }
  return frames;
}

}  // namespace

std::vector<Bytes> split_sound_resource(ByteView data) {
  if (data.size() < MIN_RESOURCE_BYTES) return {};
  if (std::memcmp(data.data(), MAGIC, sizeof MAGIC) == 0) {
    const std::size_t size = data[FRAME_SIZE_OFFSET];
    if (size == 0) return {};
    // With 100 bytes and frame size 40, 85 bytes remain for frames: two are cut and 5 bytes are
    // left over.
    return cut_frames(data, HEADER_BYTES, (data.size() - CRC_BYTES - HEADER_BYTES) / size, size);
  }
  return cut_frames(data, 0, (data.size() - CRC_BYTES) / HEADERLESS_SOUND_FRAME_BYTES, HEADERLESS_SOUND_FRAME_BYTES);
}

std::vector<Bytes> sound_window(std::vector<Bytes> frames, int offset_ms, int duration_ms) {
  if (offset_ms > 0) {
    // An offset of 25 ms drops two frames, and one past the end drops them all.
    const auto drop = std::min(frames.size(), static_cast<std::size_t>(offset_ms / 10));
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  if (duration_ms > 0) frames.resize(std::min(frames.size(), static_cast<std::size_t>(duration_ms / 10)));
  return frames;
}

}  // namespace ostrelws
