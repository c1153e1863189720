#pragma once
// A session log replayed into a scene of its own, without a server or a phone, and the HUD
// drawn from it. Time is the log's alone: the replay's interpreter and the animation clock
// read a clock standing at the log's timestamps, the clock runs its frames 60 times a
// second of log time, and video textures are decoded to the end of what was applied before
// each picture, so one log and one moment give the same picture on every run.
// Times are seconds from the log's first packet. One thread at a time.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "base/clock.h"
#include "codecs/rgba_image.h"
#include "recording/replay_log.h"
#include "render/render_scene.h"
#include "render/render_sources.h"
#include "render/scene_document.h"
#include "viewer/hud_memo.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {

class OfflineReplay {
 public:
  // `log_output` receives the replay's debug log lines (null: none). Throws
  // std::invalid_argument for a log without commands.
  OfflineReplay(ReplayLog log, std::FILE* log_output);
  OfflineReplay(const OfflineReplay&) = delete;
  OfflineReplay& operator=(const OfflineReplay&) = delete;

  // The moment of the last packet.
  double duration() const { return moments_.back(); }
  int64_t step_count() const { return static_cast<int64_t>(log_.steps.size()); }
  // The moment a step's packet is released at, which is when it is applied.
  double step_time(int64_t step) const;

  // Applies the packets due by `t` and runs the animation clock's frames up to `t`, as a
  // replay playing from the start would have by then. Forward only: an earlier `t` than
  // the last changes nothing.
  void play_to(double t);
  // Applies the steps up to `step` included (its packet cut after it, as a seek cuts it)
  // and runs the clock to its packet's moment. Forward only, like play_to.
  void play_to_step(int64_t step);
  // The log's marks, in the order written.
  const std::vector<ReplayMark>& marks() const { return log_.marks; }
  // The HUD at a mark: the steps before it applied (none of those after, however close)
  // and the clock run to its moment. Forward only, like play_to.
  void play_to_mark(std::size_t mark);

  // The HUD as it stands now, 640 x 400 times `scale`, over black; it stays until the
  // next picture.
  const RgbaImage& picture(int scale);
  // What the picture is drawn from: the document as a page would receive it now, and
  // this scene's text and texture pictures.
  render::SceneDocument document();
  render::RenderSources sources();

 private:
  // Packets due by `t`, none past step `last_step`, between the clock's frames up to `t`.
  void run_to(double t, int64_t last_step);
  // The moment of the next packet when it is due by `t` and not past `last_step`.
  std::optional<double> next_packet_moment(double t, int64_t last_step) const;
  void apply_packet(int64_t last_step);
  void clock_frame(int64_t frame);

  ReplayLog log_;
  std::vector<double> moments_;  // per packet; never earlier than the packet before
  double start_ts_ = 0.0;        // the log's time of moment 0
  SetClock clock_;               // the log's time, for the interpreter and the animation clock
  AppState app_;
  TexturePictures pictures_;
  HudMemo memo_;
  render::FrameMemory frame_;
  int64_t next_step_ = 0;   // the first step not applied yet
  int64_t next_frame_ = 1;  // the animation clock's next frame, frame k at moment k / 60
  bool clock_asleep_ = true;  // no frames until the next packet changes the scene
  bool clock_woke_ = true;    // the next frame follows a sleep: it skips what was slept through
  double now_ = 0.0;
};

}  // namespace ostrelws
