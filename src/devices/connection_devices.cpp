#include "devices/connection_devices.h"

#include <mutex>

#include <fmt/format.h>

#include "protocol/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

// Keys of the one-time notes for events that are not device enables.
constexpr int NOTE_SPEAKER_AUDIO = -1;
constexpr int NOTE_PLAY_SOUND = -2;

const char* device_name(int device_type) {
  switch (device_type) {
    case DEV_TYPE_CAMERA:
      return "CAMERA";
    case DEV_TYPE_MIC0:
      return "MIC0";
    case DEV_TYPE_MIC1:
      return "MIC1";
    case DEV_TYPE_SPEAKER:
      return "SPEAKER";
    case DEV_TYPE_QUAT:
      return "QUAT";
    case DEV_TYPE_EYETRACKER:
      return "EYETRACKER";
    default:
      return "?";
  }
}

bool is_emulated_device(int device_type) { return device_name(device_type)[0] != '?'; }

}  // namespace

ConnectionDevices::ConnectionDevices(AppState& app, link::PacketSink& sink, link::ConnectionState& connection,
                                     boost::asio::any_io_executor loop, boost::asio::thread_pool& workers)
    : app_(app),
      orientation_(StreamLink{app.scene, sink, connection, loop, app.activity}),
      gaze_(StreamLink{app.scene, sink, connection, loop, app.activity}),
      camera_(app, sink, connection, loop, workers, orientation_) {
  LocalDeviceStops& stops = app_.viewer.local_stops;
  stops.owner = this;
  stops.local_cam_stop = [this] { camera_.stop_stream(); };
}

void ConnectionDevices::note_not_emulated(int kind, const char* what) {
  if (!noted_.insert(kind).second) return;
  _dlog(fmt::format("DEVICES: {} is not emulated yet (ignored)", what));
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvEnableDevice& ev) {
  if (stopped_ || !is_emulated_device(ev.device_type)) co_return;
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
        _dlog("EYETRACKER enabled: streaming the HUD-click gaze point; the phone SDK moves the camera crop from it");
        gaze_.start();
      } else {
        gaze_.stop();
      }
      break;
    case DEV_TYPE_CAMERA:
      co_await camera_.on_enable(ev.enable, ev.value);
      break;
    default:
      note_not_emulated(ev.device_type, device_name(ev.device_type));
  }
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvSnapshot& ev) {
  if (stopped_) co_return;
  co_await camera_.on_snapshot(ev.request);
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvSpeakerAudio&) {
  if (stopped_) co_return;
  note_not_emulated(NOTE_SPEAKER_AUDIO, "speaker audio");
}

boost::asio::awaitable<void> ConnectionDevices::handle(const EvPlaySound& ev) {
  if (stopped_ || (ev.flags & SOUND_FLAG_STOP)) co_return;
  bool cached = false;
  {
    std::lock_guard lock(app_.scene.lock);
    cached = app_.scene._cache_sounds.count(ev.slot) > 0;
  }
  if (!cached) {
    _dlog(fmt::format("PLAY_SOUND slot={}: no cached sound resource for this slot (ignored)", ev.slot));
    co_return;
  }
  note_not_emulated(NOTE_PLAY_SOUND, "PLAY_SOUND playback");
}

void ConnectionDevices::stop() {
  stopped_ = true;
  LocalDeviceStops& stops = app_.viewer.local_stops;
  if (stops.owner == this) stops = LocalDeviceStops{};
  orientation_.stop();
  gaze_.stop();
  camera_.stop();
}

}  // namespace ostrelws
