#pragma once
// The camera of one phone connection: the enable steps, photographs, the paced stream
// loop with its quality control, uploads as DOWNLOAD_CAM and the dashboard's preview.
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "device_context/device_context.h"
#include "camera/camera_session.h"
#include "camera/camera_source.h"
#include "camera/gfwx_encoder.h"
#include "link/connection_state.h"
#include "link/packet_sink.h"
#include "sensors/sensor_streams.h"

namespace ostrelws {

// GLASSES_SIM_CAM_MAX_FPS: a number above 0 caps the stream's frame rate; else none (0).
double camera_max_fps_from(const char* raw);

// 1 / max(rate, 0.1) seconds, the rate being the mode's, capped by `max_fps` when above 0.
double stream_period_s(const CamMode& mode, double max_fps);

class CameraDevice {
 public:
  CameraDevice(DeviceContext context, link::PacketSink& sink, link::ConnectionState& connection,
               boost::asio::any_io_executor loop, boost::asio::thread_pool& workers, OrientationStream& orientation);
  CameraDevice(const CameraDevice&) = delete;
  CameraDevice& operator=(const CameraDevice&) = delete;

  boost::asio::awaitable<void> on_enable(int enable, int mode_value);
  boost::asio::awaitable<void> on_snapshot(const SnapRequest& request);
  // A viewer took over: a running stream ends now.
  void stop_stream();
  // The link ended: the stream stops and the webcam is released.
  void stop();

 private:
  boost::asio::awaitable<void> take_photograph(SnapRequest request);
  void start_stream_task();
  boost::asio::awaitable<void> stream_loop(std::shared_ptr<StreamStop> stop);
  // The encoded frame, or empty when it did not fit the mode's frame buffer.
  boost::asio::awaitable<Bytes> capture_frame(const CamMode& mode, const SnapRequest& request, int quality);
  void start_upload(Bytes frame, int quality);
  boost::asio::awaitable<void> upload(Bytes frame, int quality, std::shared_ptr<void> owner);
  boost::asio::awaitable<void> send_failure_payload();
  // True when it created the encoder now (an encoder found unavailable earlier is not
  // searched for again; it fails at encoding).
  boost::asio::awaitable<bool> create_encoder_if_missing();

  DeviceContext context_;
  link::PacketSink& sink_;
  link::ConnectionState& connection_;
  boost::asio::any_io_executor loop_;
  boost::asio::thread_pool& workers_;
  OrientationStream& orientation_;
  CameraSource source_;
  std::unique_ptr<GfwxEncoder> encoder_;
  CameraSession session_;
  std::shared_ptr<StreamStop> stop_;
};

}  // namespace ostrelws
