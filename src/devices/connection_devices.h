#pragma once
// The glasses' devices as one phone connection sees them: the camera, the microphones,
// the speaker and the orientation and gaze streams. The connection creates it when its
// link starts, hands it its device events in order and stops it at teardown; it answers
// only through the connection's PacketSink.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "device_context/device_context.h"
#include "audio/microphone_uplink.h"
#include "audio/speaker_player.h"
#include "camera/camera_device.h"
#include "link/connection_state.h"
#include "link/packet_sink.h"
#include "parser/reply.h"
#include "sensors/sensor_streams.h"

namespace ostrelws {

class ConnectionDevices {
 public:
  ConnectionDevices(DeviceContext context, link::PacketSink& sink, link::ConnectionState& connection,
                    boost::asio::any_io_executor loop, boost::asio::thread_pool& workers);
  ConnectionDevices(const ConnectionDevices&) = delete;
  ConnectionDevices& operator=(const ConnectionDevices&) = delete;

  boost::asio::awaitable<void> handle(const EvEnableDevice& ev);
  boost::asio::awaitable<void> handle(const EvSnapshot& ev);
  boost::asio::awaitable<void> handle(const EvSpeakerAudio& ev);
  boost::asio::awaitable<void> handle(const EvPlaySound& ev);

  // Ends every device task of the connection without waiting; later events are ignored.
  void stop();
  // Waits for the device threads that `stop` ended. Blocking: on a worker, after `stop`.
  void join();

 private:
  DeviceContext context_;
  OrientationStream orientation_;
  GazeStream gaze_;
  CameraDevice camera_;  // after the orientation stream, which it starts
  SpeakerPlayer speaker_;
  MicrophoneUplink microphone_;  // after the speaker, its echo reference
  bool stopped_ = false;
};

}  // namespace ostrelws
