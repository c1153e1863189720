// The connection's device object: what it publishes for a viewer, and that it goes quiet
// once stopped. The devices themselves are tested in their own rooms and on the live link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "app/app_state.h"
#include "devices/connection_devices.h"
#include "log_capture.h"
#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;

// Counts what the devices send; the link itself is tested with the phone session.
class CountingSink : public link::PacketSink {
 public:
  asio::awaitable<bool> send_packet(Bytes) override {
    ++sent;
    co_return true;
  }
  asio::awaitable<bool> send_download_chunked(int, Bytes, int, int) override {
    ++sent;
    co_return true;
  }
  int sent = 0;
};

// A connection that stays active; the streams it would start are tested on the live link.
class ActiveConnection : public link::ConnectionState {
 public:
  bool is_active() const override { return true; }
  std::shared_ptr<void> keep_alive() override { return nullptr; }
  void note_orientation_stream(const link::OrientationStreamFacts&) override {}
};

struct Devices {
  AppState app{nullptr};
  CountingSink sink;
  ActiveConnection connection;
  asio::io_context io;
  asio::thread_pool workers{1};
  ConnectionDevices devices{app.device_context(), sink, connection, io.get_executor(), workers};

  // The webcam is released on the pool: that work must end before the devices do.
  ~Devices() { workers.join(); }

  template <class Event>
  void handle(const Event& ev) {
    asio::co_spawn(io, devices.handle(ev), asio::detached);
    io.restart();
    io.run();
  }
};

// A viewer stops the current connection's camera and microphone through these; once the
// connection has ended they must not point at it any more.
TEST(ConnectionDevices, PublishesItsLocalStopsUntilItEnds) {
  Devices d;
  const LocalDeviceStops& stops = d.app.viewer.local_stops;
  EXPECT_EQ(stops.owner, &d.devices);
  ASSERT_TRUE(stops.local_cam_stop);
  ASSERT_TRUE(stops.local_mic_stop);
  stops.local_cam_stop();
  stops.local_mic_stop();
  d.devices.stop();
  EXPECT_EQ(stops.owner, nullptr);
  EXPECT_FALSE(stops.local_cam_stop);
  EXPECT_FALSE(stops.local_mic_stop);
}

TEST(ConnectionDevices, StoppedDevicesIgnoreLateEvents) {
  Devices d;
  d.devices.stop();
  test::LogCapture log(d.app.log);
  d.handle(EvEnableDevice{DEV_TYPE_CAMERA, 1, 0});
  d.handle(EvPlaySound{5, SOUND_FLAG_PLAY, 0, 0});
  d.handle(EvSpeakerAudio{Bytes(40, 0)});
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(d.sink.sent, 0);
}

}  // namespace
}  // namespace ostrelws
