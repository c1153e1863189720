#include "audio/mic_frame.h"

#include <algorithm>

#include <fmt/format.h>

#include "audio/pcm16.h"
#include "base/debug_log.h"

namespace ostrelws {

namespace {

// The largest length that the packet's single length byte can hold.
constexpr std::size_t MAX_MIC_PACKET_FRAME = 255;

}  // namespace

Bytes download_mic_packet(int opcode, ByteView lc3_frame) {
  Bytes packet(2 + lc3_frame.size());
  packet[0] = static_cast<uint8_t>(opcode);
  packet[1] = static_cast<uint8_t>(lc3_frame.size());
  std::copy(lc3_frame.begin(), lc3_frame.end(), packet.begin() + 2);
  return packet;
}

std::string mic_ops_text(const std::set<int>& ops) {
  std::string text = "[";
  for (const int op : ops) {
    if (text.size() > 1) text += ", ";
    text += fmt::format("'{:#x}'", op);
  }
  return text + "]";
}

std::optional<Bytes> encode_mic_frame(DebugLog& log, Lc3Encoder& encoder, ByteView pcm, int out_bytes) {
  Bytes packet;
  try {
    const std::vector<int16_t> samples = pcm_to_samples(pcm);
    packet = encoder.encode(std::span<const int16_t, LC3_FRAME_SAMPLES>(samples.data(), LC3_FRAME_SAMPLES), out_bytes);
  } catch (const std::exception& e) {
    log(fmt::format("MIC: LC3 encode error: {}", e.what()));
    return std::nullopt;
  }
  if (packet.empty()) {
    log("MIC: Encoder returned empty packet");
    return std::nullopt;
  }
  if (packet.size() > MAX_MIC_PACKET_FRAME) {
    log(fmt::format("MIC PACKET TOO LARGE: {}", packet.size()));
    return std::nullopt;
  }
  return packet;
}

}  // namespace ostrelws
