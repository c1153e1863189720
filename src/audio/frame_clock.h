#pragma once
// Real-time pace of 10 ms frames where no device sets it: the audio files that stand in
// for the host's devices, and the microphone's silent uplink.
#include <chrono>

namespace ostrelws {

using AudioClock = std::chrono::steady_clock;

inline constexpr AudioClock::duration AUDIO_FRAME_PERIOD = std::chrono::milliseconds(10);
// How far a reader may fall behind a capturing device before frames are lost, as a host
// input's buffer would overflow; within it the reader catches up without losing any.
inline constexpr AudioClock::duration CAPTURE_BACKLOG = std::chrono::milliseconds(200);

// When the frame after the one due at `previous` is captured: one period later, or `now`
// when that is more than the backlog behind.
AudioClock::time_point next_capture_time(AudioClock::time_point previous, AudioClock::time_point now);

// When a frame written at `now` has finished playing: one period after the frames still
// playing (ending at `previous_end`), or after now when they have ended.
AudioClock::time_point play_end_time(AudioClock::time_point previous_end, AudioClock::time_point now);

}  // namespace ostrelws
