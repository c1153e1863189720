/*
 * Feeds command bytes to a StreamParser bound to a TestScene and checks what comes out: the reply
 * queue, the scene's fields and, for cache commands, the files in the fixture's cache directory.
 * The queue mixes raw Bytes packets with typed events, so a test that reads it by index fixes both
 * the order and the kind of the replies. Some tests also go through replay_command, where a device
 * command yields its event without an acknowledgement and a cache clear leaves the files alone.
 * Replies pile up across feeds, so tests that read them after several feeds clear the queue in
 * between.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"
#include "parser/factory_calib.h"
#include "scene/scene.h"
#include "scene/stock_fonts.h"
#include "temp_cwd.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

// Builds the command as an opcode, six 16-bit fields with the low byte first, and zero padding up
// to 18 bytes, the length the framing expects. Negative values go out in two's complement: -32
// becomes 0xFFE0, sent as E0 FF.
Bytes session_param(int tick_ms, int interval, int vx, int vy, int vw, int vh) {
  Bytes b{OUT_OPCODE_SET_SESSION_PARAM};
  for (int v : {tick_ms, interval, vx, vy, vw, vh}) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  b.resize(18, 0);
  return b;
}

TEST(EnableDevice, StateAcknowledgementAndEvent) {
  struct Case {
    const char* name;
    int device, enable, value;
    uint32_t ack_misc;
    bool brightness_event;
    bool device_enabled_after;
  };
  // Mode 2 sets a value instead of switching the device on, so the display brightness and gain
  // rows expect the device to be missing from enabled_devices afterwards. The gain row also
  // expects no 0x0100 bit in the acknowledgement, although the brightness row has it.
  const std::vector<Case> cases = {
      {"display brightness", DEV_TYPE_DISPLAY, 2, 200, 0x010A, true, false},
      {"display off", DEV_TYPE_DISPLAY, 0, 0, 0x000A, false, false},
      {"camera on", DEV_TYPE_CAMERA, 1, 3, 0x010B, false, true},
      {"auto brightness set gain", DEV_TYPE_AUTO_BRIGHTNESS, 2, 80, 0x000C, false, false},
      {"quat on", DEV_TYPE_QUAT, 1, 50, 0x0111, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    StreamParser parser(scene);
    parser.feed(phone::enable_device(c.device, c.enable, c.value));
    // The acknowledgement comes first and the event second. The count is asserted because the next
    // lines index both replies.
    ASSERT_EQ(parser.replies.size(), 2u);
    EXPECT_EQ(std::get<Bytes>(parser.replies[0]),
              make_in_status_ack(OUT_OPCODE_ENABLE_DEVICE, ERROR_OK, c.ack_misc, 47));
    // A brightness change is reported through its own event type and also stored in the scene; the
    // other rows give back the three command fields in a general device event.
    if (c.brightness_event) {
      EXPECT_EQ(std::get<EvBrightness>(parser.replies[1]).brightness, c.value);
      EXPECT_EQ(scene.device.brightness, c.value);
    } else {
      const auto& ev = std::get<EvEnableDevice>(parser.replies[1]);
      EXPECT_EQ(std::tie(ev.device_type, ev.enable, ev.value), std::tie(c.device, c.enable, c.value));
    }
    EXPECT_EQ(scene.device.enabled_devices.count(c.device) == 1, c.device_enabled_after);
  }
}

TEST(EnableDevice, DisplayAndAutoBrightnessFields) {
  test::TestScene scene;
  StreamParser parser(scene);
  parser.feed(phone::enable_device(DEV_TYPE_DISPLAY, 0, 0));
  EXPECT_FALSE(scene.device.display_on);
  parser.feed(phone::enable_device(DEV_TYPE_AUTO_BRIGHTNESS, 1, 90));
  EXPECT_TRUE(scene.device.auto_brightness_enabled);
  // Setting a gain also ends automatic mode: the flag that mode 1 turned on in the step before
  // must be off again, while the gain of 80 is kept.
  parser.feed(phone::enable_device(DEV_TYPE_AUTO_BRIGHTNESS, 2, 80));
  EXPECT_FALSE(scene.device.auto_brightness_enabled);
  EXPECT_EQ(scene.device.auto_brightness_gain, 80);
}

TEST(EnableDevice, ReplayQueuesTheEventWithoutAcknowledgement) {
  test::TestScene scene;
  StreamParser parser(scene);
  // The true result says that the command was taken. With no acknowledgement queued, the event
  // moves up to index 0.
  ASSERT_TRUE(parser.replay_command(phone::enable_device(DEV_TYPE_SPEAKER, 1, 60)));
  ASSERT_EQ(parser.replies.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<EvEnableDevice>(parser.replies[0]));
}

TEST(SetSessionParam, ViewportEventThenClampedAcknowledgement) {
  struct Case {
    int interval;
    uint32_t acked;
  };
  // The clamp affects only the acknowledgement: an interval of 40 is acknowledged as 24 while the
  // event still reports 40. An interval of 12 passes through both unchanged.
  for (const auto& c : std::vector<Case>{{40, 24}, {12, 12}}) {
    test::TestScene scene;
    StreamParser parser(scene);
    // Viewport fields are sixteenths of a unit, so 16 arrives as 1.0, -32 as -2.0 and 640 * 16 as
    // 640.0.
    parser.feed(session_param(100, c.interval, 16, -32, 640 * 16, 400 * 16));
    ASSERT_EQ(parser.replies.size(), 2u);
    // The order is the reverse of the device command's: here the event precedes the
    // acknowledgement.
    const auto& ev = std::get<EvSessionParams>(parser.replies[0]);
    EXPECT_EQ(ev.tick_ms, 100);
    EXPECT_EQ(ev.interval_units, c.interval);
    EXPECT_EQ(std::get<Bytes>(parser.replies[1]),
              make_in_status_ack(OUT_OPCODE_SET_SESSION_PARAM, ERROR_OK, c.acked, 47));
    EXPECT_EQ(scene.viewport_x, 1.0);
    EXPECT_EQ(scene.viewport_y, -2.0);
    EXPECT_EQ(scene.viewport_w, 640.0);
    EXPECT_EQ(scene.viewport_h, 400.0);
  }
}

}  // namespace
}  // namespace ostrelws

namespace ostrelws {
namespace {

// Members are initialised in the order they are declared, and two of them depend on earlier ones:
// dir refers to what cwd supplies, and parser is built on scene. Keep that order when adding
// members.
struct SystemInfoFixture : ::testing::Test {
  // The tests write files straight into this directory, and std::ofstream does not create missing
  // directories.
  void SetUp() override { std::filesystem::create_directories(dir / "cache"); }
  // Takes the one expected reply and empties the queue, so that the next feed can be checked on
  // its own. The packet is copied before the clear destroys the stored one, and std::get throws if
  // the reply is an event instead of bytes.
  Bytes only_packet() {
    EXPECT_EQ(parser.replies.size(), 1u);
    Bytes p = std::get<Bytes>(parser.replies.front());
    parser.replies.clear();
    return p;
  }
  test::TempCwd cwd;
  const std::filesystem::path& dir = cwd.dir();
  test::TestScene scene;
  StreamParser parser{scene};
};

// Builds an expected cache list in the order head, stock fonts, tail. The order matters because
// the tests compare whole packets byte for byte. The stock font checksums are computed here from
// the font bytes, starting at 0 as zlib's crc32 requires.
std::vector<CacheItem> with_stock_fonts(std::vector<CacheItem> head, const std::vector<CacheItem>& tail) {
  for (const auto& [slot, bytes] : load_stock_fonts()) {
    head.push_back({slot, CACHE_TYPE_FONT, static_cast<uint32_t>(crc32(0L, bytes.data(), bytes.size()))});
  }
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(SystemInfoFixture, CacheListAndClear) {
  scene.images.slots[5] = {1, 2, 3, 4};
  // The index entries are written by hand next to the slots, since the listing reports the CRC
  // held in the index. 0x04030201 is the four image bytes read with the lowest byte first.
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_IMAGE, 5}, 0x04030201);
  scene.fonts.slots[9] = {'S', 'I', 'F', '2'};
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_FONT, 9}, 0x11223344);
  // This entry must not show up in any of the listings below, which is why the expected packets
  // leave it out.
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_IMAGE, CACHE_NON_PERSISTENT_SLOT}, 7);
  // Only the existence of these files is checked, so their contents do not matter.
  std::ofstream(dir / "cache" / "image_5.bin") << "x";
  std::ofstream(dir / "cache" / "font_9.bin") << "x";
  std::ofstream(dir / "cache" / "simulator_settings.json") << "{}";

  // With the top bit clear the command just lists: calibration first, then the stock fonts, then
  // the image and the font stored above.
  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_CACHEINFO, 0x00});
  const CacheItem calib{CACHE_SLOT_FACTORY_CALIB, CACHE_TYPE_CALIB_BLOB, FACTORY_CALIB_CRC};
  EXPECT_EQ(only_packet(), make_in_cache_status(with_stock_fonts(
                               {calib}, {{5, CACHE_TYPE_IMAGE, 0x04030201}, {9, CACHE_TYPE_FONT, 0x11223344}})));

  // The top bit asks for a clear and the low bits name the slot: 0x85 clears slot 5. The reply
  // already shows the state after the clear, and font 9 keeps both its entry and its file.
  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_CACHEINFO, 0x80 | 5});  // one slot
  EXPECT_EQ(only_packet(), make_in_cache_status(with_stock_fonts({calib}, {{9, CACHE_TYPE_FONT, 0x11223344}})));
  EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "image_5.bin"));
  EXPECT_TRUE(std::filesystem::exists(dir / "cache" / "font_9.bin"));

  // 0xBF is 0x80 with the six low bits set, 0x3F, which selects every slot. Calibration and stock
  // fonts stay listed even so, although fonts.slots ends up empty.
  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_CACHEINFO, 0xBF});  // all slots
  EXPECT_EQ(only_packet(), make_in_cache_status(with_stock_fonts({calib}, {})));
  EXPECT_TRUE(scene.fonts.slots.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "font_9.bin"));
  // The settings file shares the directory with the cached items, so a clear that wiped the whole
  // directory would fail here.
  EXPECT_TRUE(std::filesystem::exists(dir / "cache" / "simulator_settings.json"));
  EXPECT_EQ(scene._dbg.sysinfo_count, 3);
  EXPECT_EQ(scene._dbg.sysinfo_action, "CACHEINFO");
}

// The files belong to the live sessions: a replayed clear empties the replay's memory only,
// so that replaying or rendering someone's log never deletes this computer's cache.
TEST_F(SystemInfoFixture, AReplayedClearLeavesTheCacheFiles) {
  const Bytes clear_all{OUT_OPCODE_SYSTEM_INFO, SYSINFO_CACHEINFO, 0xBF};
  const struct {
    const char* how;
    bool playback;
  } cases[] = {{"a replayed command", false}, {"a command fed during playback", true}};
  for (const auto& c : cases) {
    // Both rounds share one scene, and the first clear empties the slot, so image and file are put
    // back each time.
    scene.images.slots[5] = {1, 2, 3, 4};
    std::ofstream(dir / "cache" / "image_5.bin") << "x";
    // In the first case playback mode is off, so replay_command alone has to keep the file. In the
    // second, an ordinary feed has to respect the mode.
    scene.playback_mode = c.playback;
    if (c.playback) {
      parser.feed(clear_all);
    } else {
      ASSERT_TRUE(parser.replay_command(clear_all));
    }
    EXPECT_TRUE(scene.images.slots.empty()) << c.how;
    EXPECT_TRUE(std::filesystem::exists(dir / "cache" / "image_5.bin")) << c.how;
  }
}

TEST_F(SystemInfoFixture, CalibrationSystemStatusAndRefusedSlots) {
  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_GET_CACHE, CACHE_SLOT_FACTORY_CALIB});
  const Bytes blob = only_packet();
  // The blob fits in one packet with a 7-byte header. The index word 0x8000 is index 0 with the
  // last-packet bit, and 6C 09 is 0x096C, or 2412 payload bytes.
  ASSERT_EQ(blob.size(), 7u + 2412u);
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 7), (Bytes{IN_OPCODE_DOWNLOAD_BLOB, 1, 0, 0x00, 0x80, 0x6C, 0x09}));
  // Asking for the calibration blob must leave its entry in the cache index.
  EXPECT_NE(scene.cache_index.crcs.find({CACHE_TYPE_CALIB_BLOB, CACHE_SLOT_FACTORY_CALIB}), nullptr);
  EXPECT_EQ(scene._dbg.sysinfo_reply, "DOWNLOAD_BLOB_CALIB");

  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_GET_CACHE, 5});
  // A slot that cannot be downloaded gets an error acknowledgement instead of silence; the low
  // byte of 0x0605 is the requested slot.
  EXPECT_EQ(only_packet(), make_in_status_ack(OUT_OPCODE_SYSTEM_INFO, ERROR_ACTION_FAILED, 0x0605, 47));
  EXPECT_EQ(scene._dbg.sysinfo_action, "GET_CACHE_FAIL_5");

  scene.device.battery_level = 42;
  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, SYSINFO_SYS, 0});
  const Bytes status = only_packet();
  ASSERT_EQ(status.size(), 52u);
  EXPECT_EQ(status[3], 42);

  // An unknown subcommand gets no reply but is still recorded for debugging. The history therefore
  // holds four entries: two cache requests, the status request and this one.
  parser.feed(Bytes{OUT_OPCODE_SYSTEM_INFO, 77, 0});
  EXPECT_TRUE(parser.replies.empty());
  EXPECT_EQ(scene._dbg.sysinfo_action, "UNKNOWN_77");
  EXPECT_EQ(scene._dbg.sysinfo_reply, "NONE");
  ASSERT_EQ(scene._dbg.sysinfo_hist.size(), 4u);
  EXPECT_EQ(scene._dbg.sysinfo_hist.back(), std::make_pair(77, 0));
}

}  // namespace
}  // namespace ostrelws

namespace ostrelws {
namespace {

TEST(Rtt, StampsTheNextSlotUntilFourHops) {
  test::TestScene scene;
  StreamParser parser(scene);
  Bytes probe(19, 0);
  // Byte 2 counts the hops. Time stamps of four bytes each follow from byte 3, so with a count of
  // 3 the next free slot starts at 3 + 3 * 4 = 15 and ends with the 19-byte packet.
  probe[0] = OUT_OPCODE_RTT;
  probe[1] = 9;
  probe[2] = 3;
  parser.feed(probe);
  Bytes echo = std::get<Bytes>(parser.replies.at(0));
  EXPECT_EQ(echo[2], 4);
  // Everything before the fourth slot must come back untouched apart from the raised count; the
  // slot itself only has to be non-zero, as its value depends on the clock.
  EXPECT_EQ(Bytes(echo.begin(), echo.begin() + 15), (Bytes{7, 9, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_NE(Bytes(echo.begin() + 15, echo.end()), Bytes(4, 0));

  parser.replies.clear();
  parser.feed(echo);  // four hops: echoed unchanged
  EXPECT_EQ(std::get<Bytes>(parser.replies.at(0)), echo);
}

TEST(OtaStart, OnlyTheMainProcessorCompletesAnUpdate) {
  struct Case {
    int processor;
    bool completes;
  };
  for (const auto& c : std::vector<Case>{{PROCESSOR_STM32, true}, {PROCESSOR_E3_CORE0, false}, {PROCESSOR_BLE, false}}) {
    test::TestScene scene;
    StreamParser parser(scene);
    // A non-zero count left from before makes the reset visible: the command must set it to 0 for
    // all three processors, whether or not an update completes.
    parser._ota_bytes = 5000;
    // The last four bytes are the size with the lowest byte first: 00 00 04 00 is 0x00040000, or
    // 262144.
    parser.feed(Bytes{OUT_OPCODE_OTA_START, static_cast<uint8_t>(c.processor), 0x00, 0x00, 0x04, 0x00});
    ASSERT_EQ(parser.replies.size(), c.completes ? 2u : 1u);
    EXPECT_EQ(std::get<Bytes>(parser.replies[0]),
              make_in_status_ack(OUT_OPCODE_OTA_START, ERROR_OK, c.processor, 47));
    if (c.completes) {
      const auto& ev = std::get<EvOtaComplete>(parser.replies[1]);
      EXPECT_EQ(ev.total_size, 262144);
    }
    EXPECT_EQ(parser._ota_bytes, 0);
  }
}

TEST(AudioCommands, FramesAndSoundsBecomeEvents) {
  test::TestScene scene;
  StreamParser parser(scene);
  // Three commands arrive in one feed, so each length must be right for the next opcode to be
  // found. An audio frame of length 0 still yields an event. In the sound command 10 00 is offset
  // 16 and E8 03 is duration 1000.
  parser.feed(Bytes{OUT_OPCODE_UPLOAD_AUDIO, 0, OUT_OPCODE_UPLOAD_AUDIO, 2, 0xAA, 0xBB,
                    OUT_OPCODE_PLAY_SOUND, 9, SOUND_FLAG_REPEAT, 0x10, 0x00, 0xE8, 0x03});
  ASSERT_EQ(parser.replies.size(), 3u);
  EXPECT_TRUE(std::get<EvSpeakerAudio>(parser.replies[0]).frame.empty());
  EXPECT_EQ(std::get<EvSpeakerAudio>(parser.replies[1]).frame, (Bytes{0xAA, 0xBB}));
  const auto& sound = std::get<EvPlaySound>(parser.replies[2]);
  EXPECT_EQ(std::tie(sound.slot, sound.flags, sound.offset, sound.duration),
            std::make_tuple(9, SOUND_FLAG_REPEAT, 16, 1000));
}

}  // namespace
}  // namespace ostrelws

namespace ostrelws {
namespace {

TEST(CameraSnap, AcceptedRequestsBecomeEventsOthersAreRefused) {
  // x 0, y 0, w 1920, h 1080, quality 80, exposure and gain words.
  const Bytes good{OUT_OPCODE_CAMERA_SNAP, 0, 0, 0, 0, 0x80, 0x07, 0x38, 0x04, 80, 0, 0, 0, 0, 0};
  // Changing the low byte from 0x80 to 0x81 turns 0x0780 into 0x0781, one above the accepted 1920.
  Bytes bad_width = good;
  bad_width[5] = 0x81;  // w 1921

  test::TestScene scene;
  StreamParser parser(scene);
  // The accepted request yields an event and no acknowledgement, so the refusal of the second
  // command is reply 1.
  parser.feed(phone::concat({good, bad_width}));
  ASSERT_EQ(parser.replies.size(), 2u);
  const auto& ev = std::get<EvSnapshot>(parser.replies[0]);
  EXPECT_EQ(ev.opcode, OUT_OPCODE_CAMERA_SNAP);
  EXPECT_EQ(ev.request.w, 1920);
  EXPECT_EQ(std::get<Bytes>(parser.replies[1]), make_in_status_ack(OUT_OPCODE_CAMERA_SNAP, ERROR_BAD_PARAM, 0, 47));

  parser.replies.clear();
  // A refused command still counts as handled in a replay, but its error acknowledgement is not
  // queued.
  ASSERT_TRUE(parser.replay_command(bad_width));
  EXPECT_TRUE(parser.replies.empty());
}

}  // namespace
}  // namespace ostrelws
