#pragma once
// The glasses' microphones for one phone connection: while MIC0 or MIC1 is enabled, a
// task on the connection's event loop captures 10 ms frames from the host's input (or a
// mic file), applies the user's gain and echo handling, meters the level, encodes each
// frame with LC3 and sends it with the opcode of every enabled microphone. Without an
// input it sends silent frames at the same rate.
#include <cstdint>
#include <memory>
#include <set>
#include <span>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "device_context/device_context.h"
#include "audio/audio_device.h"
#include "audio/mic_frame.h"
#include "audio/speaker_player.h"
#include "link/connection_state.h"
#include "link/packet_sink.h"
#include "sensors/stream_stop.h"

namespace ostrelws {

class Lc3Encoder;

class MicrophoneUplink {
 public:
  // Everything is used from the event loop `loop`; blocking reads run on `workers`.
  MicrophoneUplink(DeviceContext context, link::PacketSink& sink, link::ConnectionState& connection,
                   boost::asio::any_io_executor loop, boost::asio::thread_pool& workers, SpeakerPlayer& speaker,
                   AudioRoute input);
  MicrophoneUplink(const MicrophoneUplink&) = delete;
  MicrophoneUplink& operator=(const MicrophoneUplink&) = delete;

  // An ENABLE_DEVICE of MIC0 or MIC1 after its acknowledgement; the value byte is the
  // bitrate in kbit/s.
  void on_enable(int device_type, int enable, int bitrate_kbps);
  // Starts the loop unless one runs; a running loop keeps its frame size.
  void ensure_mic_task(int bitrate_kbps);
  // The microphone stop event, for the connection's end and a viewer taking over (call it
  // on the event loop). The loop ends at its next frame.
  void stop();

  bool running() const { return stop_ && stop_->running(); }
  const std::set<int>& mic_ops() const { return mic_ops_; }

 private:
  // One loop's frame count and its once-a-second progress line.
  struct Progress {
    int64_t frames = 0;
    double last_log_s = 0.0;
  };

  boost::asio::awaitable<void> mic_loop(std::shared_ptr<StreamStop> stop, int out_bytes, int bitrate_kbps);
  // False when there is no input to capture from (logged): the silent uplink follows.
  boost::asio::awaitable<bool> real_capture(StreamStop& stop, Lc3Encoder& encoder, int out_bytes, int bitrate_kbps,
                                            Progress& progress);
  // The opened input, or none (logged).
  boost::asio::awaitable<std::unique_ptr<AudioInput>> open_input();
  // False when the read failed (logged).
  boost::asio::awaitable<bool> read_frame(AudioInput& input, std::span<int16_t, MIC_FRAME_SAMPLES> frame);
  boost::asio::awaitable<void> silent_uplink(StreamStop& stop, Lc3Encoder* encoder, int out_bytes, int bitrate_kbps,
                                             Progress& progress);
  // A loop that was told to stop may still hold the input device: the next one waits.
  boost::asio::awaitable<void> wait_for_earlier_loops(StreamStop& stop);
  boost::asio::awaitable<void> send_frame(const Bytes& lc3_frame, const char* mode, Progress& progress);
  // The user's gain applied and the level metered; a frame of another size stays as it is.
  Bytes gain_and_meter(Bytes frame);

  DeviceContext context_;
  link::PacketSink& sink_;
  link::ConnectionState& connection_;
  boost::asio::any_io_executor loop_;
  boost::asio::thread_pool& workers_;
  SpeakerPlayer& speaker_;
  const AudioRoute input_;
  std::set<int> mic_ops_;
  std::shared_ptr<StreamStop> stop_;  // the current loop's
  int live_loops_ = 0;
};

}  // namespace ostrelws
