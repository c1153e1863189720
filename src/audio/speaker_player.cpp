/*
 * Plays queued LC3 frames on a playback thread that is replaced at each new start. start links a
 * new run to the one before it, play fills that run's queue, and playback joins the older thread
 * before it opens the output and decodes. stop flags the run and wakes its thread without waiting;
 * join does the waiting. Volume, level and the time of the last frame are atomics, since the event
 * loop and the playback thread share them.
 */
#include "audio/speaker_player.h"

#include <array>

#include <fmt/format.h>

#include "audio/host_audio.h"
#include "audio/lc3_codec.h"
#include "audio/pcm16.h"
#include "audio/pcm_frame.h"
#include "audio/thread_name.h"
#include "audio/wav_file_output.h"
#include "base/debug_log.h"

namespace ostrelws {

namespace {

// The longest a playback thread waits on an empty queue before it looks at its stop flag again.
constexpr auto QUEUE_WAIT = std::chrono::milliseconds(100);

}  // namespace

SpeakerPlayer::SpeakerPlayer(DebugLog& log, const Clock& clock, AudioRoute output)
    : log_(log), clock_(clock), route_(std::move(output)) {}

// The order matters: join would wait for threads that nobody had told to end, and destroying a
// thread that is still joinable terminates the process.
SpeakerPlayer::~SpeakerPlayer() {
  stop();
  join();
}

bool SpeakerPlayer::is_playing(double window_s) const {
  // Before the first frame the last play time is minus infinity, so the age is infinite and the
  // result false.
  return enabled_ && clock_.monotonic_s() - last_play_time_ < window_s;
}

// A run can end by itself, as after a failed write, while enabled_ is still true; `done` lets
// start replace it.
bool SpeakerPlayer::running() const { return enabled_ && run_ && !run_->done; }

void SpeakerPlayer::start(int volume) {
  set_volume(volume);
  if (running()) return;
  auto run = std::make_shared<PlaybackRun>();
  // Set before the thread exists, because that thread reads it first. The lambda's own shared_ptr
  // keeps the run alive for as long as its thread needs it.
  run->previous = run_;
  run->thread = std::thread([this, run] { playback(*run); });
  run_ = std::move(run);
  enabled_ = true;
  log_(fmt::format("SPEAKER_START volume={}", volume_.load()));
}

void SpeakerPlayer::set_volume(int volume) { volume_ = std::clamp(volume, 0, 100); }

void SpeakerPlayer::play(ByteView frame) {
  if (!enabled_ || frame.empty()) return;
  // run_ is set whenever enabled_ is true, since start assigns it first and stop keeps it.
  run_->frames.push_dropping_oldest(Bytes(frame.begin(), frame.end()));
}

void SpeakerPlayer::reset() {
  if (run_) run_->frames.clear();
  farend_.clear();
  level_ = 0.0;
}

void SpeakerPlayer::stop() {
  if (!enabled_) return;
  enabled_ = false;
  run_->stop = true;
  run_->frames.clear();
  // Clearing the queue first makes room for this marker, which wakes a waiting thread before its
  // 100 ms are up.
  run_->frames.try_push(std::nullopt);
  level_ = 0.0;
  stop_all_sounds();
  log_(fmt::format("SPEAKER_STOP frames={}", run_->frames_played.load()));
}

void SpeakerPlayer::join() {
  std::vector<std::shared_ptr<SoundFeed>> feeds;
  {
    std::lock_guard guard(lock_);
    // Taken out under the lock but joined without it, so a feeder that needs lock_ to finish
    // cannot deadlock with this call.
    feeds.swap(feeds_);
  }
  for (const auto& feed : feeds) feed->thread.join();
  // Each run joined the one before it when it began.
  if (run_ && run_->thread.joinable()) run_->thread.join();
}

void SpeakerPlayer::enable_farend_capture(bool on) {
  farend_capture_ = on;
  if (!on) farend_.clear();
}

std::optional<Bytes> SpeakerPlayer::get_farend_block() { return farend_.try_pop(); }

std::shared_ptr<AudioOutput> SpeakerPlayer::open_output() {
  switch (route_.kind) {
    case AudioRoute::Kind::file: {
      // A failed open leaves file_output_ empty, so the next run tries again.
      if (!file_output_) {
        try {
          file_output_ = std::make_shared<WavFileOutput>(route_.file);
        } catch (const std::exception& e) {
          log_(fmt::format("SPEAKER: cannot write speaker file {} ({}); frames are dropped silently",
                           route_.file.string(), e.what()));
        }
      }
      return file_output_;
    }
    case AudioRoute::Kind::host:
      try {
        return open_host_output();
      } catch (const AudioLibraryError& e) {
        log_(fmt::format("SPEAKER: host audio unavailable ({}); frames are discarded. Install PortAudio "
                         "(e.g. 'sudo apt install libportaudio2') for speaker output",
                         e.what()));
      } catch (const std::exception& e) {
        log_(fmt::format("SPEAKER: audio output failed to open ({}); frames are dropped silently", e.what()));
      }
      return nullptr;
    case AudioRoute::Kind::none:
      log_("SPEAKER: no audio output; frames are dropped silently");
      return nullptr;
  }
  return nullptr;
}

void SpeakerPlayer::playback(PlaybackRun& run) {
  set_thread_name("SpeakerPlayer");
  if (run.previous) {
    run.previous->thread.join();
    // Releasing the joined run keeps the chain of old runs from growing with each restart.
    run.previous.reset();
  }
  try {
    Lc3Decoder decoder;
    if (const std::shared_ptr<AudioOutput> output = open_output()) {
      play_frames(run, decoder, *output);
    } else {
      discard_frames(run);
    }
  } catch (const std::exception& e) {
    log_(fmt::format("Speaker loop error: {}", e.what()));
  }
  // A frame in flight at `stop` may have metered after it; nothing plays now.
  level_ = 0.0;
  run.done = true;
}

void SpeakerPlayer::play_frames(PlaybackRun& run, Lc3Decoder& decoder, AudioOutput& output) {
  std::array<int16_t, SPEAKER_FRAME_SAMPLES> pcm{};
  double last_log = clock_.monotonic_s();
  while (!run.stop) {
    // The outer optional is empty on a timeout, the inner one is empty for the stop marker.
    std::optional<std::optional<Bytes>> item = run.frames.pop_for(QUEUE_WAIT);
    if (!item) continue;
    if (!*item || run.stop) break;
    try {
      decoder.decode(**item, pcm);
    } catch (const std::exception& e) {
      log_(fmt::format("SPEAKER: LC3 decode error: {}", e.what()));
      continue;
    }
    apply_volume(pcm, volume_);
    // Taken after the volume step, so the echo canceller's reference matches what the device is
    // given.
    if (farend_capture_) farend_.push_dropping_oldest(samples_to_pcm(pcm));
    level_ = smooth_level(level_, frame_rms(pcm));
    try {
      output.write(pcm);
    } catch (const std::exception& e) {
      log_(fmt::format("SPEAKER: output write failed ({}); playback ends", e.what()));
      // Leaves enabled_ true; playback then marks the run done, and a later start opens the output
      // again.
      break;
    }
    ++run.frames_played;
    const double now = clock_.monotonic_s();
    last_play_time_ = now;
    if (now - last_log >= 1.0) {
      last_log = now;
      log_(fmt::format("SPEAKER: played {} frames (vol={} level={:.3f} queue={})", run.frames_played.load(),
                       volume_.load(), level_.load(), run.frames.size()));
    }
  }
}

// Keeps emptying the queue so that a sound feeder waiting for room can go on. Nothing is counted
// or stamped as played, so is_playing does not react to these frames.
void SpeakerPlayer::discard_frames(PlaybackRun& run) {
  while (!run.stop) {
    std::optional<std::optional<Bytes>> item = run.frames.pop_for(QUEUE_WAIT);
    if (item && !*item) break;
  }
}

}  // namespace ostrelws
