/*
 * Computes frame times purely from its arguments; the caller keeps each result as the next call's
 * `previous`.
 */
#include "audio/frame_clock.h"

#include <algorithm>

namespace ostrelws {

AudioClock::time_point next_capture_time(AudioClock::time_point previous, AudioClock::time_point now) {
  const AudioClock::time_point due = previous + AUDIO_FRAME_PERIOD;
  // A frame due at 10 ms stays due until 210 ms; at 211 ms the schedule restarts from now.
  return due + CAPTURE_BACKLOG < now ? now : due;
}

AudioClock::time_point play_end_time(AudioClock::time_point previous_end, AudioClock::time_point now) {
  return std::max(previous_end, now) + AUDIO_FRAME_PERIOD;
}

}  // namespace ostrelws
