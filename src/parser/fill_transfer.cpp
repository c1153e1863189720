/*
 * Takes one chunk of a transfer at a time and acts on the payload when the last chunk has arrived.
 * Progress and simulated update failures are tracked per chunk, before the assembler decides
 * whether the transfer is complete. A whole payload then goes one of three ways: update images are
 * dropped, video goes to the decoder, and the rest is stored by type, saved to disk where allowed
 * and bound to targets that were waiting for it. The acknowledgement comes last, so it can report
 * a failed store.
 */
#include "parser/fill_transfer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "codecs/video_decoders.h"
#include "parser/cache_active.h"
#include "protocol/command_framing.h"
#include "parser/geometry_blob.h"
#include "parser/stream_parser.h"
#include "parser/system_commands.h"
#include "base/byte_readers.h"
#include "base/debug_log.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"
#include "scene/video_ingest.h"

namespace ostrelws {

namespace {

// Queued for the decode thread in the stream's order; the parser never waits for pictures.
void hand_to_decoder(VideoDecoders* decoders, const VideoDecoderWork& work) {
  if (!decoders) return;
  // One work item may ask for several steps. Restart comes first so that the bytes go to the
  // restarted stream, and stop last so that it follows them in the queue.
  if (work.restart) decoders->restart(work.slot);
  if (!work.feed.empty()) decoders->feed(work.slot, work.feed);
  if (work.stop) decoders->stop(work.slot);
}

// The top bit of the index field marks the last chunk and the rest is the index: 0x8002 is chunk 2
// and the last, and a transfer of one chunk has 0x8000.
constexpr int LAST_CHUNK = 0x8000;
constexpr int CHUNK_INDEX_MASK = 0x7FFF;
constexpr std::size_t CRC_BYTES = 4;
constexpr int OTA_IMAGE_LARGE = 524288;
constexpr int OTA_IMAGE_SMALL = 262144;
constexpr int OTA_FAIL_PERCENT = 30;
constexpr std::size_t FONT_LABEL_WINDOW = 128;
constexpr std::string_view FONT_LABEL_SUFFIX = ".sif2";

bool is_ota(int op) { return op == OUT_OPCODE_UPLOAD_OTA || op == OUT_OPCODE_UPLOAD_OTA_V2; }

// The simulated failed update: once 30 % of the image has arrived, once per image.
void count_ota_bytes(StreamParser& parser, const FillChunk& chunk) {
  const int section = chunk.flags & 0x7F;
  // Just the first chunk of section 0 starts a new image; later sections add to the same count.
  if ((chunk.idx_field & CHUNK_INDEX_MASK) == 0 && section == 0) {
    parser._ota_bytes = 0;
    parser._ota_fail_sent = false;
    parser._ota_max = (chunk.flags & 0x80) ? OTA_IMAGE_LARGE : OTA_IMAGE_SMALL;
  }
  parser._ota_bytes = saturating_add(parser._ota_bytes, chunk.filled);
  // Multiplying in 64 bits keeps a saturated count from overflowing. For the small image, 30 % of
  // 262144 is 78643.2, so the test first holds at 78644 bytes.
  const bool reached = int64_t{parser._ota_bytes} * 100 >= int64_t{parser._ota_max} * OTA_FAIL_PERCENT;
  if (parser.scene.device.fail_ota && !parser._ota_fail_sent && reached) {
    parser._ota_fail_sent = true;
    parser.replies.emplace_back(EvOtaFail{});
  }
}

// Older headers carry no cache type; fonts and images announce themselves.
int classify(ByteView content) {
  static constexpr std::string_view SIF2 = "SIF2";
  if (content.size() >= SIF2.size() && std::equal(SIF2.begin(), SIF2.end(), content.begin())) return CACHE_TYPE_FONT;
  if (_mime_from_image_bytes(content) != "application/octet-stream") return CACHE_TYPE_IMAGE;
  return 0;
}

bool label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '/' || c == '-';
}

// A font's file name as the phone embeds it: the first run of name characters in the
// leading bytes that ends in ".sif2" (the longest such end within that run).
std::optional<std::string> font_label(ByteView payload) {
  std::string ascii;
  for (uint8_t b : payload.first(std::min(payload.size(), FONT_LABEL_WINDOW))) {
    // Bytes outside ASCII are left out rather than treated as separators, so name characters on
    // either side of them join into one run.
    if (b < 0x80) ascii.push_back(static_cast<char>(b));
  }
  for (std::size_t start = 0; start < ascii.size();) {
    std::size_t end = start;
    while (end < ascii.size() && label_char(ascii[end])) ++end;
    const std::string_view run = std::string_view(ascii).substr(start, end - start);
    const std::size_t at = run.rfind(FONT_LABEL_SUFFIX);
    // A run of "a.sif2.sif2x" gives "a.sif2.sif2". A bare ".sif2" has nothing before the suffix
    // and is passed over.
    if (at != std::string_view::npos && at > 0) return std::string(run.substr(0, at + FONT_LABEL_SUFFIX.size()));
    // Skips the character that ended the run, so the loop advances even when the run is empty.
    start = end + 1;
  }
  return std::nullopt;
}

// CACHE_ACTIVE may name the non-persistent slot before its data; the data completes it.
void complete_pending_activations(Scene& scene, int typ, const Bytes& payload) {
  if (typ == CACHE_TYPE_IMAGE) {
    if (const auto texture_slot = scene.images.take_waiting()) {
      scene.textures.bind(*texture_slot, payload);
      scene.uploads.move_np_image(*texture_slot);
    }
  }
  if (typ == CACHE_TYPE_GEOMETRY) {
    if (const auto obj_id = scene.geometries.take_waiting()) {
      // The waiting entry is already taken at this point; if its object is gone, the geometry is
      // bound to nothing.
      const auto obj = scene.tree.objects.find(static_cast<uint16_t>(*obj_id));
      if (obj != scene.tree.objects.end()) bind_geometry(obj->second, *scene.geometries.np);
    }
  }
}

// A completed UPLOAD_CACHE or HANDSHAKE payload (at least its CRC long). Throws when
// writing it to disk fails; what was stored in memory by then stays.
void store(Scene& scene, int op, int slot, int typ, const Bytes& payload, bool persist, double now) {
  const uint32_t crc = _extract_crc(payload);
  const ByteView content = ByteView(payload).first(payload.size() - CRC_BYTES);
  if (op == OUT_OPCODE_UPLOAD_CACHE && typ == 0) typ = classify(content);
  // infer_type in cache_active.cpp looks up these entries, so a payload still of type 0 after
  // classify leaves nothing for it to find.
  if (typ != 0) scene.cache_index.crcs.insert_or_assign({typ, slot}, crc);

  const bool np = slot == CACHE_NON_PERSISTENT_SLOT;
  switch (typ) {
    case CACHE_TYPE_IMAGE:
      scene.images.store(slot, payload);
      break;
    case CACHE_TYPE_FONT:
      // Fonts are kept without their CRC, unlike images and sounds; a payload that is nothing but
      // a CRC is kept as it is.
      scene.fonts.slots[slot] = payload.size() > CRC_BYTES ? Bytes(content.begin(), content.end()) : payload;
      break;
    case CACHE_TYPE_GEOMETRY:
      scene.geometries.store(slot, parse_geometry_blob(payload));
      break;
    case CACHE_TYPE_SOUND:
      scene.sounds.slots[slot] = payload;
      break;
    default:
      break;  // calibration and unknown types keep only their CRC
  }

  // The non-persistent slot is not written to disk. If saving throws, the steps below are skipped,
  // so the upload is not marked finished and waiting targets stay unbound.
  if (op == OUT_OPCODE_UPLOAD_CACHE && !np && persist) save_cache(scene, slot, typ);
  // Comes before the pending activations, so that move_np_image finds the upload's progress
  // already finished.
  scene.uploads.finish(typ, slot, payload.size(), now);
  if (np) complete_pending_activations(scene, typ, payload);
  if (auto label = font_label(payload)) scene.fonts.labels[slot] = std::move(*label);
}

}  // namespace

void handle_fill_transfer(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int op = command[0];
  const auto chunk = read_fill_chunk(command, scene.device.report_fw_version[0]);
  if (!chunk || chunk->length() != command.size()) throw std::logic_error("fill chunk does not match its framing");
  const int flags = chunk->flags;
  // The low seven bits are the slot and the high byte is the type: flags 0x0305 mean slot 5, type
  // 3. Video reads the same field differently, with the whole low byte as its first part.
  const int slot = flags & 0x7F;
  const int typ = (flags >> 8) & 0xFF;

  // Counted before assembly, so the simulated failure can be sent in the middle of a transfer and
  // without waiting for the acknowledgement.
  if (is_ota(op)) count_ota_bytes(parser, *chunk);
  if (op == OUT_OPCODE_UPLOAD_CACHE) {
    scene.uploads.chunk(typ, slot, chunk->filled, (chunk->idx_field & CHUNK_INDEX_MASK) == 0,
                        (chunk->idx_field & LAST_CHUNK) != 0, parser.clock().wall_s());
  }
  // The full flags field is part of the key, so chunks of one transfer must carry the same flags.
  // Until the last chunk the result is empty and no acknowledgement is sent.
  const auto payload = parser.fill.push(op, flags, chunk->idx_field, command.subspan(chunk->header_len));
  if (!payload) return;

  int result = ERROR_OK;
  uint64_t misc = static_cast<uint64_t>(flags);
  if (is_ota(op)) {
    misc = static_cast<uint64_t>(flags & 0x7F);  // the section; the image bytes are not kept
  } else if (payload->size() < CRC_BYTES) {
    // Also catches a transfer that the assembler dropped for its size, since that completes as an
    // empty payload.
    result = ERROR_BAD_PARAM;
  } else if (op == OUT_OPCODE_UPLOAD_VIDEO) {
    hand_to_decoder(parser.video_decoders(), ingest_video_chunk(scene, flags & 0xFF, flags >> 8, *payload));
  } else {
    try {
      store(scene, op, slot, typ, *payload, writes_cache_files(scene, send_ack), parser.clock().wall_s());
    } catch (const std::exception& e) {
      parser.log(fmt::format("ERROR: Failed to store resource for op=0x{:02X} flags=0x{:04X}: {} - sending NACK", op,
                             flags, e.what()));
      // An exception while parsing or saving becomes a negative reply for this one resource, and
      // the parser carries on.
      result = ERROR_ACTION_FAILED;
    }
  }

  if (!send_ack) return;
  parser.replies.emplace_back(parser._ack(op, result, misc));
  // Listed after the store, so the status reflects what this handshake has just changed.
  if (op == OUT_OPCODE_HANDSHAKE) parser.replies.emplace_back(make_in_cache_status(cache_list(scene)));
}

}  // namespace ostrelws
