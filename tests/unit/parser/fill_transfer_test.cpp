/*
 * Sends chunked transfers through the parser and checks how they are joined, stored, written to
 * disk and acknowledged. The chunks of a transfer are collected until the one marked last; then
 * the payload is checked, sorted by type into a scene store, and answered once. Images and fonts
 * also go to files in the "cache" folder of a temporary working directory. Handshake, firmware and
 * video transfers use the same chunks but have their own endings. packets() empties the reply
 * queue, so it must be called between steps whose replies are to be told apart.
 */
#include "parser/fill_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_cwd.h"
#include "parser/stream_parser.h"
#include "parser/system_commands.h"
#include "phone_commands.h"
#include "base/byte_writers.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;
using phone::fill_chunk;
using namespace std::string_view_literals;

const Bytes PNG = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// Stands at the end of a payload and is read as a little-endian number, giving CRC_VALUE. The four
// bytes differ, so a wrong byte order would show. It is not computed from the content, and
// transfers carrying it are still expected to succeed.
const Bytes CRC = {0x0D, 0x0C, 0x0B, 0x0A};
constexpr uint32_t CRC_VALUE = 0x0A0B0C0D;

// Takes its argument by value, so the caller's array stays as it was.
Bytes with_crc(Bytes content) {
  content.insert(content.end(), CRC.begin(), CRC.end());
  return content;
}

// Takes a string_view so that a literal with the sv suffix keeps the zero bytes inside it.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes ack(int op, int error, uint64_t misc, int fw = 47) { return make_in_status_ack(op, error, misc, fw); }

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Sorted because directory iteration has no set order. A missing folder gives an empty list, so
// "nothing written" needs no special case.
std::vector<std::string> cache_files() {
  std::vector<std::string> names;
  if (!fs::exists("cache")) return names;
  for (const auto& e : fs::directory_iterator("cache")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct FillTransfer : ::testing::Test {
  test::TempCwd cwd;
  test::TestScene scene;
  StreamParser parser{scene};

  // Returns the queued replies and empties the queue. std::get throws if a reply is an event and
  // not bytes, which fails the test.
  std::vector<Bytes> packets() {
    std::vector<Bytes> out;
    for (const auto& r : parser.replies) out.push_back(std::get<Bytes>(r));
    parser.replies.clear();
    return out;
  }
  // One transfer in `parts` chunks of about equal size, one feed per chunk.
  void upload(int op, int flags, const Bytes& payload, size_t parts = 1, bool newer = true) {
    // Rounded up, so the last chunk is the one that may be shorter: 20 bytes in 3 parts go out as
    // 7, 7 and 6. The max() keeps a count of 0 from dividing by zero.
    const size_t step = (payload.size() + parts - 1) / std::max<size_t>(parts, 1);
    for (size_t i = 0; i < parts; ++i) {
      // Clamped to the end, so more parts than bytes gives empty chunks instead of reading past
      // the payload.
      const size_t from = std::min(payload.size(), i * step);
      const size_t to = i + 1 == parts ? payload.size() : std::min(payload.size(), from + step);
      parser.feed(fill_chunk(static_cast<uint8_t>(op), flags, static_cast<int>(i), i + 1 == parts,
                             Bytes(payload.begin() + from, payload.begin() + to), newer));
    }
  }
};

TEST_F(FillTransfer, ThreeChunkImageIsJoinedStoredWrittenAndAcknowledgedOnce) {
  const Bytes payload = with_crc(PNG);
  // The payload is 20 bytes, so this is 6 and the chunks carry 6, 6 and 8 bytes.
  const size_t third = payload.size() / 3;
  auto part = [&](size_t from, size_t to) { return Bytes(payload.begin() + from, payload.begin() + to); };
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 0, false, part(0, third), true));
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 1, false, part(third, 2 * third), true));
  EXPECT_TRUE(parser.replies.empty());
  const UploadProgress& partial = scene.uploads.at(CACHE_TYPE_IMAGE, 5);
  // After two chunks 12 bytes are in. The total stays unset until the last chunk, since no chunk
  // before it announces the full size.
  EXPECT_EQ(partial.bytes_received, static_cast<int>(2 * third));
  EXPECT_FALSE(partial.is_done);
  EXPECT_FALSE(partial.total_bytes);

  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 2, true, part(2 * third, payload.size()), true));
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x0305)});
  // Images keep their CRC, both in the slot and in the file.
  EXPECT_EQ(scene.images.slots.at(5), payload);
  EXPECT_EQ(*scene.cache_index.crcs.find({CACHE_TYPE_IMAGE, 5}), CRC_VALUE);
  EXPECT_EQ(file_bytes("cache/image_5.bin"), payload);
  const UploadProgress& done = scene.uploads.at(CACHE_TYPE_IMAGE, 5);
  EXPECT_TRUE(done.is_done);
  EXPECT_EQ(done.bytes_received, static_cast<int>(payload.size()));
  EXPECT_EQ(done.total_bytes, static_cast<int>(payload.size()));
  EXPECT_EQ(done.slot, 5);
}

TEST_F(FillTransfer, OlderHeaderPayloadsAreClassifiedByContent) {
  struct Case {
    const char* name;
    Bytes content;
    int typ;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"SIF2 font", text("SIF2 glyphs"), CACHE_TYPE_FONT, {"font_9.bin", "font_9.crc"}},
      {"PNG", PNG, CACHE_TYPE_IMAGE, {"image_9.bin"}},
      {"JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2}, CACHE_TYPE_IMAGE, {"image_9.bin"}},
      {"anything else", text("hello there"), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is shared by all rows, so files from the row before would show up in this one's
    // list.
    fs::remove_all("cache");
    test::TestScene fresh;
    fresh.device.report_fw_version = {34, 0, 0, 0};
    StreamParser older(fresh);
    // The older header carries the slot alone (9) and no type, so the content has to tell what it
    // is.
    older.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 9, 0, true, with_crc(c.content), false));
    ASSERT_EQ(older.replies.size(), 1u);
    EXPECT_EQ(std::get<Bytes>(older.replies[0]), ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 9, 34));
    // A font is written as two files, one of them for its CRC; an image has a single file.
    EXPECT_EQ(cache_files(), c.files);
    EXPECT_EQ(fresh.fonts.slots.contains(9), c.typ == CACHE_TYPE_FONT);
    EXPECT_EQ(fresh.images.slots.contains(9), c.typ == CACHE_TYPE_IMAGE);
    if (c.typ == CACHE_TYPE_FONT) {
      EXPECT_EQ(fresh.fonts.slots.at(9), c.content);  // without its CRC
    }
    if (c.typ == CACHE_TYPE_IMAGE) {
      EXPECT_EQ(fresh.images.slots.at(9), with_crc(c.content));
    }
    // Content of no known kind is acknowledged as successful too, but neither stored nor given a
    // CRC entry.
    EXPECT_EQ(fresh.cache_index.crcs.size(), c.typ == 0 ? 0u : 1u);
    if (c.typ != 0) {
      EXPECT_EQ(*fresh.cache_index.crcs.find({c.typ, 9}), CRC_VALUE);
    }
    // The record started as "type unknown" and now sits under what the payload turned out to be.
    EXPECT_EQ(fresh.uploads.size(), 1u);
    EXPECT_TRUE(fresh.uploads.at(c.typ, 9).is_done);
    EXPECT_EQ(fresh.uploads.at(c.typ, 9).typ, c.typ);
  }
}

TEST_F(FillTransfer, EachTypeGoesToItsStore) {
  Bytes mesh;
  put_le(mesh, 3, 2);  // vertices
  put_le(mesh, 3, 2);  // indices, no UVs
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) put_f32_le(mesh, f);
  for (unsigned i : {0u, 1u, 2u}) put_le(mesh, i, 2);
  mesh = with_crc(mesh);
  // 50 bytes in two chunks of 25. The cut falls inside the sixth vertex float, so the mesh can be
  // read correctly only after joining.
  upload(OUT_OPCODE_UPLOAD_CACHE, (CACHE_TYPE_GEOMETRY << 8) | 3, mesh, 2);
  upload(OUT_OPCODE_UPLOAD_CACHE, (CACHE_TYPE_SOUND << 8) | 2, with_crc(text("lc3 frames")));
  upload(OUT_OPCODE_UPLOAD_CACHE, (CACHE_TYPE_CALIB_BLOB << 8) | 40, with_crc(text("{}")));
  // No store is checked for type 7. The upload is still acknowledged, and its CRC is remembered
  // like the others.
  upload(OUT_OPCODE_UPLOAD_CACHE, (7 << 8) | 41, with_crc(text("?")));
  upload(OUT_OPCODE_UPLOAD_CACHE, (CACHE_TYPE_FONT << 8) | 11, CRC);  // nothing but a CRC: kept whole
  upload(OUT_OPCODE_UPLOAD_CACHE, (CACHE_TYPE_IMAGE << 8) | CACHE_NON_PERSISTENT_SLOT, with_crc(PNG));
  EXPECT_EQ(packets().size(), 6u);

  const Geometry& g = scene.geometries.slots.at(3);
  EXPECT_EQ(g.vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(g.indices, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_FALSE(g.uvs);
  EXPECT_EQ(scene.sounds.slots.at(2), with_crc(text("lc3 frames")));
  EXPECT_EQ(scene.fonts.slots.at(11), CRC);
  EXPECT_EQ(scene.images.np, with_crc(PNG));
  // The non-persistent image is held apart from the numbered slots.
  EXPECT_FALSE(scene.images.slots.contains(CACHE_NON_PERSISTENT_SLOT));
  std::vector<std::pair<int, int>> keys;
  for (const auto& [key, crc] : scene.cache_index.crcs) keys.push_back(key);
  // The order is that of arrival, not of type number.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{CACHE_TYPE_GEOMETRY, 3},
                                                    {CACHE_TYPE_SOUND, 2},
                                                    {CACHE_TYPE_CALIB_BLOB, 40},
                                                    {7, 41},
                                                    {CACHE_TYPE_FONT, 11},
                                                    {CACHE_TYPE_IMAGE, CACHE_NON_PERSISTENT_SLOT}}));
  // Only images and fonts are written, never the non-persistent slot.
  EXPECT_EQ(cache_files(), (std::vector<std::string>{"font_11.bin", "font_11.crc"}));
}

TEST_F(FillTransfer, PayloadsShorterThanACrcAreRefused) {
  struct Case {
    const char* name;
    int op;
    int flags;
    int index;  // of the only chunk sent
    Bytes payload;
    std::vector<Bytes> replies;
  };
  // The expected cache list is computed while this table is built, before any row runs. It can
  // match the later reply only if the refused uploads in the earlier rows leave no entry behind.
  // The empty handshake gets its refusal first and the list after it.
  const std::vector<Case> cases = {
      {"cache upload of 3 bytes", OUT_OPCODE_UPLOAD_CACHE, 0x0305, 0, {1, 2, 3},
       {ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_BAD_PARAM, 0x0305)}},
      {"last chunk of a transfer never started", OUT_OPCODE_UPLOAD_CACHE, 0x0306, 7, {1, 2},
       {ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_BAD_PARAM, 0x0306)}},
      {"video of 2 bytes", OUT_OPCODE_UPLOAD_VIDEO, 0x8003, 0, {0, 0},
       {ack(OUT_OPCODE_UPLOAD_VIDEO, ERROR_BAD_PARAM, 0x8003)}},
      {"empty handshake still lists the cache", OUT_OPCODE_HANDSHAKE, 0x0000, 0, {},
       {ack(OUT_OPCODE_HANDSHAKE, ERROR_BAD_PARAM, 0), make_in_cache_status(cache_list(scene))}},
      {"firmware bytes need no CRC", OUT_OPCODE_UPLOAD_OTA_V2, 0x0002, 0, {},
       {ack(OUT_OPCODE_UPLOAD_OTA_V2, ERROR_OK, 2)}},
  };
  // The rows share one scene on purpose, so that the checks after the loop cover them all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    parser.feed(fill_chunk(static_cast<uint8_t>(c.op), c.flags, c.index, true, c.payload, true));
    EXPECT_EQ(packets(), c.replies);
  }
  EXPECT_TRUE(scene.images.slots.empty());
  EXPECT_EQ(scene.cache_index.crcs.size(), 1u);  // only the calibration entry the list adds
  EXPECT_EQ(cache_files(), std::vector<std::string>{});
}

TEST_F(FillTransfer, TransferPastTheSizeCapIsRefusedAndStoresNothing) {
  const Bytes chunk(65535, 0x89);
  // The division rounds down, so one chunk more than its result already exceeds the cap. The
  // second extra chunk makes sure that a last chunk still follows after the cap was passed.
  const int chunks = static_cast<int>(FillPktAssembler::MAX_TRANSFER_BYTES / chunk.size()) + 2;
  for (int i = 0; i < chunks; ++i) {
    parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, i, i + 1 == chunks, chunk, true));
  }
  // Refused once, at the last chunk; crossing the cap earlier gives no reply of its own.
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_BAD_PARAM, 0x0305)});
  EXPECT_TRUE(scene.images.slots.empty());
  EXPECT_EQ(cache_files(), std::vector<std::string>{});
  // The bytes collected so far are let go, otherwise a refused transfer would go on holding
  // memory.
  EXPECT_EQ(parser.fill.pending_bytes(), 0u);
}

TEST_F(FillTransfer, AnnouncedLengthIsAwaitedBeforeAnythingHappens) {
  const Bytes whole = fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 0, true, with_crc(Bytes(60000, 0x11)), true);
  parser.feed(ByteView(whole).first(100));
  EXPECT_TRUE(parser.replies.empty());
  // The header and the part of the payload received wait in the parser's buffer. No progress
  // record appears until the announced length is there.
  EXPECT_EQ(scene._dbg.pending_buf_len, 100);
  EXPECT_TRUE(scene.uploads.empty());
  parser.feed(ByteView(whole).subspan(100));
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x0305)});
}

TEST_F(FillTransfer, RestartedTransferKeepsOnlyTheNewPayload) {
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 0, false, text("old-"), true));
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 1, false, text("stale"), true));
  // Starts again at chunk 0 without the first transfer ever having been finished. That one gets no
  // reply, neither when it is dropped nor later.
  upload(OUT_OPCODE_UPLOAD_CACHE, 0x0305, with_crc(PNG), 2);
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x0305)});
  EXPECT_EQ(scene.images.slots.at(5), with_crc(PNG));
  // 20 bytes, not 29: the 9 bytes of "old-" and "stale" are no longer counted.
  EXPECT_EQ(scene.uploads.at(CACHE_TYPE_IMAGE, 5).bytes_received, static_cast<int>(with_crc(PNG).size()));
}

TEST_F(FillTransfer, HandshakeIsAcknowledgedThenAnsweredWithTheCacheList) {
  upload(OUT_OPCODE_UPLOAD_CACHE, 0x0305, with_crc(PNG));
  // Drops the acknowledgement of the image, so that just the handshake's replies are counted.
  packets();
  upload(OUT_OPCODE_HANDSHAKE, 0x0000, with_crc(text("phone hello")));
  const auto replies = packets();
  ASSERT_EQ(replies.size(), 2u);
  // The order matters: the acknowledgement goes out before the list.
  EXPECT_EQ(replies[0], ack(OUT_OPCODE_HANDSHAKE, ERROR_OK, 0));
  EXPECT_EQ(replies[1], make_in_cache_status(cache_list(scene)));
  const auto items = cache_list(scene);
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const CacheItem& it) {
    return it.slot == 5 && it.type == CACHE_TYPE_IMAGE && it.crc == CRC_VALUE;
  }));
  // Handshake payloads are not classified: an image there stays untyped and unstored.
  upload(OUT_OPCODE_HANDSHAKE, 0x0006, with_crc(PNG));
  EXPECT_FALSE(scene.images.slots.contains(6));
}

TEST_F(FillTransfer, SimulatedOtaFailureFiresOnceAtThirtyPercent) {
  struct Case {
    const char* name;
    int op;
    int size_flag;
    int threshold;  // first byte count at or above 30 % of the image
  };
  // 30 % of 262144 bytes is 78643.2, so 78644 is the first whole count to reach it; for 524288
  // bytes it is 157286.4 and thus 157287. The flag 0x80 marks the larger image, and the low bits
  // carry the section.
  const std::vector<Case> cases = {
      {"256 KiB image", OUT_OPCODE_UPLOAD_OTA, 0x00, 78644},
      {"512 KiB image, second generation", OUT_OPCODE_UPLOAD_OTA_V2, 0x80, 157287},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene.device.fail_ota = true;
    int sent = 0;
    int index = 0;
    std::vector<int> fail_after;  // byte counts after which the event was queued
    // Sends n zero bytes as the next chunk and notes the running total if the failure event was
    // queued. It returns the replies and leaves the queue empty for the next call.
    auto send = [&](int section, int n, bool last) {
      parser.feed(fill_chunk(static_cast<uint8_t>(c.op), c.size_flag | section, index++, last, Bytes(n, 0), true));
      sent += n;
      for (const auto& r : parser.replies) {
        if (std::holds_alternative<EvOtaFail>(r)) fail_after.push_back(sent);
      }
      auto replies = std::move(parser.replies);
      // A moved-from vector has no guaranteed content, so it is cleared explicitly.
      parser.replies.clear();
      return replies;
    };
    // Two images in a row: the second start re-arms the failure.
    for (int image = 0; image < 2; ++image) {
      sent = 0;
      index = 0;
      // Brings the total to one byte below the threshold, in pieces of at most 60000: for 78643
      // these are 60000 and 18643.
      for (int left = c.threshold - 1; left > 0; left -= std::min(left, 60000)) send(0, std::min(left, 60000), false);
      // This single byte reaches the threshold, so the event must be queued here.
      send(0, 1, false);
      // Well past the threshold, and the event must not come a second time.
      send(0, 60000, false);
      const auto end = send(3, 10, true);
      ASSERT_EQ(end.size(), 1u);
      // The event does not end the transfer, which is still acknowledged as successful. The reply
      // carries the section 3 without the size flag, also for the larger image.
      EXPECT_EQ(std::get<Bytes>(end[0]), ack(c.op, ERROR_OK, 3));
    }
    // One entry for each of the two images, both at exactly the threshold.
    EXPECT_EQ(fail_after, (std::vector<int>{c.threshold, c.threshold}));

    scene.device.fail_ota = false;
    fail_after.clear();
    index = 0;
    send(0, 60000, false);
    send(0, 60000, true);
    EXPECT_TRUE(fail_after.empty());
  }
}

TEST_F(FillTransfer, ReplayAndPlaybackStoreWithoutWritingFiles) {
  const Bytes chunk = fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 0, true, with_crc(PNG), true);
  // A replayed command changes the scene just as a fed one does, but queues no reply.
  ASSERT_TRUE(parser.replay_command(chunk));
  EXPECT_TRUE(parser.replies.empty());
  EXPECT_EQ(scene.images.slots.at(5), with_crc(PNG));

  // Playback differs from replay in that feed() still answers; what it shares is that no file is
  // written.
  scene.playback_mode = true;
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0306, 0, true, with_crc(PNG), true));
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x0306)});
  EXPECT_TRUE(scene.images.slots.contains(6));
  EXPECT_EQ(cache_files(), std::vector<std::string>{});
}

TEST_F(FillTransfer, FailedWriteIsAnsweredActionFailedAndKeepsTheMemoryCopy) {
  // A plain file of this name keeps the folder from being created. The temporary stream is closed
  // at the end of this statement, so the file is in place before the upload.
  std::ofstream("cache") << "a file where the folder belongs";
  upload(OUT_OPCODE_UPLOAD_CACHE, 0x0305, with_crc(PNG));
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_ACTION_FAILED, 0x0305)});
  // The slot and its CRC are kept although the write failed, so the image stays usable in this
  // session.
  EXPECT_EQ(scene.images.slots.at(5), with_crc(PNG));
  EXPECT_EQ(*scene.cache_index.crcs.find({CACHE_TYPE_IMAGE, 5}), CRC_VALUE);
}

TEST_F(FillTransfer, FontLabelIsTheFirstNameEndingInSif2) {
  struct Case {
    const char* name;
    Bytes content;
    std::optional<std::string> label;
  };
  // A name is a run of printable characters without spaces, cut after the last ".sif2" in it; a
  // run without a usable name is skipped. In the first row the literal is split after \x00,
  // because the "f" of "fonts" would otherwise be read as another hex digit. In the last row the
  // name starts at byte 134, outside the part that is searched.
  const std::vector<Case> cases = {
      {"path among binary bytes", text("SIF2\x01\x00" "fonts/Saira_22px.sif2\x00\x10"sv), "fonts/Saira_22px.sif2"},
      {"run that goes on after the suffix", text("SIF2 a b.sif2x"), "b.sif2"},
      {"the longest end within the run", text("SIF2 x.sif2.sif2 y.sif2"), "x.sif2.sif2"},
      {"bytes above 0x7F are dropped", text("SIF2 caf\xC3\xA9.sif2"), "caf.sif2"},
      {"the suffix alone is no name", text("SIF2 .sif2"), std::nullopt},
      {"beyond the first 128 bytes", text("SIF2" + std::string(130, ' ') + "late.sif2"), std::nullopt},
  };
  int slot = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row uses a new slot, so a label left by an earlier row cannot be mistaken for this
    // one's.
    upload(OUT_OPCODE_UPLOAD_CACHE, (CACHE_TYPE_FONT << 8) | slot, with_crc(c.content));
    const auto it = scene.fonts.labels.find(slot);
    // Turns a missing entry into an empty optional, so that "no label" differs from a label with
    // no characters.
    EXPECT_EQ(it == scene.fonts.labels.end() ? std::nullopt : std::optional<std::string>(it->second), c.label);
    ++slot;
  }
}

TEST_F(FillTransfer, VideoChunksAreAcknowledgedWithTheirFlagsOnTheLastChunk) {
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_VIDEO, 0x8003, 0, false, Bytes{0, 0, 0, 1, 0x67}, true));
  EXPECT_TRUE(parser.replies.empty());
  // The last chunk has 3 bytes, fewer than a CRC, yet it is accepted: the minimum length applies
  // to the joined transfer, here 8 bytes.
  parser.feed(fill_chunk(OUT_OPCODE_UPLOAD_VIDEO, 0x8003, 1, true, Bytes{0x42, 0, 0x1F}, true));
  EXPECT_EQ(packets(), std::vector<Bytes>{ack(OUT_OPCODE_UPLOAD_VIDEO, ERROR_OK, 0x8003)});
  // Video is not cached, so it leaves neither a CRC entry nor a progress record.
  EXPECT_TRUE(scene.cache_index.crcs.empty());
  EXPECT_TRUE(scene.uploads.empty());
}

}  // namespace
}  // namespace ostrelws
