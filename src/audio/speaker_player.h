#pragma once
// The glasses' speaker for one phone connection: LC3 frames streamed by the phone or fed
// from cached sounds are decoded and played at real-time pace on one playback thread,
// metered for the dashboard and, while the microphone's echo canceller asks, handed to it
// as the far-end reference. Without an output it accepts and discards frames.
//
// All calls but `join` come from the event loop and never wait for a thread: a stopped
// run ends on its own, and the next run plays only once it has ended.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio/audio_device.h"
#include "audio/bounded_queue.h"
#include "base/bytes.h"
#include "base/clock.h"

namespace ostrelws {

inline constexpr int SPEAKER_SR = 16000;
inline constexpr int SPEAKER_FRAME_SAMPLES = 160;
inline constexpr int SPEAKER_FRAME_BYTES = 320;
inline constexpr int SPEAKER_FRAME_US = 10000;
// Frames in the play queue and in the far-end queue: 2 s of audio each.
inline constexpr std::size_t MAX_QUEUE_FRAMES = 200;
inline constexpr double SPEAKER_PLAYING_WINDOW_S = 0.25;

class DebugLog;
class Lc3Decoder;

class SpeakerPlayer {
 public:
  // Plays into `output`; when that cannot be opened, frames are discarded. What goes wrong
  // is written to `log`; `clock` stamps the frames played. Both must outlive the speaker.
  SpeakerPlayer(DebugLog& log, const Clock& clock, AudioRoute output);
  ~SpeakerPlayer();
  SpeakerPlayer(const SpeakerPlayer&) = delete;
  SpeakerPlayer& operator=(const SpeakerPlayer&) = delete;

  bool enabled() const { return enabled_; }
  int volume() const { return volume_; }
  double level() const { return level_; }
  // By the newest run.
  int64_t frames_played() const { return run_ ? run_->frames_played.load() : 0; }
  // Enabled, and a frame went to the device less than `window_s` ago: the echo gate.
  bool is_playing(double window_s = SPEAKER_PLAYING_WINDOW_S) const;

  // Sets the volume and, unless it plays already, switches on with a new playback thread.
  void start(int volume);
  // Clamped to 0..100.
  void set_volume(int volume);
  // Queues one LC3 frame while enabled; a full queue loses its oldest frame.
  void play(ByteView frame);
  // The phone's stream reset: both queues emptied, level 0.
  void reset();
  void stop();
  // Waits for the threads of a stopped speaker to end. Blocking: call it after `stop`,
  // off the event loop, when nothing else calls the speaker any more.
  void join();

  // While on, every played frame (after volume) is kept for the echo canceller; switching
  // off forgets the kept ones.
  void enable_farend_capture(bool on);
  // The oldest kept frame (320 bytes), or none.
  std::optional<Bytes> get_farend_block();

  // Plays a cached SOUND resource on `slot`, replacing what that slot played, starting the
  // speaker when it is off. Frames are fed without loss, waiting for room in the queue.
  void play_sound_resource(int slot, ByteView data, bool repeat = false, int offset_ms = 0, int duration_ms = 0);
  void stop_sound_slot(int slot);
  void stop_all_sounds();

 private:
  // One playback thread with its own queue and stop flag, so a run that outlives `stop`
  // never takes the next run's frames nor resumes. A run plays only after the run before
  // it ended, so a device or the speaker file is never written by two runs at once.
  struct PlaybackRun {
    std::shared_ptr<PlaybackRun> previous;  // joined by this run's thread before it plays
    BoundedQueue<std::optional<Bytes>> frames{MAX_QUEUE_FRAMES};  // none: the stop marker
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<int64_t> frames_played{0};
    std::thread thread;
  };

  // One feeder thread of a cached sound, bound to the playback thread it feeds.
  struct SoundFeed {
    std::shared_ptr<std::atomic<bool>> stop;  // the slot's stop event
    std::shared_ptr<PlaybackRun> run;
    std::atomic<bool> done{false};
    std::thread thread;
  };

  bool running() const;
  void playback(PlaybackRun& run);
  // The device for one run of the playback thread, or none (logged) to discard frames.
  std::shared_ptr<AudioOutput> open_output();
  void play_frames(PlaybackRun& run, Lc3Decoder& decoder, AudioOutput& output);
  void discard_frames(PlaybackRun& run);
  void feed_sound(int slot, const std::vector<Bytes>& frames, bool repeat, SoundFeed& feed);
  // Joins the feeder threads that ended; the caller holds `lock_`.
  void join_finished_feeds();

  DebugLog& log_;
  const Clock& clock_;
  const AudioRoute route_;
  std::atomic<bool> enabled_{false};
  std::atomic<int> volume_{80};
  std::atomic<double> level_{0.0};
  // Monotonic seconds; none played yet is infinitely long ago.
  std::atomic<double> last_play_time_{-std::numeric_limits<double>::infinity()};
  std::atomic<bool> farend_capture_{false};
  BoundedQueue<Bytes> farend_{MAX_QUEUE_FRAMES};

  std::shared_ptr<PlaybackRun> run_;  // the newest run, kept after `stop` for `join`
  // A speaker file stays open across runs; only the running run touches it.
  std::shared_ptr<AudioOutput> file_output_;

  std::mutex lock_;  // guards the two below
  std::map<int, std::shared_ptr<std::atomic<bool>>> slot_stops_;
  std::vector<std::shared_ptr<SoundFeed>> feeds_;
};

}  // namespace ostrelws
