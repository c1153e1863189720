// The orientation and gaze streams through the real /ws link on loopback: what the phone
// receives at which rate once it enables QUAT or EYETRACKER, and silence after disabling.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "live_server.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "sensors/eye_features.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using SteadyClock = std::chrono::steady_clock;

struct Received {
  int quat = 0;
  int gaze = 0;
  int eye_chunks = 0;
  int eye_closed = 0;  // feature vectors with the eye shut
  int eye_bad_size = 0;
};

// Reads for `seconds` (ticks arrive every 45 ms, so a read never waits long).
Received read_for(test::PhoneSocket& ws, double seconds) {
  Received r;
  const auto until = SteadyClock::now() + std::chrono::duration<double>(seconds);
  while (SteadyClock::now() < until) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    const auto* p = static_cast<const uint8_t*>(buffer.data().data());
    const std::size_t n = buffer.size();
    if (n > 1 && p[0] == IN_OPCODE_SENSOR_EVENT && p[1] == DEV_TYPE_QUAT) ++r.quat;
    if (n > 1 && p[0] == IN_OPCODE_SENSOR_EVENT && p[1] == DEV_TYPE_EYETRACKER) ++r.gaze;
    if (n > 0 && p[0] == IN_OPCODE_DOWNLOAD_EYE) {
      ++r.eye_chunks;
      if (n - 7 != static_cast<std::size_t>(PAYLOAD_SIZE)) ++r.eye_bad_size;
      float visibility = 0;
      if (n >= 7 + 5) std::memcpy(&visibility, p + 7 + 1, 4);
      if (visibility < 0) ++r.eye_closed;
    }
  }
  return r;
}

void enable(test::PhoneSocket& ws, int device, int on, int value) {
  ws.write(asio::buffer(phone::enable_device(device, on, value)));
}

TEST(SensorStreams, OrientationAtTheCappedRateUntilDisabled) {
  test::LiveServer sim;
  asio::io_context io;
  test::PhoneSocket ws(io);
  test::connect_phone(ws, sim);

  enable(ws, DEV_TYPE_QUAT, 1, 1);  // 66 Hz before the 20 Hz cap
  read_for(ws, 0.2);
  const Received streaming = read_for(ws, 2.0);
  EXPECT_GE(streaming.quat, 30);
  EXPECT_LE(streaming.quat, 44);
  const LinkDiagnostics diag = sim.ctx.phones.diag_copy();
  EXPECT_EQ(diag.quat_div, 1);
  EXPECT_EQ(diag.quat_freq_hz, 20.0);
  EXPECT_EQ(diag.quat_sleep_s, 0.05);
  EXPECT_EQ(diag.quat_task_starts, 1);

  enable(ws, DEV_TYPE_QUAT, 1, 1);  // the same divider leaves the stream alone
  enable(ws, DEV_TYPE_QUAT, 0, 0);
  read_for(ws, 0.2);
  EXPECT_EQ(read_for(ws, 0.5).quat, 0);
  EXPECT_EQ(sim.ctx.phones.diag_copy().quat_task_starts, 1);
}

TEST(SensorStreams, GazeWithAFeatureVectorEverySecondPoint) {
  test::LiveServer sim;
  {
    std::lock_guard lock(sim.app.scene.lock);
    sim.app.scene.device.sim_eye_blink_until = 1e12;  // shut for the whole test
  }
  asio::io_context io;
  test::PhoneSocket ws(io);
  test::connect_phone(ws, sim);

  enable(ws, DEV_TYPE_EYETRACKER, 1, 0);
  enable(ws, DEV_TYPE_EYETRACKER, 1, 0);  // a second enable does not start a second stream
  const Received r = read_for(ws, 2.0);
  EXPECT_GE(r.gaze, 45);
  EXPECT_LE(r.gaze, 64);
  EXPECT_NEAR(r.eye_chunks, r.gaze / 2.0, 1.5);
  EXPECT_EQ(r.eye_bad_size, 0);
  EXPECT_EQ(r.eye_closed, r.eye_chunks);

  enable(ws, DEV_TYPE_EYETRACKER, 0, 0);
  read_for(ws, 0.2);
  const Received after = read_for(ws, 0.5);
  EXPECT_EQ(after.gaze + after.eye_chunks, 0);
}

}  // namespace
}  // namespace ostrelws
