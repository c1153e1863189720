#include "viewer/offline_replay.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "render/render_scene.h"
#include "render/scene_document.h"
#include "viewer/hud_sources.h"
#include "viewer/render_pump.h"
#include "viewer/scene_clock.h"
#include "viewer/snapshot_copy.h"
#include "viewer/snapshot_document.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {
namespace {

// The scene clock's rate: a frame every 1/60 s of log time while anything animates.
constexpr double CLOCK_FRAMES_PER_S = 60.0;

// Per packet, the moment the player releases it: its log time from the first packet on,
// never earlier than the packet before (a wall clock set back while recording). A packet
// without a time goes with the one before.
std::vector<double> packet_moments(const ReplayLog& log, double& start_ts) {
  start_ts = 0.0;
  for (const ReplayPacket& packet : log.packets) {
    if (packet.ts > 0) {
      start_ts = packet.ts;
      break;
    }
  }
  std::vector<double> moments;
  moments.reserve(log.packets.size());
  double last = 0.0;
  for (const ReplayPacket& packet : log.packets) {
    if (packet.ts > 0) last = std::max(last, packet.ts - start_ts);
    moments.push_back(last);
  }
  return moments;
}

double frame_moment(int64_t frame) { return static_cast<double>(frame) / CLOCK_FRAMES_PER_S; }

}  // namespace

OfflineReplay::OfflineReplay(ReplayLog log, std::FILE* log_output) : log_(std::move(log)), app_(log_output) {
  if (log_.steps.empty() || log_.packets.empty()) throw std::invalid_argument("the log holds no commands");
  moments_ = packet_moments(log_, start_ts_);
  clock_.set(start_ts_);
  // A replay playing from the first packet at speed 1: the animation clock reads the log's
  // time straight off the clock.
  RenderItem timeline = ReplayTimeline{.playing = true, .anchor = {start_ts_, start_ts_}, .speed = 1.0};
  apply_render_item(app_, timeline, clock_);
  std::lock_guard lock(app_.scene.lock);
  app_.scene.playback_mode = true;
}

double OfflineReplay::step_time(int64_t step) const {
  if (step < 0 || step >= step_count()) throw std::out_of_range("no step " + std::to_string(step) + " in the log");
  return moments_[log_.step_packet[static_cast<std::size_t>(step)]];
}

void OfflineReplay::clock_frame(int64_t frame) {
  clock_.set(start_ts_ + frame_moment(frame));
  std::lock_guard lock(app_.scene.lock);
  // Idle, the clock sleeps until the scene changes and then skips the frames it slept through.
  clock_woke_ = !scene_clock_frame(app_.scene, clock_, clock_woke_);
  clock_asleep_ = clock_woke_;
}

void OfflineReplay::apply_packet(int64_t last_step) {
  const std::size_t packet = log_.step_packet[static_cast<std::size_t>(next_step_)];
  const int64_t last = std::min(last_step, log_.packets[packet].last);
  clock_.set(start_ts_ + moments_[packet]);
  RenderBatch batch{.commands = {}, .render = true, .index = last};
  for (int64_t i = next_step_; i <= last; ++i) batch.commands.push_back(log_.steps[static_cast<std::size_t>(i)].data);
  RenderItem item = std::move(batch);
  apply_render_item(app_, item, clock_);
  next_step_ = last + 1;
  if (clock_asleep_) {
    // The change wakes the clock: its next frame is the first from this moment on.
    clock_asleep_ = false;
    next_frame_ = std::max(next_frame_, static_cast<int64_t>(std::ceil(moments_[packet] * CLOCK_FRAMES_PER_S - 1e-9)));
  }
}

std::optional<double> OfflineReplay::next_packet_moment(double t, int64_t last_step) const {
  if (next_step_ > last_step) return std::nullopt;
  const double moment = moments_[log_.step_packet[static_cast<std::size_t>(next_step_)]];
  return moment <= t ? std::optional(moment) : std::nullopt;
}

void OfflineReplay::run_to(double t, int64_t last_step) {
  if (t < now_) return;
  const auto last_frame = static_cast<int64_t>(std::floor(t * CLOCK_FRAMES_PER_S + 1e-9));
  for (;;) {
    const std::optional<double> packet_at = next_packet_moment(t, last_step);
    const bool frame_due = !clock_asleep_ && next_frame_ <= last_frame;
    if (packet_at && (!frame_due || *packet_at <= frame_moment(next_frame_))) {
      apply_packet(last_step);
    } else if (frame_due) {
      clock_frame(next_frame_++);
    } else {
      break;
    }
  }
  now_ = t;
  clock_.set(start_ts_ + t);
}

void OfflineReplay::play_to(double t) { run_to(t, step_count() - 1); }

void OfflineReplay::play_to_step(int64_t step) { run_to(step_time(step), step); }

void OfflineReplay::play_to_mark(std::size_t mark) {
  const ReplayMark& at = log_.marks.at(mark);
  double t = std::max(0.0, at.ts - start_ts_);
  if (at.after_step >= 0) t = std::max(t, step_time(at.after_step));
  run_to(t, at.after_step);
}

render::SceneDocument OfflineReplay::document() {
  // Every video payload applied so far is decoded before the picture is taken.
  app_.video_decoders.wait_idle();
  std::optional<SceneCopy> copy;
  {
    std::lock_guard lock(app_.scene.lock.for_reading);
    copy = copy_scene(app_, false);
  }
  DocumentInputs inputs;
  inputs.now = clock_.wall_s();
  // The document as a page would receive it, so that the picture is the page's.
  return render::parse_scene_document(_snapshot_to_json_text(build_document(app_, std::move(*copy), inputs)));
}

render::RenderSources OfflineReplay::sources() { return hud_sources(app_.scene, app_.video_decoders, pictures_, memo_); }

const RgbaImage& OfflineReplay::picture(int scale) {
  return render::render_scene(document(), sources(), render::RenderOptions{.scale = scale}, frame_);
}

}  // namespace ostrelws
