#pragma once
// Plays a loaded command log into the render queue: a player thread releases the phone
// packets at their recorded pace, and seeks slice the prepared steps on demand. Every
// change of play, pause, position or speed also queues the replay's timeline, which the
// scene's animation clock follows. The scene itself is only touched by the render pump.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "recording/render_queue.h"
#include "recording/replay_clock.h"
#include "recording/replay_log.h"
#include "recording/replay_pacing.h"

namespace ostrelws {

inline constexpr int REPLAY_RELEASES_PER_PASS = 200;
inline constexpr double REPLAY_MAX_SLEEP_S = 0.1;
inline constexpr double REPLAY_MIN_SLEEP_S = 0.005;

class ReplayManager {
 public:
  // Paces by the monotonic clock.
  explicit ReplayManager(RenderQueue& queue);
  // Paces by `clock`, which must outlive the manager.
  ReplayManager(RenderQueue& queue, ReplayClock& clock);
  ~ReplayManager();  // stops and joins the player
  ReplayManager(const ReplayManager&) = delete;
  ReplayManager& operator=(const ReplayManager&) = delete;

  // Starts the player thread unless it runs.
  void start();
  // Ends the player thread for good (shutdown).
  void stop();

  // Called on the player thread when it has released the last step and paused itself.
  // Set before start().
  void set_on_finished(std::function<void()> on_finished);

  // While playing, the log goes on from where it stands at the new speed.
  void set_speed(double speed);
  double speed() const;

  // Pauses at "nothing applied", then reads and installs the log; returns its list.
  // Throws std::runtime_error when the file cannot be read.
  std::vector<nlohmann::ordered_json> load(const std::filesystem::path& path);
  void install(ReplayLog log);
  // False when nothing is loaded.
  bool play();
  void pause();
  // Drops the loaded log and anything queued; the player stays for later loads.
  void close();
  // Always ends paused; `target` is a step index, clamped to -1 .. last step.
  void seek(int64_t target);
  void step(int64_t direction);

  // The step a seek to row `row` of the replay list goes to.
  int64_t step_for_row(int64_t row) const;

  // The loaded file's name; empty when nothing is loaded.
  std::string loaded_name() const;
  // A copy of the loaded log, for work that replays it elsewhere (a video export).
  ReplayLog loaded_log() const;
  bool has_steps() const;
  size_t batch_count() const;
  int64_t current_batch_index() const;
  bool is_paused() const;

 private:
  void run();
  // Releases due packets; returns how long to sleep before the next pass.
  double release_pass();
  void queue_steps(int64_t first, int64_t last, bool render);
  void seek_locked(int64_t target);
  ReplayTimeline timeline() const;
  void publish_timeline();

  RenderQueue& queue_;
  MonotonicReplayClock monotonic_clock_;  // declared before clock_, which may refer to it
  ReplayClock& clock_;
  mutable std::mutex mutex_;
  ReplayLog log_;
  int64_t current_batch_index_ = -1;
  bool is_paused_ = true;
  double playback_speed_ = 1.0;
  PlayAnchor anchor_;
  bool running_ = true;
  std::function<void()> on_finished_;
  std::thread thread_;
};

}  // namespace ostrelws
