// The speaker's cached sounds: one feeder thread per playing slot puts the sound's frames
// into its run's play queue, after the streamed frames already queued.
#include <fmt/format.h>

#include "audio/sound_resource.h"
#include "audio/speaker_player.h"
#include "audio/thread_name.h"
#include "base/debug_log.h"

namespace ostrelws {

namespace {

constexpr auto FEED_WAIT_STEP = std::chrono::milliseconds(100);

}  // namespace

void SpeakerPlayer::play_sound_resource(int slot, ByteView data, bool repeat, int offset_ms, int duration_ms) {
  // The old sound is told to stop before the new data is parsed, so a resource without frames
  // still silences the slot.
  stop_sound_slot(slot);
  std::vector<Bytes> frames = split_sound_resource(data);
  if (frames.empty()) {
    log_(fmt::format("PLAY_SOUND slot={}: no LC3 frames parsed from {} bytes", slot, data.size()));
    return;
  }
  frames = sound_window(std::move(frames), offset_ms, duration_ms);
  if (frames.empty()) return;
  if (!running()) start(volume_);
  // The length counts 10 ms a frame, so 150 frames are logged as 1500ms.
  log_(fmt::format("PLAY_SOUND slot={}: {} frames ({}ms) repeat={} vol={} -> speaker queue", slot, frames.size(),
                   frames.size() * 10, repeat ? "True" : "False", volume_.load()));
  auto feed = std::make_shared<SoundFeed>();
  feed->stop = std::make_shared<std::atomic<bool>>(false);
  // Ties the feed to the run current now; once that run is done the thread ends instead of moving
  // on to a later one.
  feed->run = run_;
  // Held until the feed is listed: the new thread needs this lock before it can set `done`, so it
  // cannot finish half registered.
  std::lock_guard guard(lock_);
  join_finished_feeds();
  slot_stops_[slot] = feed->stop;
  feed->thread = std::thread(
      [this, slot, frames = std::move(frames), repeat, feed] { feed_sound(slot, frames, repeat, *feed); });
  feeds_.push_back(std::move(feed));
}

void SpeakerPlayer::feed_sound(int slot, const std::vector<Bytes>& frames, bool repeat, SoundFeed& feed) {
  set_thread_name(fmt::format("SoundRes[{}]", slot));
  const std::atomic<bool>& stopped = *feed.stop;
  try {
    bool feeding = true;
    while (feeding && !stopped) {
      for (const Bytes& frame : frames) {
        // Feeding ends when the speaker is disabled, the run is done or the push returns false; a
        // repeat then does not begin another pass.
        feeding = enabled_ && !feed.run->done && feed.run->frames.push_waiting(frame, stopped, FEED_WAIT_STEP);
        if (!feeding) break;
      }
      feeding = feeding && repeat;
    }
  } catch (const std::exception& e) {
    log_(fmt::format("PLAY_SOUND slot={}: feed loop error: {}", slot, e.what()));
  }
  {
    std::lock_guard guard(lock_);
    const auto it = slot_stops_.find(slot);
    // A newer sound may have taken the slot meanwhile, so the entry is erased only while it still
    // holds this feed's own flag.
    if (it != slot_stops_.end() && it->second == feed.stop) slot_stops_.erase(it);
  }
  // Must stay after the locked block: play_sound_resource joins finished feeds while holding
  // lock_, and joining a thread that still wanted it would deadlock.
  feed.done = true;
}

void SpeakerPlayer::join_finished_feeds() {
  std::erase_if(feeds_, [](const std::shared_ptr<SoundFeed>& feed) {
    if (!feed->done) return false;
    feed->thread.join();
    return true;
  });
}

// Raises the flag and forgets the slot without waiting; the thread is joined later, through
// feeds_.
void SpeakerPlayer::stop_sound_slot(int slot) {
  std::lock_guard guard(lock_);
  const auto it = slot_stops_.find(slot);
  if (it == slot_stops_.end()) return;
  *it->second = true;
  slot_stops_.erase(it);
}

void SpeakerPlayer::stop_all_sounds() {
  std::lock_guard guard(lock_);
  for (auto& [slot, stop] : slot_stops_) *stop = true;
  slot_stops_.clear();
}

}  // namespace ostrelws
