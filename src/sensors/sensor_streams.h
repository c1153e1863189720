#pragma once
// The head-orientation and gaze streams of one phone connection: tasks on the event loop
// that send the simulated values at the glasses' rates while the phone has the devices on.
#include <array>
#include <memory>
#include <random>

#include <boost/asio/any_io_executor.hpp>

#include "device_context/device_activity.h"
#include "base/clock.h"
#include "link/connection_state.h"
#include "link/packet_sink.h"
#include "scene/scene.h"
#include "sensors/stream_stop.h"

namespace ostrelws {

inline constexpr double ORIENTATION_BASE_HZ = 66.0;
inline constexpr double QUAT_MAX_HZ = 20.0;  // a debug cap; 0 turns it off
inline constexpr double GAZE_STREAM_HZ = 30.0;
inline constexpr int EYE_FRAME_DIVIDER = 2;
inline constexpr double BLINK_DURATION_S = 0.25;
inline constexpr int CAMERA_ORIENTATION_DIVIDER = 50;

// 66 Hz over the divider, capped at `cap_hz` when that is above 0.
double orientation_rate_hz(int divider, double cap_hz);

// The SENSOR_EVENTs of the two streams, stamped with the sensor's clock (milliseconds
// since 1970, low 24 bits) at `wall_s`.
Bytes orientation_event(const std::array<double, 4>& quat, double wall_s);
Bytes gaze_event(const std::array<double, 2>& gaze, double wall_s);

// What both streams need of their connection.
struct StreamLink {
  DebugLog& log;
  Scene& scene;
  const Clock& clock;
  link::PacketSink& sink;
  link::ConnectionState& connection;
  boost::asio::any_io_executor loop;
  DeviceActivity& activity;  // the rates the dashboard shows
};

class OrientationStream {
 public:
  explicit OrientationStream(StreamLink link) : link_(link) {}

  // A running stream with the same divider goes on; another divider replaces it.
  void start(int divider);
  void stop();
  bool running() const { return stop_ && stop_->running(); }

 private:
  StreamLink link_;
  std::shared_ptr<StreamStop> stop_;
  int divider_ = 0;
};

class GazeStream {
 public:
  explicit GazeStream(StreamLink link) : link_(link) {}

  // Nothing when one runs already.
  void start();
  void stop();

 private:
  StreamLink link_;
  std::shared_ptr<StreamStop> stop_;
  std::mt19937 rng_{std::random_device{}()};
};

}  // namespace ostrelws
