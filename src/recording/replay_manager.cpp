/*
 * Moves a position, current_batch_index_, through the loaded steps and queues the commands passed
 * on the way. While playing, the thread in run() calls release_pass(), which queues packets as
 * they fall due; seek() and step() pause and queue the steps up to their target directly. mutex_
 * guards the log, position, anchor and speed for both sides, and the _locked and private helpers
 * expect it to be held. play() and stop() change state under the lock and then notify the clock to
 * wake the player.
 */
#include "recording/replay_manager.h"

#include <algorithm>
#include <utility>

#include "recording/replay_seek_map.h"

namespace ostrelws {

ReplayManager::ReplayManager(RenderQueue& queue) : queue_(queue), clock_(monotonic_clock_) {}

ReplayManager::ReplayManager(RenderQueue& queue, ReplayClock& clock) : queue_(queue), clock_(clock) {}

ReplayManager::~ReplayManager() { stop(); }

void ReplayManager::start() {
  std::lock_guard lock(mutex_);
  // running_ does not become true again after stop(), so a later start() does nothing.
  if (thread_.joinable() || !running_) return;
  thread_ = std::thread([this] { run(); });
}

void ReplayManager::stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  clock_.notify();
  // Joined without the lock, which the player needs to take again before it can leave its loop.
  if (thread_.joinable()) thread_.join();
}

void ReplayManager::set_speed(double speed) {
  std::lock_guard lock(mutex_);
  if (!is_paused_) {
    // Re-anchored where the log stands, so the new speed takes over from here without a jump.
    const double now = clock_.now_s();
    // Must come before the speed changes, since timeline() carries the old one. Anchored at wall
    // 100 and log 20 with speed 1, the log stands at 30 at wall 110; the new anchor is that pair.
    anchor_ = {.wall = now, .log = timeline().log_time_at(now)};
  }
  playback_speed_ = sane_speed(speed);
  publish_timeline();
}

double ReplayManager::speed() const {
  std::lock_guard lock(mutex_);
  return playback_speed_;
}

std::vector<nlohmann::ordered_json> ReplayManager::load(const std::filesystem::path& path) {
  {
    std::lock_guard lock(mutex_);
    is_paused_ = true;
    current_batch_index_ = -1;
    publish_timeline();
  }
  // Read without the lock, so other calls are not held up by a large file.
  ReplayLog log = read_replay_log(path);
  std::vector<nlohmann::ordered_json> display = log.display;
  install(std::move(log));
  return display;
}

void ReplayManager::install(ReplayLog log) {
  std::lock_guard lock(mutex_);
  is_paused_ = true;
  current_batch_index_ = -1;
  log_ = std::move(log);
  queue_.clear();
  // Pushed after clear(), which would drop it too.
  queue_.push(RenderReset{});
  publish_timeline();
}

bool ReplayManager::play() {
  {
    std::lock_guard lock(mutex_);
    if (log_.steps.empty()) return false;
    is_paused_ = false;
    const size_t first = static_cast<size_t>(std::max<int64_t>(current_batch_index_ + 1, 0));
    // The next step's time is set to now, so play starts at once, whatever gap the log has there.
    // After the last step there is none, and the player's next pass pauses again.
    if (first < log_.steps.size()) anchor_.log = log_.steps[first].ts;
    anchor_.wall = clock_.now_s();
    publish_timeline();
  }
  clock_.notify();
  return true;
}

void ReplayManager::pause() {
  std::lock_guard lock(mutex_);
  is_paused_ = true;
  publish_timeline();
}

std::string ReplayManager::loaded_name() const {
  std::lock_guard lock(mutex_);
  return log_.name;
}

ReplayLog ReplayManager::loaded_log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void ReplayManager::close() {
  std::lock_guard lock(mutex_);
  is_paused_ = true;
  current_batch_index_ = -1;
  log_ = ReplayLog{};
  queue_.clear();
  publish_timeline();
}

void ReplayManager::seek(int64_t target) {
  std::lock_guard lock(mutex_);
  seek_locked(target);
}

void ReplayManager::step(int64_t direction) {
  std::lock_guard lock(mutex_);
  is_paused_ = true;
  seek_locked(current_batch_index_ + direction);
}

int64_t ReplayManager::step_for_row(int64_t row) const {
  std::lock_guard lock(mutex_);
  return seek_step_for_row(log_.display, row);
}

bool ReplayManager::has_steps() const {
  std::lock_guard lock(mutex_);
  return !log_.steps.empty();
}

size_t ReplayManager::batch_count() const {
  std::lock_guard lock(mutex_);
  return log_.packets.size();
}

int64_t ReplayManager::current_batch_index() const {
  std::lock_guard lock(mutex_);
  return current_batch_index_;
}

bool ReplayManager::is_paused() const {
  std::lock_guard lock(mutex_);
  return is_paused_;
}

void ReplayManager::seek_locked(int64_t target) {
  is_paused_ = true;
  if (log_.steps.empty()) return;
  target = std::clamp<int64_t>(target, -1, static_cast<int64_t>(log_.steps.size()) - 1);
  queue_.clear();
  publish_timeline();
  if (target == current_batch_index_) return;
  int64_t next = current_batch_index_ + 1;
  if (target < current_batch_index_) {
    queue_.push(RenderReset{});
    next = 0;
  }
  // Whole packets as they arrived, cut at the target; only the last piece is drawn.
  while (next <= target) {
    const ReplayPacket& packet = log_.packets[log_.step_packet[static_cast<size_t>(next)]];
    const int64_t last = std::min(packet.last, target);
    queue_steps(next, last, last == target);
    next = last + 1;
  }
  current_batch_index_ = target;
}

void ReplayManager::queue_steps(int64_t first, int64_t last, bool render) {
  RenderBatch batch{.commands = {}, .render = render, .index = last};
  for (int64_t i = first; i <= last; ++i) batch.commands.push_back(log_.steps[static_cast<size_t>(i)].data);
  queue_.push(std::move(batch));
}

ReplayTimeline ReplayManager::timeline() const {
  return {.playing = !is_paused_, .anchor = anchor_, .speed = playback_speed_};
}

void ReplayManager::publish_timeline() { queue_.push(timeline()); }

void ReplayManager::set_on_finished(std::function<void()> on_finished) { on_finished_ = std::move(on_finished); }

double ReplayManager::release_pass() {
  // The cap ends a long run of due packets, so that run() can let other callers have the lock.
  for (int released = 0; released < REPLAY_RELEASES_PER_PASS; ++released) {
    const int64_t next = current_batch_index_ + 1;
    if (next >= static_cast<int64_t>(log_.steps.size())) {
      is_paused_ = true;
      publish_timeline();
      // Runs with mutex_ held, so the callback must not call the manager's locking methods on this
      // thread.
      if (on_finished_) on_finished_();
      return 0.0;
    }
    const ReplayPacket& packet = log_.packets[log_.step_packet[static_cast<size_t>(next)]];
    const double wait = release_wait(anchor_, clock_.now_s(), playback_speed_, packet.ts);
    // A wait of 0.003 s counts as due; one of 2 s returns 0.1 and is worked out afresh on the next
    // pass.
    if (wait > REPLAY_MIN_SLEEP_S) return std::min(wait, REPLAY_MAX_SLEEP_S);
    // Starts at next, not packet.first: after a seek into the middle of a packet only its rest is
    // released.
    queue_steps(next, packet.last, true);
    current_batch_index_ = packet.last;
  }
  return 0.0;
}

void ReplayManager::run() {
  std::unique_lock lock(mutex_);
  while (running_) {
    if (is_paused_ || log_.steps.empty()) {
      // Until play, a new speed or stop wakes it.
      clock_.wait_for(lock, REPLAY_UNTIL_WOKEN);
      continue;
    }
    const double sleep_s = release_pass();
    // Sleeping on the condition lets pause, seek and close in at once.
    if (sleep_s > 0.0) {
      clock_.wait_for(lock, sleep_s);
    } else {
      // Without a sleep nothing else would release the lock between passes, and pause or seek
      // could be kept waiting.
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
  }
}

}  // namespace ostrelws
