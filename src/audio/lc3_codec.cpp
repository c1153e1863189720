/*
 * Wraps liblc3 encoder and decoder states in buffers owned by the C++ objects. The codec state
 * carries over from frame to frame, so each audio stream needs its own object, fed in order. Frame
 * sizes are checked before the library is called, and its failures become exceptions.
 */
#include "audio/lc3_codec.h"

#include <lc3.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ostrelws {

namespace {

// Rounds up to whole pointers: with 8-byte pointers, 9 bytes take two elements. liblc3 reports
// size 0 for parameters it does not support.
std::unique_ptr<void*[]> aligned_memory(unsigned bytes) {
  if (bytes == 0) throw std::runtime_error("liblc3 does not support 10 ms frames at 16 kHz");
  return std::make_unique<void*[]>((bytes + sizeof(void*) - 1) / sizeof(void*));
}

void check_frame_size(std::size_t n) {
  if (n < LC3_MIN_FRAME_BYTES || n > LC3_MAX_FRAME_BYTES) {
    throw std::invalid_argument("frame of " + std::to_string(n) + " bytes is outside " +
                                std::to_string(LC3_MIN_FRAME_BYTES) + ".." + std::to_string(LC3_MAX_FRAME_BYTES));
  }
}

}  // namespace

int lc3_out_bytes(int bitrate_kbps) {
  if (bitrate_kbps == 0) return 25;
  const int tenfold = bitrate_kbps * 10;
  int bytes = tenfold / 8;
  const int rest = tenfold % 8;
  // 20 kbit/s gives exactly 25. Ties go to the even neighbour: 18 gives 22.5 and stays 22, 22
  // gives 27.5 and becomes 28.
  if (rest > 4 || (rest == 4 && bytes % 2 == 1)) ++bytes;
  return std::clamp(bytes, 20, 96);
}

Lc3Encoder::Lc3Encoder() : memory_(aligned_memory(lc3_encoder_size(LC3_FRAME_US, LC3_SAMPLE_RATE))) {
  // The handle points into memory_, so it needs no release of its own and is valid only while that
  // buffer lives.
  encoder_ = lc3_setup_encoder(LC3_FRAME_US, LC3_SAMPLE_RATE, 0, memory_.get());
  if (encoder_ == nullptr) throw std::runtime_error("lc3_setup_encoder failed");
}

Bytes Lc3Encoder::encode(std::span<const int16_t, LC3_FRAME_SAMPLES> pcm, int out_bytes) {
  // A negative size becomes 0 and is rejected, instead of wrapping to a huge unsigned value.
  check_frame_size(static_cast<std::size_t>(std::max(out_bytes, 0)));
  Bytes out(static_cast<std::size_t>(out_bytes));
  if (lc3_encode(static_cast<lc3_encoder_t>(encoder_), LC3_PCM_FORMAT_S16, pcm.data(), 1, out_bytes, out.data()) != 0) {
    throw std::runtime_error("lc3_encode failed");
  }
  return out;
}

Lc3Decoder::Lc3Decoder() : memory_(aligned_memory(lc3_decoder_size(LC3_FRAME_US, LC3_SAMPLE_RATE))) {
  decoder_ = lc3_setup_decoder(LC3_FRAME_US, LC3_SAMPLE_RATE, 0, memory_.get());
  if (decoder_ == nullptr) throw std::runtime_error("lc3_setup_decoder failed");
}

void Lc3Decoder::decode(ByteView frame, std::span<int16_t, LC3_FRAME_SAMPLES> pcm) {
  check_frame_size(frame.size());
  // 1 means the frame was corrupt and concealed: the PCM is still usable.
  if (lc3_decode(static_cast<lc3_decoder_t>(decoder_), frame.data(), static_cast<int>(frame.size()),
                 LC3_PCM_FORMAT_S16, pcm.data(), 1) < 0) {
    throw std::runtime_error("lc3_decode failed");
  }
}

}  // namespace ostrelws
