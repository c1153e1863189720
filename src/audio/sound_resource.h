#pragma once
// Short sounds the phone uploads into the SOUND cache: LC3 frames behind an "LC3F" header
// (or headerless 40-byte frames), followed by alignment and a CRC the speaker ignores.
#include <vector>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr int HEADERLESS_SOUND_FRAME_BYTES = 40;

// The resource's LC3 frames in order; none when it is too short or names frame size 0.
std::vector<Bytes> split_sound_resource(ByteView data);

// A PLAY_SOUND's window in 10 ms frames: offset_ms > 0 drops its first offset / 10
// frames, duration_ms > 0 keeps at most duration / 10 of the rest.
std::vector<Bytes> sound_window(std::vector<Bytes> frames, int offset_ms, int duration_ms);

}  // namespace ostrelws
