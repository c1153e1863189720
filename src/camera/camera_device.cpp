/*
 * Runs one connection's camera as coroutines, handing library loading, picture reading and
 * encoding to worker threads. Enabling selects a mode; a snapshot request then either takes one
 * photograph or supplies the parameters of the running stream loop. Both paths go through
 * capture_frame and start_upload, and the upload is a coroutine of its own, so capturing can go on
 * while a frame is being sent. The session carries the mode, the request and the sending flag
 * between them, and the current StreamStop ends the loop.
 */
#include "camera/camera_device.h"

#include <mutex>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "camera/bayer_mosaic.h"
#include "camera/camera_preview.h"
#include "camera/frame_budget.h"
#include "camera/frame_metadata.h"
#include "base/number_text.h"
#include "base/on_worker.h"
#include "scene/scene.h"
#include "base/debug_log.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

// Keeps the division in stream_period_s finite: the longest period is 10 seconds.
constexpr double MIN_STREAM_FPS = 0.1;
const Bytes FAILURE_PAYLOAD{0x00};

}  // namespace

double camera_max_fps_from(const char* raw) {
  if (raw == nullptr) return 0.0;
  const auto fps = real_from_text(raw);
  // Null, unreadable, zero and negative values all become 0.0, which stream_period_s takes as no
  // cap.
  return fps && *fps > 0.0 ? *fps : 0.0;
}

double stream_period_s(const CamMode& mode, double max_fps) {
  // The cap can only lower the rate: a 15 fps mode capped at 5 gets a period of 0.2 s, while a cap
  // of 30 leaves it at 1/15 s.
  const double rate = max_fps > 0.0 ? std::min(mode.fps(), max_fps) : mode.fps();
  return 1.0 / std::max(rate, MIN_STREAM_FPS);
}

CameraDevice::CameraDevice(DeviceContext context, link::PacketSink& sink, link::ConnectionState& connection,
                           asio::any_io_executor loop, asio::thread_pool& workers, OrientationStream& orientation)
    : context_(context),
      sink_(sink),
      connection_(connection),
      loop_(loop),
      workers_(workers),
      orientation_(orientation),
      source_(context_.log, context_.settings.camera_index, [] { return any_video_device("/dev"); }),
      stop_(std::make_shared<StreamStop>(loop)) {
  // stop_ exists from construction on, so the other methods set it without a null check.
  if (context_.viewer_mode) stop_->set();
}

asio::awaitable<bool> CameraDevice::create_encoder_if_missing() {
  if (encoder_) co_return false;
  // The library search touches the disk and loads code: not on the event loop.
  const auto& dir = context_.settings.native_lib_dir;
  encoder_ = co_await on_worker(workers_, [&log = context_.log, &dir]() {
    return std::make_unique<GfwxEncoder>(log, gfwx_library_candidates(dir, program_dir()));
  });
  co_return true;
}

asio::awaitable<void> CameraDevice::on_enable(int enable, int mode_value) {
  // The new mode_value is ignored here: changing the mode takes a disable first.
  if (enable == 1 && session_.mode) {
    if (context_.log.switches.LOG_CAM) context_.log("CAMERA enable repeated while on - no change (as firmware)");
    co_return;
  }
  if (enable == 0 && !session_.mode) co_return;
  // Values other than 0 and 1 also disable, even when the camera is already off. An upload under
  // way is not cut short, since it does not look at stop_.
  if (enable != 1) {
    context_.log("CAMERA disabled");
    session_.mode.reset();
    context_.activity.camera_mode("");
    stop_->set();
    co_return;
  }
  // Left running when the camera is disabled.
  if (!orientation_.running()) orientation_.start(CAMERA_ORIENTATION_DIVIDER);
  const CamMode mode = CamMode::from_value(mode_value);
  session_.mode = mode;
  // Forgetting the previous request makes a new stream loop wait for a fresh snapshot request
  // before its first frame.
  session_.request.reset();
  session_.request_arrived = false;
  context_.activity.camera_mode(mode.describe());
  context_.log(fmt::format("CAMERA enabled: {} (mode=0x{:02X})", mode.describe(), mode.raw));
  if (!mode.stream) {
    stop_->set();
  } else if (context_.viewer_mode) {
    context_.log("CAMERA: stream enable suppressed (viewer_mode; real camera via /viewer_camera)");
  } else {
    start_stream_task();
  }
}

asio::awaitable<void> CameraDevice::on_snapshot(const SnapRequest& request) {
  if (!session_.mode) {
    context_.log("CAMERA_SNAP with camera disabled - BAD_STATE");
    int fw0 = 0;
    {
      // The inner block releases the lock before the co_await below, so it is not held while this
      // coroutine is suspended.
      std::lock_guard lock(context_.scene.lock.for_reading);
      fw0 = context_.scene.device.report_fw_version[0];
    }
    co_await sink_.send_packet(make_in_status_ack(OUT_OPCODE_CAMERA_SNAP, ERROR_BAD_STATE, 0, fw0));
    co_return;
  }
  if (session_.mode->stream) {
    // The first request sets up the stream and wakes the loop, which sleeps until request_arrived
    // is true; later ones adjust the stream that is already running.
    if (!session_.request || !session_.request_arrived) {
      session_.start_stream(request);
      session_.request_arrived = true;
      stop_->wake();
    } else {
      session_.update_live(request);
    }
    co_return;
  }
  if (context_.viewer_mode) co_return;
  if (session_.sending) {
    context_.log("CAMERA_SNAP ignored: previous image still sending");
    co_return;
  }
  co_await take_photograph(request);
}

asio::awaitable<void> CameraDevice::take_photograph(SnapRequest request) {
  // A co_await is not allowed inside a catch handler, so the failure is noted here and reported
  // after it.
  bool failed = false;
  try {
    if (co_await create_encoder_if_missing() && !encoder_->is_available()) {
      context_.log("⚠️ GFWX Encoder NOT available - camera snapshot disabled");
      context_.log("   To enable: run 'xattr -d com.apple.quarantine native/libgfwx_sim.dylib' and restart");
      failed = true;
    } else {
      Bytes frame = co_await capture_frame(*session_.mode, request, request.quality());
      // An empty frame was too big for the buffer and has been logged by capture_frame; nothing is
      // sent for it, not even the failure payload.
      if (!frame.empty()) start_upload(std::move(frame), request.quality());
    }
  } catch (const std::exception& e) {
    context_.log(fmt::format("CAPTURE_FAILED: {}", e.what()));
    failed = true;
  }
  if (failed) co_await send_failure_payload();
}

asio::awaitable<void> CameraDevice::send_failure_payload() {
  co_await sink_.send_download_chunked(IN_OPCODE_DOWNLOAD_CAM, FAILURE_PAYLOAD);
}

asio::awaitable<Bytes> CameraDevice::capture_frame(const CamMode& mode, const SnapRequest& request, int quality) {
  const SensorPicture picture = co_await on_worker(workers_, [this]() { return source_.read_sensor_bgr(); });
  context_.activity.camera_picture(picture.synthetic);
  const cv::Mat& sensor = picture.bgr;
  try {
    const Bytes preview = co_await on_worker(
        workers_, [&sensor, &mode, &request]() { return camera_preview_jpeg(sensor, mode, request); });
    std::lock_guard lock(context_.scene.lock.for_reading);
    context_.scene.device.camera_preview_jpeg = preview;
    context_.scene.device.camera_preview_ts = context_.clock.wall_s();
  } catch (const std::exception&) {
    // The preview is for the dashboard only; the frame goes on without it.
  }
  Quaternion quat{};
  {
    std::lock_guard lock(context_.scene.lock.for_reading);
    // Copied out so that the lock is not held through the encoding.
    quat = context_.scene.device.sim_quat;
  }
  // The metadata and the rendering get the same reference, so the exposure that is described and
  // the one that is applied rest on one figure.
  const int reference = context_.settings.auto_exposure_ref_lines.value_or(DEFAULT_AUTO_EXPOSURE_REF_LINES);
  const FrameMetadata meta = frame_metadata(mode, request, quat, context_.clock.wall_s() * 1000.0, reference);
  const GfwxEncoder& gfwx = *encoder_;
  Bytes frame = co_await on_worker(workers_, [&sensor, &mode, &request, &gfwx, quality, &meta, reference]() {
    const BayerMosaic mosaic = render_bayer(sensor, mode, request, reference);
    return gfwx.encode_bayer_gfwx(mosaic.cells, mosaic.width, mosaic.height, quality, meta);
  });
  const int limit = max_frame_bytes(mode);
  // Halved as sensor_crop does it, for the log lines only; the encoder takes its size from the
  // mosaic.
  const int w = mode.decimate_x2 ? request.w / 2 : request.w;
  const int h = mode.decimate_x2 ? request.h / 2 : request.h;
  // The size is known only after encoding, so a frame that does not fit has already cost its full
  // work. The empty result tells the callers it was dropped.
  if (frame.size() > static_cast<std::size_t>(limit)) {
    context_.log(fmt::format("CAMERA_FRAME dropped: {}x{} q={} -> {} bytes > {} KiB frame buffer", w, h, quality,
                             frame.size(), limit / 1024));
    context_.activity.camera_frame_dropped();
    co_return Bytes{};
  }
  if (context_.log.switches.LOG_CAM) {
    context_.log(
        fmt::format("CAMERA_FRAME {}x{} q={} -> {} bytes ({})", w, h, quality, frame.size(), request.describe()));
  }
  co_return frame;
}

void CameraDevice::start_upload(Bytes frame, int quality) {
  // Set before the coroutine is spawned, so the link counts as busy even before upload first runs.
  session_.sending = true;
  asio::co_spawn(loop_, upload(std::move(frame), quality, connection_.keep_alive()), asio::detached);
}

// `owner` keeps the connection, and so this device, alive until the transfer ends.
asio::awaitable<void> CameraDevice::upload(Bytes frame, int quality, std::shared_ptr<void> owner) {
  try {
    // Read now, because the send below moves the frame away.
    const auto size = static_cast<int64_t>(frame.size());
    if (co_await sink_.send_download_chunked(IN_OPCODE_DOWNLOAD_CAM, std::move(frame))) {
      context_.activity.camera_frame_sent(size, quality);
    } else {
      context_.log("CAMERA_FRAME send failed: connection closed");
    }
  } catch (const std::exception& e) {
    context_.log(fmt::format("CAMERA_FRAME send failed: {}", e.what()));
  }
  // Reached after success, a closed link and an exception alike; if it stayed true, each later
  // frame or photograph would be turned away as busy.
  session_.sending = false;
}

void CameraDevice::start_stream_task() {
  if (context_.viewer_mode) {
    context_.log("CAMERA: ensure_cam_task suppressed (viewer_mode)");
    return;
  }
  // The old loop holds its own StreamStop, so setting it ends that loop, and the fresh object for
  // the new one cannot bring the old one back.
  stop_->set();
  stop_ = std::make_shared<StreamStop>(loop_);
  asio::co_spawn(loop_, stream_loop(stop_), asio::detached);
}

asio::awaitable<void> CameraDevice::stream_loop(std::shared_ptr<StreamStop> stop) {
  // The loop is detached, so it must itself keep the connection, and with it this device, alive
  // across its waits.
  const auto owner = connection_.keep_alive();
  // A copy, since a disable clears the session's mode while this loop may be suspended.
  const CamMode mode = *session_.mode;
  const double period = stream_period_s(mode, context_.settings.camera_max_fps);
  if (context_.log.switches.LOG_CMDS) context_.log(fmt::format("CAM_STREAM_START {}", mode.describe()));
  try {
    if (co_await create_encoder_if_missing() && !encoder_->is_available()) {
      context_.log("⚠️ GFWX Encoder NOT available - camera streaming disabled");
      context_.log("   To enable: run 'xattr -d com.apple.quarantine native/libgfwx_sim.dylib' and restart");
    } else {
      while (!session_.request_arrived && !stop->is_set()) co_await stop->sleep(period);
      while (!stop->is_set()) {
        if (context_.viewer_mode) {
          context_.log("CAM_STREAM: exiting (viewer_mode latched on)");
          break;
        }
        const double started = context_.clock.monotonic_s();
        if (!session_.request) break;
        // Copied so that one frame keeps the same parameters while requests arriving during the
        // waits change the session's.
        const SnapRequest request = *session_.request;
        const int quality = session_.next_quality(started * 1000.0);
        Bytes frame = co_await capture_frame(mode, request, quality);
        // A stop may have come during the capture; the finished frame is then discarded.
        if (stop->is_set()) break;
        // A frame that outgrew the buffer arrives here empty and so reports size 0.
        if (session_.controller) session_.controller->on_frame_encoded(frame.size(), context_.clock.monotonic_s() * 1000.0);
        if (!frame.empty()) {
          // A busy link costs the new frame rather than queueing it, so frames do not pile up
          // behind a slow transfer.
          if (session_.sending) {
            if (context_.log.switches.LOG_CAM) {
              context_.log(fmt::format("CAMERA_FRAME dropped: link busy ({} bytes)", frame.size()));
            }
            context_.activity.camera_frame_dropped();
          } else {
            start_upload(std::move(frame), quality);
          }
        }
        // Time already spent counts towards the period: 0.2 s less 0.15 s of work leaves a sleep
        // of 0.05 s. After an overrun the next frame starts at once.
        const double rest = period - (context_.clock.monotonic_s() - started);
        if (rest > 0 && !co_await stop->sleep(rest)) break;
      }
    }
  } catch (const std::exception& e) {
    context_.log(fmt::format("Cam loop error: {}", e.what()));
  }
  // Runs after an exception too, because the handler above falls through to it.
  stop->mark_finished();
  if (context_.log.switches.LOG_CMDS) context_.log("CAM_STREAM_STOP");
}

void CameraDevice::stop_stream() { stop_->set(); }

void CameraDevice::stop() {
  // The loop is told to end before the release is queued. The queued job holds the connection, so
  // source_ still exists when a worker reaches it.
  stop_stream();
  // Closing a webcam can take a while: not on the event loop.
  asio::post(workers_, [this, owner = connection_.keep_alive()] { source_.release(); });
}

}  // namespace ostrelws
