/*
 * Checks how ingest_video_chunk takes in an H.264 stream payload by payload. Each call appends to
 * the slot's buffer, remembers the newest parameter sets, tracks where the latest keyframe and
 * picture begin, shows the payload as the slot's texture and returns the work for a decoder. A
 * start flag, or a parameter set arriving on a large buffer, begins the stream anew; a stop flag
 * ends it. The tests use a recorded stream for the normal path and small handmade units or filler
 * for limits, restarts and log lines.
 */
#include <gtest/gtest.h>

#include "log_capture.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/four_slice_gop5.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "codecs/h264.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"
#include "scene/video_ingest.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

constexpr int START = VIDEO_FLAG_START;
constexpr int STOP = VIDEO_FLAG_STOP;

// Throws if the text is not valid hex, so a mistyped constant does not pass as an empty payload.
Bytes hex(std::string_view text) { return from_hex(text).value(); }

// The low five bits of the byte after the start code give the unit type: 0x67 gives 7, an SPS,
// 0x68 gives 8, a PPS, 0x65 gives 5, a keyframe slice, and 0x41 gives 1, another slice.
const Bytes SPS = hex("00000001 67 42 c0 0a");
const Bytes SPS_NEW = hex("00000001 67 4d 40 1e");
const Bytes PPS = hex("00000001 68 ce 3c 80");
const Bytes IDR_FIRST = hex("00000001 65 88 84 21");
const Bytes P_LATER = hex("00000001 41 29 55");

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// With from = 1 this turns a four-byte start code into the three-byte form in which the slot
// stores parameter sets. The offset must not exceed the size.
Bytes tail(const Bytes& b, std::size_t from) { return Bytes(b.begin() + from, b.end()); }

// Bytes that are never zero hold no start code.
Bytes filler(std::size_t n) {
  Bytes out(n);
  // Gives 1 to 251 and then starts again at 1, so the value neither reaches zero nor overflows a
  // byte.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(1 + i % 251);
  return out;
}

// Filler with `unit` written over it at `at`.
Bytes filler_with(std::size_t n, std::size_t at, const Bytes& unit) {
  Bytes out = filler(n);
  // The unit must fit, so at plus its size may not exceed n; std::copy does not grow the buffer.
  std::copy(unit.begin(), unit.end(), out.begin() + at);
  return out;
}

// One NAL unit per payload as the phone sends them: a four-byte start code travels
// whole with its unit.
std::vector<Bytes> one_unit_per_payload(const Bytes& stream) {
  std::vector<std::size_t> cuts;
  for (const NalUnit& n : iter_nals(stream)) {
    // The unit's start is that of its three-byte code, so a zero just before it is the first byte
    // of a four-byte code and moves the cut back by one.
    cuts.push_back(n.start > 0 && stream[n.start - 1] == 0 ? n.start - 1 : n.start);
  }
  // Closes the last unit, as each payload runs from one cut to the next.
  cuts.push_back(stream.size());
  std::vector<Bytes> payloads;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    payloads.emplace_back(stream.begin() + cuts[i], stream.begin() + cuts[i + 1]);
  }
  return payloads;
}

// Appends each newly seen value, so the trail shows every place a mark moved to.
void follow(std::vector<std::size_t>& trail, std::optional<std::size_t> mark) {
  if (mark && (trail.empty() || trail.back() != *mark)) trail.push_back(*mark);
}

// Joined together the payloads must give back the recording, and the marks must visit the keyframe
// and picture starts listed in the fixture.
TEST(VideoIngest, RecordedStreamOneUnitPerPayload) {
  const Bytes stream = test::four_slice_gop5();
  const auto payloads = one_unit_per_payload(stream);
  ASSERT_EQ(payloads.size(), test::FIXTURE_NAL_COUNT);

  test::TestScene scene;
  std::vector<std::size_t> keyframe_trail, picture_trail;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    SCOPED_TRACE(i);
    // Only the first payload carries the start flag, so only the first may ask for a decoder
    // restart.
    const VideoDecoderWork work = ingest_video_chunk(scene, 2, i == 0 ? START : 0, payloads[i]);
    EXPECT_EQ(work.slot, 2);
    EXPECT_EQ(work.restart, i == 0);
    EXPECT_EQ(work.feed, payloads[i]);
    EXPECT_FALSE(work.stop);
    follow(keyframe_trail, scene.videos.slot(2).idr_offset);
    follow(picture_trail, scene.videos.slot(2).au_boundary);
  }

  // Later slices of a keyframe never move the entry point off its first slice.
  EXPECT_EQ(keyframe_trail, test::FIXTURE_KEYFRAME_STARTS);
  EXPECT_EQ(picture_trail, test::FIXTURE_PICTURE_STARTS);
  EXPECT_EQ(scene.videos.slot(2).stream, stream);
  EXPECT_EQ(scene.textures.video_slots(), std::set<int>{2});
  // The count rises by one per payload.
  EXPECT_EQ(scene.videos.slot(2).seq, static_cast<int64_t>(test::FIXTURE_NAL_COUNT));

  // The zero at offset 3567 opens the four-byte code of the PPS. It is in neither range, because
  // parameter sets are stored from their three-byte code on.
  const Bytes last_sps(stream.begin() + 3541, stream.begin() + 3567);
  const Bytes last_pps(stream.begin() + 3568, stream.begin() + 3576);
  EXPECT_EQ(scene.videos.slot(2).sps, last_sps);
  EXPECT_EQ(scene.videos.slot(2).pps, last_pps);
  EXPECT_EQ(scene.videos.slot(2).preamble, join({last_sps, last_pps}));

  // The texture holds the last payload alone, not the collected stream.
  EXPECT_EQ(scene.textures.at(2).picture.value().bytes, payloads.back());
  EXPECT_EQ(scene.textures.at(2).picture.value().digest, _short_digest(payloads.back()));
  EXPECT_EQ(scene.textures.at(2).picture.value().mime, "application/octet-stream");
}

// The preamble is the SPS followed by the PPS, whichever came first, and stays empty until both
// are known. A newer set replaces the old one, and a start flag clears both before its own payload
// is read.
TEST(VideoIngest, ParameterSetsAndPreambleFollowTheNewest) {
  struct Step {
    const char* name;
    int flags;
    Bytes payload;
    std::optional<Bytes> sps, pps, preamble;
  };
  // Inside one payload a unit runs to the next three-byte code, so the zero that opens
  // a following four-byte code stays on the SPS.
  const Bytes sps_new_in_pair = hex("000001 67 4d 40 1e 00");
  const Bytes pps_in_pair = hex("000001 68 ce 3c 80");
  const Step steps[] = {
      {"PPS alone", START, PPS, std::nullopt, tail(PPS, 1), std::nullopt},
      {"SPS completes the pair", 0, SPS, tail(SPS, 1), tail(PPS, 1),
       join({tail(SPS, 1), tail(PPS, 1)})},
      {"a slice changes nothing", 0, IDR_FIRST, tail(SPS, 1), tail(PPS, 1),
       join({tail(SPS, 1), tail(PPS, 1)})},
      {"both in one payload", 0, join({SPS_NEW, PPS}), sps_new_in_pair, pps_in_pair,
       join({sps_new_in_pair, pps_in_pair})},
      {"start forgets them", START, P_LATER, std::nullopt, std::nullopt, std::nullopt},
  };
  // Shared by all steps, since each one expects what the steps before it left behind.
  test::TestScene scene;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ingest_video_chunk(scene, 7, s.flags, s.payload);
    EXPECT_EQ(scene.videos.slot(7).sps, s.sps);
    EXPECT_EQ(scene.videos.slot(7).pps, s.pps);
    EXPECT_EQ(scene.videos.slot(7).preamble, s.preamble);
  }
}

// A payload with an SPS but no start flag restarts the stream only when the buffer is larger than
// VIDEO_RESYNC_MIN_BYTES; at exactly that size it is appended. The two restarts differ in one
// point: the start flag forgets the old PPS, while the automatic restart keeps it.
TEST(VideoIngest, StartFlagAndLoopingSourceRestartTheStream) {
  struct Case {
    const char* name;
    std::size_t buffered;
    int flags;
    Bytes payload;
    bool restart;
    std::optional<Bytes> sps, pps;
  };
  const Case cases[] = {
      {"start flag, small buffer", 100, START, SPS_NEW, true, tail(SPS_NEW, 1), std::nullopt},
      {"start flag, not an SPS", 100, START, P_LATER, true, std::nullopt, std::nullopt},
      {"SPS, buffer at the threshold", VIDEO_RESYNC_MIN_BYTES, 0, SPS_NEW, false, tail(SPS_NEW, 1),
       tail(PPS, 1)},
      {"SPS, buffer past the threshold", VIDEO_RESYNC_MIN_BYTES + 1, 0, SPS_NEW, true,
       tail(SPS_NEW, 1), tail(PPS, 1)},
      {"no SPS, large buffer", 3 * VIDEO_RESYNC_MIN_BYTES, 0, P_LATER, false, tail(SPS, 1),
       tail(PPS, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    ingest_video_chunk(scene, 4, START, SPS);
    ingest_video_chunk(scene, 4, 0, PPS);
    ingest_video_chunk(scene, 4, 0, IDR_FIRST);
    // 8 + 8 + 1 = 17: the mark points at the three-byte code, one past the zero that opens the
    // unit.
    const std::size_t idr_at = SPS.size() + PPS.size() + 1;
    // Fills the buffer to the wanted size. The three units take 24 bytes, so a smaller c.buffered
    // would wrap around to a huge count.
    ingest_video_chunk(scene, 4, 0, filler(c.buffered - scene.videos.slot(4).stream.size()));
    // Copied, because the next call changes the buffer.
    const Bytes before = scene.videos.slot(4).stream;
    ASSERT_EQ(before.size(), c.buffered);

    const VideoDecoderWork work = ingest_video_chunk(scene, 4, c.flags, c.payload);

    EXPECT_EQ(work.restart, c.restart);
    EXPECT_EQ(work.feed, c.payload);
    EXPECT_EQ(scene.videos.slot(4).stream, c.restart ? c.payload : join({before, c.payload}));
    EXPECT_EQ(scene.videos.slot(4).sps, c.sps);
    EXPECT_EQ(scene.videos.slot(4).pps, c.pps);
    // Neither payload used for a restart begins a picture, so both marks must be empty afterwards;
    // without a restart they stay on the first keyframe.
    const auto marks = c.restart ? std::nullopt : std::optional<std::size_t>(idr_at);
    EXPECT_EQ(scene.videos.slot(4).idr_offset, marks);
    EXPECT_EQ(scene.videos.slot(4).au_boundary, marks);
  }
}

// A buffer that grows past 2,000,000 bytes is cut to its newest 1,500,000, and the marks move back
// by the number of bytes dropped. With 2,000,100 bytes the cut is 500,100, so a mark at 600,100
// moves to 100,000, one at 500,100 moves to 0 and one at 400,000 is lost.
TEST(VideoIngest, BufferKeepsTheNewestBytesAboveTheBound) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;  // payload sizes in order
    std::size_t idr_at;              // offset in the whole appended stream
    std::size_t kept;
    std::optional<std::size_t> idr_after;
  };
  const Case cases[] = {
      {"moved back by the cut", {2'000'000, 100}, 600'100, 1'500'000, 100'000},
      {"pointed into the dropped part", {2'000'000, 100}, 400'000, 1'500'000, std::nullopt},
      {"at the cut itself", {2'000'000, 100}, 500'100, 1'500'000, 0},
      {"exactly at the maximum: no cut", {1'999'900, 100}, 600'100, 2'000'000, 600'100},
      {"mark in the payload that crosses", {1'999'000, 2'000}, 2'000'000, 1'500'000, 1'499'000},
      {"one payload above the maximum", {3'000'000}, 2'800'000, 1'500'000, 1'300'000},
      // Cut twice: at 201 payloads (510,000 dropped) and at 252 (1,020,000 in all).
      {"followed through two cuts", std::vector<std::size_t>(252, 10'000), 1'900'000, 1'500'000,
       880'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    Bytes whole;
    for (std::size_t size : c.sizes) {
      const std::size_t base = whole.size();
      // Finds the one payload that covers the wanted offset; the offset is then made relative to
      // that payload.
      const bool has_idr = c.idr_at >= base && c.idr_at < base + size;
      const Bytes payload =
          has_idr ? filler_with(size, c.idr_at - base, tail(IDR_FIRST, 1)) : filler(size);
      whole.insert(whole.end(), payload.begin(), payload.end());
      ingest_video_chunk(scene, 1, 0, payload);
      // Checks the memory reserved and not just the bytes in use, after each payload, so growth
      // that overshoots the maximum fails too, even for a single payload of 3,000,000 bytes.
      ASSERT_LE(scene.videos.slot(1).stream.capacity(), VIDEO_STREAM_MAX_BYTES);
    }
    const Bytes& buffer = scene.videos.slot(1).stream;
    EXPECT_EQ(buffer.size(), c.kept);
    EXPECT_TRUE(buffer == tail(whole, whole.size() - c.kept));
    EXPECT_EQ(scene.videos.slot(1).idr_offset, c.idr_after);
    EXPECT_EQ(scene.videos.slot(1).au_boundary, c.idr_after);
  }
}

// The payload is fed to the decoder whatever the flags say, also together with a stop. Without the
// start flag even the first payload of a slot asks for no restart.
TEST(VideoIngest, DecoderWorkFollowsTheFlags) {
  const struct {
    const char* name;
    int flags;
    bool restart, stop;
  } cases[] = {
      {"plain", 0x00, false, false},
      {"start", START, true, false},
      {"stop", STOP, false, true},
      {"start and stop", START | STOP, true, true},
      {"other bits ignored", 0x3F, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    const VideoDecoderWork work = ingest_video_chunk(scene, 9, c.flags, IDR_FIRST);
    EXPECT_EQ(work.slot, 9);
    EXPECT_EQ(work.restart, c.restart);
    EXPECT_EQ(work.feed, IDR_FIRST);
    EXPECT_EQ(work.stop, c.stop);
  }
}

// A stop clears the stream, parameter sets, marks, count and decode time of its slot but keeps the
// decoded picture. The payload that carries the stop still becomes the slot's texture.
TEST(VideoIngest, StopEndsTheStreamButKeepsTheLastPicture) {
  test::TestScene scene;
  ingest_video_chunk(scene, 3, START, join({SPS, PPS}));
  ingest_video_chunk(scene, 3, 0, IDR_FIRST);
  ingest_video_chunk(scene, 4, START, join({SPS, PPS, IDR_FIRST}));
  scene.videos.slot(3).decoded_png = hex("89504e47");
  scene.videos.slot(3).http_decode_last_ms = 1234;
  EXPECT_EQ(scene.videos.slot(3).seq, 2);

  ingest_video_chunk(scene, 3, START, P_LATER);  // a start does not reset the count
  EXPECT_EQ(scene.videos.slot(3).seq, 3);
  ingest_video_chunk(scene, 3, STOP, P_LATER);

  EXPECT_EQ(scene.textures.video_slots(), std::set<int>{4});
  // Compared as a whole, so any field other than the picture that keeps its value after the stop
  // fails the test.
  VideoSlot picture_only;
  picture_only.decoded_png = hex("89504e47");
  EXPECT_EQ(scene.videos.at(3), picture_only);
  EXPECT_EQ(scene.textures.at(3).picture.value().bytes, P_LATER);
  EXPECT_EQ(scene.textures.at(3).picture.value().digest, _short_digest(P_LATER));

  // The other slot streams on untouched.
  EXPECT_EQ(scene.videos.slot(4).stream, join({SPS, PPS, IDR_FIRST}));
  // Three units in one payload count as one, since payloads are counted and not units.
  EXPECT_EQ(scene.videos.slot(4).seq, 1);
  EXPECT_EQ(scene.videos.slot(4).idr_offset, SPS.size() + PPS.size() + 1);

  // The next payload opens the slot again and counts from one.
  ingest_video_chunk(scene, 3, 0, IDR_FIRST);
  EXPECT_EQ(scene.textures.video_slots(), (std::set<int>{3, 4}));
  EXPECT_EQ(scene.videos.slot(3).seq, 1);
  EXPECT_EQ(scene.videos.slot(3).stream, IDR_FIRST);

  // A slot without a decoded picture leaves nothing behind.
  ingest_video_chunk(scene, 4, STOP, P_LATER);
  // With no decoded picture to keep, the stop removes the slot's record altogether.
  EXPECT_EQ(scene.videos.find(4), nullptr);
}

class VideoLog : public testing::Test {
 protected:
  // Declared first because lines_ is constructed from it.
  DebugLog log_{nullptr};
  test::LogCapture lines_{log_};
};

// The third payload is an SPS on a buffer of 70,008 bytes, which restarts the stream and leaves 8
// bytes, while the chunk count goes on to 3. The last payload adds 9 for a total of 17, and the
// preamble is 7 + 8 = 15 because both stored sets lack their first zero. The state line comes
// before the stop line and shows the buffer before it is cleared.
TEST_F(VideoLog, LinesOnlyWhileSwitchedOn) {
  const std::vector<std::string> expected = {
      "vid_h264_strm ingest slot=5 chunk=1 last=1 size=8 vflags=0x80 start=1 stop=0",
      "vid_h264_strm start slot=5 size=8 head=0000000167428000",
      "vid_h264_strm state slot=5 buf=8 preamble=0",
      "vid_h264_strm ingest slot=5 chunk=2 last=1 size=70000 vflags=0x00 start=0 stop=0",
      "vid_h264_strm state slot=5 buf=70008 preamble=0",
      "vid_h264_strm ingest slot=5 chunk=3 last=1 size=8 vflags=0x00 start=0 stop=0",
      "vid_h264_strm auto_resync slot=5 reason=seq_header_no_start buf=70008",
      "vid_h264_strm state slot=5 buf=8 preamble=0",
      "vid_h264_strm ingest slot=5 chunk=4 last=1 size=9 vflags=0x40 start=0 stop=1",
      "vid_h264_strm state slot=5 buf=17 preamble=15",
      "vid_h264_strm stop slot=5",
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    log_.switches.LOG_VID = on;
    // The capture is shared by both passes, so lines left from the first would fail the second.
    lines_.clear();
    // A new scene per pass makes the chunk count start at 1 again.
    Scene scene(log_, CACHE_DIR);
    const Bytes sps = hex("00000001 67 42 80 00");
    ingest_video_chunk(scene, 5, START, sps);
    ingest_video_chunk(scene, 5, 0, filler(70'000));
    ingest_video_chunk(scene, 5, 0, sps);
    ingest_video_chunk(scene, 5, STOP, hex("00000001 68 ce 3c 80 00"));
    EXPECT_EQ(lines_.lines(), on ? expected : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ostrelws
