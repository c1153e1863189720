/*
 * Routes one connection's device events to the devices it owns: enable events go by device type,
 * while snapshot, audio and sound events go straight to the camera or the speaker. Each handler
 * first checks a stopped flag that stop() sets before it ends the devices, so an event handled
 * later does nothing. The constructor also installs callbacks that stop the camera stream and the
 * microphone, and stop() withdraws them.
 */
#include "devices/connection_devices.h"

#include <mutex>

#include <fmt/format.h>

#include "audio/speaker_commands.h"
#include "base/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

// A file named on the command line, else the host's default device.
AudioRoute audio_route(const std::filesystem::path& file) {
  return file.empty() ? AudioRoute::host_default() : AudioRoute::wav_file(file);
}

}  // namespace

// The camera is handed orientation_ and the microphone speaker_. Members are built in the order
// the class declares them, whatever the order here, so the declarations must keep that order too.
ConnectionDevices::ConnectionDevices(DeviceContext context, link::PacketSink& sink, link::ConnectionState& connection,
                                     boost::asio::any_io_executor loop, boost::asio::thread_pool& workers)
    : context_(context),
      orientation_(StreamLink{context.log, context.scene, context.clock, sink, connection, loop, context.activity}),
      gaze_(StreamLink{context.log, context.scene, context.clock, sink, connection, loop, context.activity}),
      camera_(context, sink, connection, loop, workers, orientation_),
      speaker_(context.log, context.clock, audio_route(context.settings.speaker_file)),
      microphone_(context, sink, connection, loop, workers, speaker_, audio_route(context.settings.mic_file)) {
  // The callbacks hold a bare `this`, so they must be gone before this object is; `owner` records
  // whose callbacks are installed.
  LocalDeviceStops& stops = context_.local_stops;
  stops.owner = this;
  stops.local_cam_stop = [this] { camera_.stop_stream(); };
  stops.local_mic_stop = [this] { microphone_.stop(); };
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvEnableDevice& ev) {
  if (stopped_) co_return;
  // Only exactly 1 switches a sensor stream on; any other value stops it. The camera and the
  // microphones get the raw value instead.
  const bool on = ev.enable == 1;
  switch (ev.device_type) {
    case DEV_TYPE_QUAT:
      if (on) {
        orientation_.start(ev.value);
      } else {
        orientation_.stop();
      }
      break;
    case DEV_TYPE_EYETRACKER:
      if (on) {
        context_.log(
            "EYETRACKER enabled: streaming the HUD-click gaze point; the phone SDK moves the camera crop from it");
        gaze_.start();
      } else {
        gaze_.stop();
      }
      break;
    case DEV_TYPE_CAMERA:
      co_await camera_.on_enable(ev.enable, ev.value);
      break;
    case DEV_TYPE_MIC0:
    case DEV_TYPE_MIC1:
      microphone_.on_enable(ev.device_type, ev.enable, ev.value);
      break;
    case DEV_TYPE_SPEAKER:
      on_speaker_enable(speaker_, context_.scene, ev);
      break;
    default:
      break;
  }
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvSnapshot& ev) {
  if (stopped_) co_return;
  co_await camera_.on_snapshot(ev.request);
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvSpeakerAudio& ev) {
  if (stopped_) co_return;
  on_speaker_audio(speaker_, context_.scene, ev);
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvPlaySound& ev) {
  if (stopped_) co_return;
  on_play_sound(speaker_, context_.scene, ev);
}

void ConnectionDevices::stop() {
  stopped_ = true;
  LocalDeviceStops& stops = context_.local_stops;
  // Withdraws the callbacks only while they are still this object's: if a second connection has
  // installed its own, `owner` points there and they stay.
  if (stops.owner == this) stops = LocalDeviceStops{};
  orientation_.stop();
  gaze_.stop();
  camera_.stop();
  microphone_.stop();
  speaker_.stop();
}

void ConnectionDevices::join() { speaker_.join(); }

}  // namespace ostrelws
