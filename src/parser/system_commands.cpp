/*
 * Handlers here read the fields of one framed command by offset, update the scene's device, cache
 * and debug state, and queue results in parser.replies in the order the link should see them. That
 * queue carries two kinds of entry: answers to the phone, held back when send_ack is false, and
 * Ev* events, queued regardless. State is changed before the answer is built, so an
 * acknowledgement or cache listing describes the result of the command. Cache commands also reach
 * the files on disk, and a failure there is logged without ending the command.
 */
#include "parser/system_commands.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <zlib.h>

#include <fmt/format.h>

#include "parser/factory_calib.h"
#include "parser/stream_parser.h"
#include "base/byte_readers.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"
#include "scene/stock_fonts.h"
#include "scene/system_state.h"

namespace ostrelws {

namespace {

constexpr std::size_t SYSINFO_HISTORY = 20;
constexpr int RTT_SLOTS = 4;
// As a slot number in a clear request this means every slot: misc 0xBF has the clear bit 0x80 set
// and leaves 0x3F, which is 63.
constexpr int CLEAR_ALL_SLOTS = 63;

uint32_t crc_of(ByteView bytes) {
  // zlib starts a CRC at 0, so empty input gives 0. The size is narrowed to zlib's uInt.
  return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Forgets one slot or all of them. Images, fonts, index entries and upload records go together, so
// that the index doesn't go on listing a resource whose data is gone. Files are removed last: if
// that throws, the memory side has already been cleared.
void clear_cache(Scene& scene, int slot, bool remove_files) {
  if (slot == CLEAR_ALL_SLOTS) {
    scene.log("CMD SYSTEM_INFO CACHEINFO: CLEAR ALL_SLOTS");
    scene.images.slots.clear();
    scene.fonts.clear();
    scene.cache_index.clear();
    scene.textures.drop_pictures();
    scene.uploads.clear();
    if (remove_files) remove_cache_files(scene);
    return;
  }
  scene.images.slots.erase(slot);
  scene.fonts.erase(slot);
  scene.cache_index.forget(slot);
  scene.uploads.forget(slot, {CACHE_TYPE_IMAGE, CACHE_TYPE_FONT, 0});
  if (remove_files) remove_cache_files(scene, slot);
}

}  // namespace

std::vector<CacheItem> cache_list(Scene& scene) {
  // Listing has a side effect: it records the calibration blob in the index. Assigning by key
  // keeps repeated calls from adding a second entry.
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_CALIB_BLOB, CACHE_SLOT_FACTORY_CALIB}, FACTORY_CALIB_CRC);
  std::vector<CacheItem> items{{CACHE_SLOT_FACTORY_CALIB, CACHE_TYPE_CALIB_BLOB, FACTORY_CALIB_CRC}};
  // The CRCs of the stock fonts are computed from their bytes on each call, not taken from the
  // index.
  for (const auto& [slot, bytes] : load_stock_fonts()) items.push_back({slot, CACHE_TYPE_FONT, crc_of(bytes)});
  const auto cached = scene.cache_index.listed();
  items.insert(items.end(), cached.begin(), cached.end());
  return items;
}

// Records the request in the debug state, then picks a branch by request type, with misc as its
// argument. The action and reply strings serve the debug state alone; what the phone receives is
// what goes into parser.replies. An unknown request type queues nothing and is recorded as
// "UNKNOWN_n" with reply "NONE".
void handle_system_info(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int request = _u8(command, 1);
  const int misc = _u8(command, 2);
  scene._dbg.sysinfo_req_type = request;
  scene._dbg.sysinfo_misc = misc;
  scene._dbg.sysinfo_ts = parser.clock().wall_s();
  ++scene._dbg.sysinfo_count;
  scene._dbg.sysinfo_hist.emplace_back(request, misc);
  // One entry is added per request, so dropping one from the front is enough to hold the history
  // at SYSINFO_HISTORY.
  if (scene._dbg.sysinfo_hist.size() > SYSINFO_HISTORY) scene._dbg.sysinfo_hist.pop_front();

  std::string action;
  std::string reply = "NONE";
  if (request == SYSINFO_SYS) {
    action = "SYS";
    reply = "SYSTEM_STATUS";
    if (send_ack) parser.replies.emplace_back(make_current_system_status(scene.device));
  } else if (request == SYSINFO_CACHEINFO) {
    action = "CACHEINFO";
    reply = "CACHE_STATUS";
    // Bit 7 of misc asks for a clear before the listing and the low seven bits name the slot: 0x85
    // clears slot 5, while 0x05 clears nothing. The status is sent in both cases.
    if (misc & 0x80) {
      try {
        clear_cache(scene, misc & 0x7F, writes_cache_files(scene, send_ack));
      } catch (const std::exception& e) {
        // An exception from the clear stops here, so the phone still gets a status, listing
        // whatever the index holds by then.
        parser.log(fmt::format("CMD SYSTEM_INFO CACHEINFO: CLEAR failed: {}", e.what()));
      }
    }
    // Runs even when no answer is wanted, because cache_list also records the calibration blob in
    // the index.
    const auto items = cache_list(scene);
    if (send_ack) parser.replies.emplace_back(make_in_cache_status(items));
  } else if (request == SYSINFO_GET_CACHE && misc == CACHE_SLOT_FACTORY_CALIB) {
    action = "GET_CACHE_CALIB";
    reply = "DOWNLOAD_BLOB_CALIB";
    scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_CALIB_BLOB, CACHE_SLOT_FACTORY_CALIB}, FACTORY_CALIB_CRC);
    if (parser.log.switches.LOG_CMDS) {
      parser.log(
          fmt::format("CMD SYSTEM_INFO GET_CACHE slot={} (Sending Factory Calibration)", CACHE_SLOT_FACTORY_CALIB));
    }
    const ByteView blob(reinterpret_cast<const uint8_t*>(FACTORY_CALIB_JSON.data()), FACTORY_CALIB_JSON.size());
    if (send_ack) parser.replies.emplace_back(make_in_download_blob(1, blob));
  } else if (request == SYSINFO_GET_CACHE) {
    action = fmt::format("GET_CACHE_FAIL_{}", misc);
    reply = "STATUS_ACK_FAIL";
    // The low byte of the detail value is the requested slot and the next byte is 6: slot 5 gives
    // 5 + 1536 = 1541.
    if (send_ack) parser.replies.emplace_back(parser._ack(OUT_OPCODE_SYSTEM_INFO, ERROR_ACTION_FAILED, misc + (6 << 8)));
  } else {
    action = fmt::format("UNKNOWN_{}", request);
  }
  scene._dbg.sysinfo_action = action;
  // Without acknowledgements no reply went out, so the debug state keeps the last one that did.
  if (send_ack) scene._dbg.sysinfo_reply = reply;
}

// The SDK starves its flush loop when the glasses accept a long connection interval.
constexpr int MAX_ACKED_INTERVAL_UNITS = 24;

// The enable byte has three meanings: 1 switches the device on, 0 switches it off, and 2 on the
// display sets the brightness from value. Any other number leaves the set of enabled devices alone
// but is still acknowledged and passed on as an event.
void handle_enable_device(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int device = _u8(command, 1);
  const int enable = _u8(command, 2);
  const int value = _u8(command, 3);

  if (device == DEV_TYPE_QUAT) {
    parser.log(fmt::format("🔍 DIAG[parser] ENABLE_DEVICE QUAT enable={} value={}", enable, value));
  }
  if (enable == 1) {
    scene.device.enabled_devices.insert(device);
    if (device == DEV_TYPE_CAMERA) scene.device.camera_preview_ts = parser.clock().wall_s();
  } else if (enable == 0) {
    scene.device.enabled_devices.erase(device);
  }
  if (device == DEV_TYPE_DISPLAY && (enable == 0 || enable == 1)) scene.device.display_on = enable == 1;
  if (device == DEV_TYPE_AUTO_BRIGHTNESS) {
    // For auto brightness any enable other than 1 counts as off, and the gain is stored even then.
    scene.device.auto_brightness_enabled = enable == 1;
    scene.device.auto_brightness_gain = value;
  }

  const bool set_brightness = device == DEV_TYPE_DISPLAY && enable == 2;
  if (send_ack) {
    // A brightness change doesn't switch the display, so its acknowledgement reports whether the
    // display is on now. Other requests report 1 for enable == 1, otherwise 0. The state sits in
    // the second byte: device 3 switched on gives 3 + 256 = 259.
    const int state = set_brightness ? (scene.device.display_on ? 1 : 0) : (enable == 1 ? 1 : 0);
    parser.replies.emplace_back(parser._ack(OUT_OPCODE_ENABLE_DEVICE, ERROR_OK, device + (state << 8)));
  }
  if (set_brightness) {
    scene.device.brightness = value;
    // Queued without regard to send_ack, as the event tells of a state change and isn't an answer
    // to the phone.
    parser.replies.emplace_back(EvBrightness{value});
  } else {
    parser.replies.emplace_back(EvEnableDevice{device, enable, value});
  }
}

void handle_set_session_param(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int tick_ms = _u16_le(command, 1);
  const int interval = _u16_le(command, 3);
  // The viewport arrives as signed 16-bit numbers in sixteenths: 40 becomes 2.5 and -8 becomes
  // -0.5.
  scene.viewport_x = _i16_le(command, 5) / 16.0;
  scene.viewport_y = _i16_le(command, 7) / 16.0;
  scene.viewport_w = _i16_le(command, 9) / 16.0;
  scene.viewport_h = _i16_le(command, 11) / 16.0;

  // The event carries the interval the phone asked for; only the acknowledgement below carries the
  // limited one. A request for 36 units is acknowledged as 24, one for 12 stays 12.
  parser.replies.emplace_back(EvSessionParams{tick_ms, interval});
  const int acked = std::min(interval, MAX_ACKED_INTERVAL_UNITS);
  if (acked != interval) {
    parser.log(fmt::format("SESSION_PARAM: clamping connection interval {}->{} units (avoid SDK flush starvation)",
                           interval, acked));
  }
  if (send_ack) parser.replies.emplace_back(parser._ack(OUT_OPCODE_SET_SESSION_PARAM, ERROR_OK, acked));
}

// Returns the packet with one more timestamp filled in. Byte 2 counts the slots already used, and
// each slot takes four bytes from byte 3 on. With a count of 1 the time goes into bytes 7 to 10
// and the count becomes 2. A packet whose four slots are used goes back unchanged.
void handle_rtt(StreamParser& parser, ByteView command, bool send_ack) {
  Bytes echo(command.begin(), command.end());
  const int hops = echo[2];
  if (hops < RTT_SLOTS) {
    // Truncated to 32 bits, the microsecond count wraps after about 71 minutes, so stamps are good
    // for unsigned differences and not as absolute times. It comes from the steady clock, not from
    // parser.clock().
    const auto micros = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count());
    for (int k = 0; k < 4; ++k) echo[3 + 4 * hops + k] = static_cast<uint8_t>(micros >> (8 * k));
    echo[2] = static_cast<uint8_t>(hops + 1);
  }
  if (send_ack) parser.replies.emplace_back(std::move(echo));
}

void handle_ota_start(StreamParser& parser, ByteView command, bool send_ack) {
  const int processor = _u8(command, 1);
  const uint32_t total = _u32_le(command, 2);
  if (send_ack) parser.replies.emplace_back(parser._ack(OUT_OPCODE_OTA_START, ERROR_OK, processor));
  // For this processor the completion event is queued at once, right behind the acknowledgement,
  // with the announced size as its byte count.
  if (processor == PROCESSOR_STM32) parser.replies.emplace_back(EvOtaComplete{processor, static_cast<int64_t>(total)});
  // The next transfer starts its own count.
  parser._ota_bytes = 0;
  parser._ota_max = 0;
  parser._ota_fail_sent = false;
}

void handle_camera_snap(StreamParser& parser, ByteView command, bool send_ack) {
  // A short command throws from here, before anything has been queued.
  const SnapRequest request = SnapRequest::from_packet(command);
  if (const auto bad = request.validate()) {
    parser.log(fmt::format("CAMERA_SNAP rejected (BAD_PARAM): {}", *bad));
    if (send_ack) parser.replies.emplace_back(parser._ack(OUT_OPCODE_CAMERA_SNAP, ERROR_BAD_PARAM, 0));
    return;
  }
  // An accepted request gets no acknowledgement here; the event hands it on together with the
  // opcode it came under.
  parser.replies.emplace_back(EvSnapshot{OUT_OPCODE_CAMERA_SNAP, request});
}

void handle_upload_audio(StreamParser& parser, ByteView command) {
  // The audio starts after the opcode and one more byte, so the command must hold at least two
  // bytes. The event gets its own copy because command is only a view.
  parser.replies.emplace_back(EvSpeakerAudio{Bytes(command.begin() + 2, command.end())});
}

void handle_play_sound(StreamParser& parser, ByteView command) {
  parser.replies.emplace_back(
      EvPlaySound{_u8(command, 1), _u8(command, 2), _u16_le(command, 3), _u16_le(command, 5)});
}

}  // namespace ostrelws
