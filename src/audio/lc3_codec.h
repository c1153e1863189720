#pragma once
// liblc3 for the glasses' audio: 10 ms frames of 16 kHz mono signed 16-bit PCM.
#include <cstdint>
#include <memory>
#include <span>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr int LC3_FRAME_US = 10000;
inline constexpr int LC3_SAMPLE_RATE = 16000;
inline constexpr int LC3_FRAME_SAMPLES = 160;

// Encoded frame size for the bitrate byte of a microphone enable (kbit/s): 0 means
// 20 kbit/s (25 bytes); else k x 10 / 8 rounded half to even, within 20..96 bytes.
int lc3_out_bytes(int bitrate_kbps);

class Lc3Encoder {
 public:
  Lc3Encoder();  // throws std::runtime_error when liblc3 refuses the setup
  // One frame of `out_bytes` (20..400); throws on a size liblc3 refuses.
  Bytes encode(std::span<const int16_t, LC3_FRAME_SAMPLES> pcm, int out_bytes);

 private:
  std::unique_ptr<void*[]> memory_;  // liblc3 wants pointer alignment
  void* encoder_ = nullptr;
};

class Lc3Decoder {
 public:
  Lc3Decoder();  // throws std::runtime_error when liblc3 refuses the setup
  // Fills `pcm` from one frame (20..400 bytes); throws on a frame liblc3 refuses.
  void decode(ByteView frame, std::span<int16_t, LC3_FRAME_SAMPLES> pcm);

 private:
  std::unique_ptr<void*[]> memory_;
  void* decoder_ = nullptr;
};

}  // namespace ostrelws
