// The connection's device object for the devices not emulated yet: it names each kind of
// event it cannot act on once, keeps the missing-sound warning, sends nothing, and goes
// quiet once stopped.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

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
  AppState app;
  CountingSink sink;
  ActiveConnection connection;
  asio::io_context io;
  asio::thread_pool workers{1};
  ConnectionDevices devices{app, sink, connection, io.get_executor(), workers};

  // The webcam is released on the pool: that work must end before the devices do.
  ~Devices() { workers.join(); }

  template <class Event>
  void handle(const Event& ev) {
    asio::co_spawn(io, devices.handle(ev), asio::detached);
    io.restart();
    io.run();
  }
};

TEST(ConnectionDevices, NamesEachDeviceItCannotEmulateYetOnce) {
  Devices d;
  test::LogCapture log;
  for (int pass = 0; pass < 2; ++pass) {
    for (int device : {DEV_TYPE_MIC0, DEV_TYPE_MIC1, DEV_TYPE_SPEAKER, DEV_TYPE_AMBIENT, DEV_TYPE_AUTO_BRIGHTNESS}) {
      d.handle(EvEnableDevice{device, 1, 0});
    }
    d.handle(EvSpeakerAudio{Bytes(40, 0)});
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "DEVICES: MIC0 is not emulated yet (ignored)",
                           "DEVICES: MIC1 is not emulated yet (ignored)",
                           "DEVICES: SPEAKER is not emulated yet (ignored)",
                           "DEVICES: speaker audio is not emulated yet (ignored)",
                       }));
  EXPECT_EQ(d.sink.sent, 0);
}

TEST(ConnectionDevices, PlaySoundWarnsAboutAnEmptySlot) {
  Devices d;
  {
    std::lock_guard lock(d.app.scene.lock);
    d.app.scene._cache_sounds[2] = Bytes{1, 2, 3};
  }
  test::LogCapture log;
  d.handle(EvPlaySound{5, SOUND_FLAG_PLAY, 0, 0});
  d.handle(EvPlaySound{5, SOUND_FLAG_STOP, 0, 0});
  d.handle(EvPlaySound{2, SOUND_FLAG_PLAY, 0, 0});
  d.handle(EvPlaySound{2, SOUND_FLAG_REPEAT, 0, 0});
  d.handle(EvPlaySound{5, SOUND_FLAG_REPEAT, 0, 0});
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "PLAY_SOUND slot=5: no cached sound resource for this slot (ignored)",
                           "DEVICES: PLAY_SOUND playback is not emulated yet (ignored)",
                           "PLAY_SOUND slot=5: no cached sound resource for this slot (ignored)",
                       }));
}

TEST(ConnectionDevices, StoppedDevicesIgnoreLateEvents) {
  Devices d;
  d.devices.stop();
  test::LogCapture log;
  d.handle(EvEnableDevice{DEV_TYPE_CAMERA, 1, 0});
  d.handle(EvPlaySound{5, SOUND_FLAG_PLAY, 0, 0});
  d.handle(EvSpeakerAudio{Bytes(40, 0)});
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(d.sink.sent, 0);
}

}  // namespace
}  // namespace ostrelws
