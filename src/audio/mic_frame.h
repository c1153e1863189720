#pragma once
// The microphone uplink's frames and packets: 10 ms of 16 kHz mono PCM in, one LC3 frame
// out in a DOWNLOAD_MIC packet per active opcode.
#include <optional>
#include <set>
#include <string>

#include "audio/lc3_codec.h"
#include "base/bytes.h"

namespace ostrelws {

class DebugLog;

inline constexpr int MIC_SR = 16000;
inline constexpr int MIC_FRAME_SAMPLES = 160;
inline constexpr int MIC_FRAME_BYTES = 320;

// Opcode, frame length, frame; the frame is at most 255 bytes.
Bytes download_mic_packet(int opcode, ByteView lc3_frame);

// "['0x9', '0xc']": the active opcodes as the microphone's log lines list them.
std::string mic_ops_text(const std::set<int>& ops);

// One PCM frame of MIC_FRAME_BYTES encoded to `out_bytes`; none (written to `log`) when the
// encoder fails or its result cannot travel in a DOWNLOAD_MIC packet.
std::optional<Bytes> encode_mic_frame(DebugLog& log, Lc3Encoder& encoder, ByteView pcm, int out_bytes);

}  // namespace ostrelws
