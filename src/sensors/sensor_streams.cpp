/*
 * Runs the two sensor streams as coroutines on the connection's event loop. start reports the rate
 * to the activity tracker, makes a new StreamStop and spawns a loop; stop sets that StreamStop,
 * which the loop notices after its current send or sleep. Each round copies the simulated values
 * under the scene's read lock, sends them and sleeps. A loop also ends when the connection is
 * inactive, a send fails or an exception is thrown, and then marks its StreamStop finished.
 */
#include "sensors/sensor_streams.h"

#include <algorithm>
#include <array>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include "base/debug_log.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "sensors/eye_features.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr int EYETRACKER_THIRD_VALUE = 100;

// Keeps the low 24 bits, so the stamp wraps to 0 every 16,777,216 ms, about 4.7 hours.
int64_t sensor_timestamp(double wall_s) { return static_cast<int64_t>(wall_s * 1000.0) & 0xFFFFFF; }

// Each loop holds `owner`, its connection, until it ends.

asio::awaitable<void> orientation_loop(StreamLink link, std::shared_ptr<StreamStop> stop, std::shared_ptr<void> owner,
                                       double period_s) {
  try {
    while (!stop->is_set() && link.connection.is_active()) {
      std::array<double, 4> q{};
      {
        // The lock covers just the copy and is released before the co_await, so it is not held
        // while the coroutine is suspended in a send.
        std::lock_guard lock(link.scene.lock.for_reading);
        q = link.scene.device.sim_quat;
      }
      if (!co_await link.sink.send_packet(orientation_event(q, link.clock.wall_s()))) {
        link.log("Quat loop error: connection closed");
        break;
      }
      if (!co_await stop->sleep(period_s)) break;
    }
  } catch (const std::exception& e) {
    link.log(fmt::format("Quat loop error: {}", e.what()));
  }
  // Reached after a normal end and after a caught exception alike. Without it running() would stay
  // true for a dead loop, and start with the same divider would do nothing.
  stop->mark_finished();
  if (link.log.switches.LOG_CMDS) link.log("QUAT_STREAM_STOP");
}

asio::awaitable<void> gaze_loop(StreamLink link, std::shared_ptr<StreamStop> stop, std::shared_ptr<void> owner,
                                std::mt19937& rng) {
  try {
    for (int64_t counter = 0; !stop->is_set() && link.connection.is_active(); ++counter) {
      std::array<double, 2> gaze{};
      double blink_until = 0.0;
      {
        std::lock_guard lock(link.scene.lock.for_reading);
        gaze = link.scene.device.sim_eye_gaze;
        blink_until = link.scene.device.sim_eye_blink_until;
      }
      const double now = link.clock.wall_s();
      bool sent = co_await link.sink.send_packet(gaze_event(gaze, now));
      // The counter starts at 0, so eye features go out with the first gaze event and then with
      // every second one, at most 15 times a second at 30 Hz.
      if (sent && counter % EYE_FRAME_DIVIDER == 0) {
        Bytes features = build_eye_nn_payload(gaze, DISPLAY_WIDTH, DISPLAY_HEIGHT, now < blink_until, rng);
        sent = co_await link.sink.send_download_chunked(IN_OPCODE_DOWNLOAD_EYE, std::move(features));
      }
      if (!sent) {
        link.log("gaze loop error: connection closed");
        break;
      }
      if (!co_await stop->sleep(1.0 / GAZE_STREAM_HZ)) break;
    }
  } catch (const std::exception& e) {
    link.log(fmt::format("gaze loop error: {}", e.what()));
  }
  stop->mark_finished();
}

}  // namespace

double orientation_rate_hz(int divider, double cap_hz) {
  // A divider below 1 counts as 1. Divider 2 gives 33 Hz, which a cap of 20 cuts to 20; divider 50
  // gives 1.32 Hz and stays under it.
  const double rate = ORIENTATION_BASE_HZ / std::max(1, divider);
  return cap_hz > 0.0 && rate > cap_hz ? cap_hz : rate;
}

Bytes orientation_event(const std::array<double, 4>& quat, double wall_s) {
  return make_in_sensor_event(DEV_TYPE_QUAT, sensor_timestamp(wall_s), quat[0], quat[1], quat[2], quat[3], 1);
}

Bytes gaze_event(const std::array<double, 2>& gaze, double wall_s) {
  return make_in_sensor_event(DEV_TYPE_EYETRACKER, sensor_timestamp(wall_s), gaze[0], gaze[1], EYETRACKER_THIRD_VALUE);
}

void OrientationStream::start(int divider) {
  if (running() && divider == divider_) return;
  stop();
  divider_ = divider;
  link::OrientationStreamFacts facts;
  facts.divider = divider;
  facts.cap_hz = QUAT_MAX_HZ;
  facts.freq_hz = orientation_rate_hz(divider, QUAT_MAX_HZ);
  // The floor of 0.001 Hz limits the sleep to 1000 s, however large the divider.
  facts.sleep_s = 1.0 / std::max(0.001, facts.freq_hz);
  link_.connection.note_orientation_stream(facts);
  if (link_.log.switches.LOG_CMDS) {
    link_.log(fmt::format("QUAT_STREAM_START div={} freq={:.2f}Hz", divider, facts.freq_hz));
  }
  link_.activity.orientation_started(this, facts.freq_hz);
  // A StreamStop can't be unset, so each loop needs its own. The replaced loop holds the old one
  // through its shared_ptr and still sees it set.
  stop_ = std::make_shared<StreamStop>(link_.loop);
  asio::co_spawn(link_.loop, orientation_loop(link_, stop_, link_.connection.keep_alive(), facts.sleep_s),
                 asio::detached);
}

void OrientationStream::stop() {
  // Nothing to end before the first start. stop_ is kept afterwards, and running() is false as
  // soon as it is set.
  if (!stop_) return;
  stop_->set();
  link_.activity.orientation_stopped(this);
}

void GazeStream::start() {
  if (stop_ && stop_->running()) return;
  link_.activity.gaze_started(this, GAZE_STREAM_HZ);
  stop_ = std::make_shared<StreamStop>(link_.loop);
  // The loop uses rng_ by reference, so this object has to outlive the loop, which may still be
  // finishing after stop().
  asio::co_spawn(link_.loop, gaze_loop(link_, stop_, link_.connection.keep_alive(), rng_), asio::detached);
}

void GazeStream::stop() {
  if (!stop_) return;
  stop_->set();
  link_.activity.gaze_stopped(this);
}

}  // namespace ostrelws
