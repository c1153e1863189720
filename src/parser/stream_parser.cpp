/*
 * Cuts the phone's byte stream into commands and applies them to the scene. A feed appends its
 * chunk to the pending bytes and drains them under the scene lock: each turn finds one command's
 * length, consumes it and dispatches it, and an incomplete tail waits for the next chunk. A
 * compressed block inflates into a second buffer that the same loop drains, so blocks can nest up
 * to a limit. Replays run the loop over a temporary buffer instead. Statistics gathered during a
 * chunk are cleared at its end.
 */
#include "parser/stream_parser.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include <fmt/format.h>

#include "parser/animator_commands.h"
#include "parser/cache_active.h"
#include "parser/fill_transfer.h"
#include "protocol/command_framing.h"
#include "parser/inflate_stream.h"
#include "parser/object_commands.h"
#include "parser/system_commands.h"
#include "protocol/packets.h"
#include "base/scoped_count.h"
#include "base/util.h"
#include "protocol/command_table.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

constexpr size_t OP_HISTORY = 30;
constexpr size_t RESYNC_WINDOW = 128;
constexpr size_t LARGE_PENDING_WARNING = 10000;

// Clamped because first must not be asked for more bytes than the view has.
std::string hex_preview(ByteView bytes, size_t n) { return to_hex(bytes.first(std::min(n, bytes.size()))); }

}  // namespace

void PendingBytes::append(ByteView bytes) {
  compact();
  data.insert(data.end(), bytes.begin(), bytes.end());
}

// Moves the unread bytes to the front, so views taken earlier no longer hold: with head 3 in 10
// bytes, 7 remain and head becomes 0.
void PendingBytes::compact() {
  if (head == 0) return;
  data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(head));
  head = 0;
}

StreamParser::StreamParser(Scene& scene, CommandLogSink* command_logger, const Clock& clock,
                           VideoDecoders* video_decoders)
    : scene(scene), log(scene.log), command_logger_(command_logger), clock_(clock), video_decoders_(video_decoders) {}

// Destroying z_state needs InflateStream to be a complete type, which it is here.
StreamParser::~StreamParser() = default;

Bytes StreamParser::_ack(int opcode, int error, uint64_t misc) const {
  return make_in_status_ack(opcode, error, misc, scene.device.report_fw_version[0]);
}

// Looks up without creating. The pointer leads into the scene's object container, so use it within
// the handler and do not keep it: a later command can remove the object.
DrawObject* StreamParser::_get_existing_obj_for_update(int obj_id, std::string_view op_name) {
  const auto it = scene.tree.objects.find(static_cast<uint16_t>(obj_id));
  if (it != scene.tree.objects.end()) return &it->second;
  if (log.switches.LOG_DRAW) {
    log(fmt::format("DRAW: {} id={} ignored (object missing; requires ADD_OBJECT)", op_name, obj_id));
  }
  return nullptr;
}

void StreamParser::feed(ByteView data) {
  const double now = clock_.wall_s();
  scene.last_cmd_time = now;
  ++_packet_count;
  // A command split over chunks keeps the time of the first: with half at 5.0 s and the rest at
  // 5.2 s it is recorded with 5.0, but with the packet number of the second chunk. The anchor
  // holds until the buffer runs empty.
  if (buf.empty()) _current_anchor_ts = now;
  const size_t before = buf.size();
  buf.append(data);
  _current_decode_ts = _current_anchor_ts;
  _current_pkt_id = _packet_count;

  {
    std::lock_guard lock(scene.lock);
    try {
      _drain(buf, true, true);
    } catch (...) {
      // A command that failed in its handler is already consumed, so the next feed resumes behind
      // it; the bookkeeping is still brought up to date before the exception leaves.
      scene._dbg.pending_buf_len = static_cast<int64_t>(buf.size());
      _clear_packet_statistics();
      throw;
    }
    scene._dbg.pending_buf_len = static_cast<int64_t>(buf.size());
    if (buf.empty()) _current_anchor_ts = 0.0;
  }
  if (command_logger_) command_logger_->flush();

  // Must come before the clearing, which empties the anomaly list.
  report_animation_anomalies(*this);
  _clear_packet_statistics();
  if (log.switches.LOG_CMDS && buf.size() > LARGE_PENDING_WARNING) {
    log(fmt::format("⚠️ WARNING: Parser buffer growing large: before={} after={} chunk={}", before, buf.size(),
                    data.size()));
  }
}

void StreamParser::_clear_packet_statistics() {
  _packet_zlib_stats = {};
  _packet_anomalies.clear();
  _current_packet_animators.clear();
}

void StreamParser::_drain(PendingBytes& buffer, bool send_ack, bool logging) {
  // Silences this loop's messages and the command recorder alike.
  if (scene.playback_mode || scene.is_seeking) logging = false;
  const double now = clock_.wall_s();
  const int fw_major = scene.device.report_fw_version[0];

  while (!buffer.empty()) {
    // The view is taken afresh each turn: a handler may drain this same buffer again.
    const ByteView pending = buffer.view();
    const int op = pending[0];
    scene._dbg.last_op = op;
    scene._dbg.last_op_ts = now;
    ++scene._dbg.ops_processed;
    scene._dbg.op_hist.push_back(op);
    if (scene._dbg.op_hist.size() > OP_HISTORY) scene._dbg.op_hist.pop_front();

    if (!is_known_out_opcode(op)) {
      if (logging) {
        log(fmt::format("❌❌❌ PARSER UNKNOWN/DROPPED op=0x{:02X} len={} hex={}", op, pending.size(),
                        hex_preview(pending, 64)));
      }
      // Skips to the next byte that is a known opcode: with two unknown bytes ahead of it, jump is
      // 2. Without a match in the first 128 bytes just one byte is dropped, and the search starts
      // again from the next.
      const size_t window = std::min(pending.size(), RESYNC_WINDOW);
      size_t jump = 1;
      for (size_t i = 1; i < window; ++i) {
        if (is_known_out_opcode(pending[i])) {
          jump = i;
          if (logging) log(fmt::format("PARSER RESYNC skip={} next_op=0x{:02X}", jump, pending[i]));
          break;
        }
      }
      buffer.consume(jump);
      continue;
    }

    const size_t length = command_length(pending, fw_major);
    if (length == 0) break;  // incomplete: wait for the next feed or block
    const ByteView command = pending.first(length);
    if (logging && command_logger_) {
      try {
        command_logger_->log_command(op, command, _current_decode_ts, inside_zlib(), _current_pkt_id);
      } catch (...) {
        // The recorder must never stop the interpreter.
      }
    }
    // Consumed before it is applied: a failing handler must not see it again.
    buffer.consume(length);
    // The view still points at the consumed bytes, so consuming must not move them; a handler that
    // changes this buffer has to copy first, as _handle_zlib does.
    _process(command, send_ack);
  }
  if (buffer.empty()) buffer.clear();
}

// Expects one whole command, as command_length cut it, because the handlers read at fixed offsets.
void StreamParser::_process(ByteView command, bool send_ack) {
  switch (command[0]) {
    // This case closes the loop: the block's contents come back through _drain into this switch.
    case OUT_OPCODE_ZLIB:
      _handle_zlib(command, send_ack);
      break;
    case OUT_OPCODE_SYSTEM_INFO:
      handle_system_info(*this, command, send_ack);
      break;
    case OUT_OPCODE_ENABLE_DEVICE:
      handle_enable_device(*this, command, send_ack);
      break;
    case OUT_OPCODE_SET_SESSION_PARAM:
      handle_set_session_param(*this, command, send_ack);
      break;
    case OUT_OPCODE_RTT:
      handle_rtt(*this, command, send_ack);
      break;
    case OUT_OPCODE_OTA_START:
      handle_ota_start(*this, command, send_ack);
      break;
    case OUT_OPCODE_CAMERA_SNAP:
      handle_camera_snap(*this, command, send_ack);
      break;
    case OUT_OPCODE_UPLOAD_AUDIO:
      handle_upload_audio(*this, command);
      break;
    case OUT_OPCODE_PLAY_SOUND:
      handle_play_sound(*this, command);
      break;
    case OUT_OPCODE_HANDSHAKE:
    case OUT_OPCODE_UPLOAD_OTA:
    case OUT_OPCODE_UPLOAD_CACHE:
    case OUT_OPCODE_UPLOAD_VIDEO:
    case OUT_OPCODE_UPLOAD_OTA_V2:
      handle_fill_transfer(*this, command, send_ack);
      break;
    case OUT_OPCODE_CACHE_ACTIVE:
      handle_cache_active(*this, command, send_ack);
      break;
    case OUT_OPCODE_SET_ANIMATOR:
      handle_set_animator(*this, command);
      break;
    case OUT_OPCODE_UPDATE_ANIMATORS:
      handle_update_animators(*this, command);
      break;
    case OUT_OPCODE_ADD_OBJECT:
      handle_add_object(*this, command);
      break;
    case OUT_OPCODE_REMOVE_OBJECT:
      handle_remove_object(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_COLOR:
      handle_set_color(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_XY:
      handle_set_xy(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_PEN:
      handle_set_pen(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_POINTS:
      handle_set_points(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_TEXT:
      handle_set_text(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_TEXTURE:
      handle_set_texture(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_RECT:
      handle_set_rect(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_RADIAL:
      handle_set_radial(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_GRAD:
      handle_set_grad(*this, command);
      break;
    case OUT_OPCODE_SET_GEOMETRY:
      handle_set_geometry(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_MATRIX:
      handle_set_matrix(*this, command);
      break;
    case OUT_OPCODE_SET_OBJECT_VEC:
      handle_set_vec(*this, command);
      break;
    case OUT_OPCODE_USER_TEXTURE:
      handle_user_texture(*this, command, send_ack);
      break;
    case OUT_OPCODE_SET_OBJECT_SCREEN:
      // Accepted and ignored, as on the glasses.
      break;
    default:
      // Framed and consumed; the command families give the others their effects.
      break;
  }
}

void StreamParser::_handle_zlib(ByteView command, bool send_ack) {
  const int index = command[1];
  // The flag is bit 15 of the little-endian word at bytes 2 and 3, so the bytes 00 80 ask for a
  // restart.
  const bool reset = (command[2] | (command[3] << 8)) & 0x8000;
  // A nested block lives in the stream buffer that inflating appends to, so work on a copy.
  const Bytes compressed(command.begin() + 4, command.end());

  if (reset || !z_state) {
    z_state = std::make_unique<InflateStream>(ZLIB_WINDOW_BITS);
    // A stream made anew after corruption leaves the animators alone; only a requested restart
    // clears them here.
    if (reset) scene.animators.clear();
  }

  const size_t before = draw_stream_buf.size();
  int result = ERROR_OK;
  if (zlib_depth_ >= ZLIB_MAX_NESTING) {
    result = ERROR_DECODE_ERROR;
  } else {
    try {
      // An unfinished command from an earlier block moves to the front, and the new output joins
      // on behind it.
      draw_stream_buf.compact();
      z_state->inflate_into(compressed, draw_stream_buf.data, ZLIB_MAX_OUTPUT);
    } catch (const InflateCorrupt& e) {
      log(fmt::format("❌ ZLIB CORRUPTION detected index={} reset={}: {}", index, reset ? "True" : "False",
                      e.what()));
      log(fmt::format("   Payload Hex (first 32B): {}...", hex_preview(compressed, 32)));
      // A corrupt stream cannot continue, so the next block starts a new one; the other exceptions
      // below keep the stream.
      z_state.reset();
      result = ERROR_DECODE_ERROR;
    } catch (const std::exception&) {
      result = ERROR_DECODE_ERROR;
    }
  }
  const size_t inflated = draw_stream_buf.size() - before;

  // A failed inflate leaves the buffer's contents as they were, so inflated is 0 and nothing is
  // drained or counted.
  if (inflated > 0) {
    _zlib_block_animator_count = 0;
    {
      const ScopedCount inside(zlib_depth_);
      _drain(draw_stream_buf, true, true);
    }
    ++_packet_zlib_stats.blocks;
    _packet_zlib_stats.comp += compressed.size();
    _packet_zlib_stats.infl += inflated;
    _packet_zlib_stats.animators += _zlib_block_animator_count;
  }

  // Queued after the drain, so replies to commands inside the block go out ahead of the block's
  // own. A handler that throws out of the drain leaves the block unacknowledged.
  if (send_ack) replies.emplace_back(_ack(OUT_OPCODE_ZLIB, result, static_cast<uint64_t>(index)));
}

// Runs the data through its own buffer, so a half-received live command in buf is not touched. A
// command cut off at the end is dropped with that buffer and does not count as failure.
// one_command changes only the wording of the message.
bool StreamParser::_replay(ByteView data, bool one_command) {
  PendingBytes temporary;
  temporary.append(data);
  bool ok = true;
  try {
    _drain(temporary, false, false);
  } catch (const std::exception& e) {
    log(fmt::format("REPLAY ERR: Failed to replay {} {}: {}", one_command ? "command" : "feed",
                    hex_preview(data, 20), e.what()));
    ok = false;
  }
  // Replays report no anomalies, so their per-chunk material must not pile up.
  _clear_packet_statistics();
  return ok;
}

bool StreamParser::replay_command(ByteView data) { return _replay(data, true); }
bool StreamParser::replay_feed(ByteView data) { return _replay(data, false); }

bool StreamParser::_replay_hex(std::string_view hex_text, bool one_command) {
  const auto bytes = from_hex(hex_text);
  if (!bytes) {
    // Forty hex digits show 20 bytes, the same amount as the preview in _replay.
    log(fmt::format("REPLAY ERR: Failed to replay {} {}: not hex text", one_command ? "command" : "feed",
                    hex_text.substr(0, 40)));
    return false;
  }
  return _replay(*bytes, one_command);
}

bool StreamParser::replay_command(std::string_view hex_text) { return _replay_hex(hex_text, true); }
bool StreamParser::replay_feed(std::string_view hex_text) { return _replay_hex(hex_text, false); }

}  // namespace ostrelws
