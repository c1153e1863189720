/*
 * Carries out the render command from its arguments to an exit code. The parsed command line names
 * a log, which is loaded into an offline replay; a video is made if a video path was given, and a
 * single picture otherwise. Results are printed on stdout, errors and progress on stderr, so the
 * two can be redirected apart. Requests that do not fit the log's contents return 2 from the
 * writers, while exceptions from loading, drawing or writing meet in one handler that returns 1.
 */
#include "server/render_program.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "app/render_command_line.h"
#include "base/file_bytes.h"
#include "codecs/png_codec.h"
#include "recording/replay_log.h"
#include "render/scene_document.h"
#include "viewer/offline_render.h"
#include "viewer/offline_replay.h"

namespace ostrelws {
namespace {

constexpr int PROGRESS_BAR_WIDTH = 30;
constexpr double PROGRESS_REDRAW_S = 0.1;

using Seconds = std::chrono::duration<double>;

// Relies on the command line holding a step number or a time: without at, time is dereferenced.
// When both are set, the step number wins.
int write_still(OfflineReplay& replay, const RenderCommandLine& cl) {
  std::string where;
  if (cl.at) {
    // Only the loaded log tells how many steps there are, so the range is checked here. With 5
    // commands, 0 to 4 are accepted and 5 is refused.
    if (*cl.at >= replay.step_count()) {
      std::fprintf(stderr, "Error: --at %lld: the log has commands 0..%lld\n", static_cast<long long>(*cl.at),
                   static_cast<long long>(replay.step_count() - 1));
      return 2;
    }
    replay.play_to_step(*cl.at);
    where = fmt::format("after command {} at {:.3f} s", *cl.at, replay.step_time(*cl.at));
  } else {
    replay.play_to(*cl.time);
    where = fmt::format("at {:.3f} s", *cl.time);
  }
  const RgbaImage picture = replay.picture(cl.scale);
  write_file_bytes(cl.out, encode_png_rgba(picture.pixels.data(), picture.w, picture.h));
  std::printf("Wrote %s: %d x %d, %s of %s\n", cl.out.string().c_str(), picture.w, picture.h, where.c_str(),
              cl.log.filename().string().c_str());
  return 0;
}

// On a terminal, redrawn in place after each frame.
void draw_progress(int64_t done, int64_t total, double elapsed_s) {
  // Multiplying before dividing keeps the fraction, as done / total in integers would stay 0 until
  // the last frame. For 45 of 90 frames, 30 * 45 / 90 fills 15 places. total must not be 0.
  const int filled = static_cast<int>(PROGRESS_BAR_WIDTH * done / total);
  std::fprintf(stderr, "\r[%s%s] %lld/%lld frames, %.1f s", std::string(filled, '#').c_str(),
               std::string(PROGRESS_BAR_WIDTH - filled, '.').c_str(), static_cast<long long>(done),
               static_cast<long long>(total), elapsed_s);
  // Goes back to the start of the line and erases it, so that the closing message does not land on
  // top of the bar.
  if (done == total) std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

int write_video(OfflineReplay& replay, const RenderCommandLine& cl) {
  const VideoRequest request{.from = cl.from, .to = cl.to, .fps = cl.fps, .scale = cl.scale};
  // The span depends on the log's duration, so a bad one shows up only here, as a text in place of
  // the span.
  const auto span = video_span(replay.duration(), request);
  if (const auto* error = std::get_if<std::string>(&span)) {
    std::fprintf(stderr, "Error: %s\n", error->c_str());
    return 2;
  }
  const render::VideoSpan& frames = std::get<render::VideoSpan>(span);
  // The stream tested is the one the bar is drawn on; when stderr goes to a file, no control
  // characters are written to it.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&started] { return Seconds(std::chrono::steady_clock::now() - started).count(); };
  // One interval in the past, so that the first frame reported is drawn without delay.
  double drawn_at = -PROGRESS_REDRAW_S;
  export_video(replay, frames, cl.scale, cl.video, [&](int64_t done, int64_t total) {
    const double now = elapsed();
    // The last frame is drawn however recent the previous redraw was, since that call also clears
    // the bar.
    if (terminal && (now - drawn_at >= PROGRESS_REDRAW_S || done == total)) {
      draw_progress(done, total, now);
      drawn_at = now;
    }
    return true;
  });
  const double took = elapsed();
  // Taken from the whole frames made, so the end printed may differ from the one asked for. 75
  // frames at 30 fps last 2.5 s; made in 5 s, that is 0.5x real time.
  const double length = static_cast<double>(frames.frame_count()) / frames.fps;
  std::error_code ignored;  // the size is only reported
  const auto bytes = std::filesystem::file_size(cl.video, ignored);
  std::printf("Wrote %s: %lld frames at %d fps (%.3f s to %.3f s of %s), %d x %d, %.1f MB in %.1f s (%.1fx real time)\n",
              cl.video.string().c_str(), static_cast<long long>(frames.frame_count()), frames.fps, frames.from,
              frames.from + length, cl.log.filename().string().c_str(), render::HUD_W * cl.scale,
              render::HUD_H * cl.scale, static_cast<double>(bytes) / 1e6, took, took > 0 ? length / took : 0.0);
  return 0;
}

}  // namespace

int run_render_program(int argc, const char* const* argv) {
  const auto parsed = parse_render_command_line(argc, argv);
  // An int in place of a command line is already the exit code, and no log is read.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const RenderCommandLine& cl = std::get<RenderCommandLine>(parsed);
  try {
    OfflineReplay replay(read_replay_log(cl.log), nullptr);
    return cl.video.empty() ? write_still(replay, cl) : write_video(replay, cl);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}

}  // namespace ostrelws
