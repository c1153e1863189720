#pragma once
// A phone connection's microphone on a real event loop and worker pool, sending into a
// recording sink (the connection boundary), beside the connection's speaker.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/app_state.h"
#include "audio/microphone_uplink.h"
#include "audio/speaker_player.h"
#include "link/connection_state.h"
#include "link/packet_sink.h"
#include "base/util.h"
#include "protocol/vocabulary.h"

namespace ostrelws::test {

struct SentPacket {
  double at_s;  // monotonic
  Bytes bytes;
};

class RecordingSink : public link::PacketSink {
 public:
  boost::asio::awaitable<bool> send_packet(Bytes packet) override {
    packets.push_back({monotonic_s(), std::move(packet)});
    if (send_delay.count() > 0) {
      boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, send_delay);
      co_await timer.async_wait(boost::asio::use_awaitable);
    }
    co_return true;
  }
  boost::asio::awaitable<bool> send_download_chunked(int, Bytes, int, int) override {
    ADD_FAILURE() << "the microphone sends single packets";
    co_return false;
  }

  // The LC3 frames sent with `opcode`, in order.
  std::vector<Bytes> frames(int opcode) const {
    std::vector<Bytes> out;
    for (const SentPacket& p : packets) {
      if (p.bytes[0] == opcode) out.emplace_back(p.bytes.begin() + 2, p.bytes.end());
    }
    return out;
  }

  std::vector<SentPacket> packets;
  std::chrono::milliseconds send_delay{0};  // a slow link
};

class ActiveConnection : public link::ConnectionState {
 public:
  bool is_active() const override { return true; }
  std::shared_ptr<void> keep_alive() override { return nullptr; }
  void note_orientation_stream(const link::OrientationStreamFacts&) override {}
};

struct MicFixture {
  explicit MicFixture(AudioRoute input, AudioRoute output = AudioRoute::no_device())
      : speaker(app.log, system_clock(), std::move(output)),
        mic(app.device_context(), sink, connection, io.get_executor(), workers, speaker, std::move(input)) {}
  // The loop must have ended before the microphone goes.
  ~MicFixture() {
    mic.stop();
    drain();
  }

  void enable(int device, int enable, int bitrate_kbps) { mic.on_enable(device, enable, bitrate_kbps); }
  void run_for(std::chrono::milliseconds time) {
    io.restart();
    io.run_for(time);
  }
  // Runs until every loop has ended.
  void drain() {
    io.restart();
    io.run();
  }

  AppState app{nullptr};  // its log lines only reach the subscribers
  RecordingSink sink;
  ActiveConnection connection;
  boost::asio::io_context io;
  boost::asio::thread_pool workers{2};
  SpeakerPlayer speaker;
  MicrophoneUplink mic;
};

}  // namespace ostrelws::test
