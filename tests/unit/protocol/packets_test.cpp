/*
 * Checks outgoing packets byte by byte: each is built, turned into hex text and compared with a
 * literal, so a changed field width or order shows as a differing digit. Numbers wider than one
 * byte travel low byte first. Most tests pass a list of named cases to expect_packets; one watches
 * the log lines that building an input event leaves behind.
 */
#include "protocol/packets.h"

#include <string>

#include <gtest/gtest.h>

#include "base/debug_log.h"
#include "base/util.h"
#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

struct PacketCase {
  const char* name;
  Bytes packet;
  std::string hex;
};

void expect_packets(const std::vector<PacketCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(to_hex(c.packet), c.hex) << c.name;
}

// Numbers are masked, not rejected: tick 256 goes out as 00 and -1 as ff. The last field of an ack
// is 2 bytes wide before major 46 and 4 bytes from then on, so 0x12345 sent to major 45 keeps
// 0x2345, written 4523.
TEST(Packets, TickAndStatusAck) {
  expect_packets({
      {"tick wraps at 256", make_in_tick(256), "0100"},
      {"tick 255", make_in_tick(255), "01ff"},
      {"negative tick", make_in_tick(-1), "01ff"},
      {"ack before major 46 has a 2-byte misc", make_in_status_ack(OUT_OPCODE_ZLIB, ERROR_OK, 3, 45), "0222000300"},
      {"ack from major 46 has a 4-byte misc", make_in_status_ack(OUT_OPCODE_ZLIB, ERROR_OK, 3, 46), "02220003000000"},
      {"ack defaults", make_in_status_ack(OUT_OPCODE_HANDSHAKE, ERROR_HANDSHAKE_SN), "0202e300000000"},
      {"short misc is masked", make_in_status_ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x12345, 45), "0220004523"},
      {"long misc is masked", make_in_status_ack(OUT_OPCODE_UPLOAD_CACHE, ERROR_OK, 0x1234567890, 47),
       "02200090785634"},
  });
}

TEST(Packets, SystemPower) {
  SystemPowerFields wrapped;
  // 40000 fills 16 bits as 0x9c40, -40000 wraps to 25536 or 0x63c0, and soc has one byte, so 300
  // leaves 44 or 0x2c.
  wrapped.temp_c_x100 = 40000;
  wrapped.avg_curr_ma = -40000;
  wrapped.soc = 300;
  expect_packets({
      {"defaults", make_in_system_power({.system_on_state = 0x400}), "0b0004000064" "64" "d80e" "38ff" "e803" "c409"},
      {"i16 fields wrap, u8 fields mask", make_in_system_power(wrapped), "0b000000002c" "64" "d80e" "c063" "e803" "409c"},
  });
}

// The fourth byte holds the part flags, 0x80 for the first part and 0x40 for the last, so a list
// sent whole has c0. An item takes six bytes: id, type and a 32-bit value.
TEST(Packets, CacheStatus) {
  const std::vector<CacheItem> two{{3, CACHE_TYPE_IMAGE, 0xAABBCCDD}, {48, CACHE_TYPE_CALIB_BLOB, 1}};
  expect_packets({
      {"empty list", make_in_cache_status({}), "050000c0"},
      {"two items", make_in_cache_status(two), "050002c0" "0303ddccbbaa" "300101000000"},
      {"last part only", make_in_cache_status({}, false, true), "05000040"},
      {"first part only", make_in_cache_status({}, true, false), "05000080"},
  });
}

TEST(Packets, CacheStatusKeepsTheFirst255Items) {
  std::vector<CacheItem> items;
  // Item 254 has id 254 % 120 = 14 (0e) and value 254 (fe), so the last six bytes show that the
  // tail was dropped, not the head.
  for (int k = 0; k < 300; ++k) items.push_back({k % 120, CACHE_TYPE_FONT, static_cast<uint32_t>(k)});
  const Bytes packet = make_in_cache_status(items);
  ASSERT_EQ(packet.size(), 4u + 6u * 255u);
  EXPECT_EQ(packet[2], 255);
  EXPECT_EQ(to_hex(ByteView(packet).last(6)), "0e04fe000000");  // item 254
}

// The value is the event shifted up by one with the enabled flag in bit 0: a tap, event 5, gives 5
// * 2 + 1 = 0x0b. Event 0x8001 gives 0x10003, of which 0x0003 is sent.
TEST(Packets, InputEvent) {
  DebugLog log(nullptr);
  expect_packets({
      {"touch tap", make_in_input_event(log, DEV_TYPE_TOUCH, TOUCH_TAP), "06010b00"},
      {"display off", make_in_input_event(log, DEV_TYPE_DISPLAY, 0, false), "060a0000"},
      {"power button pressed", make_in_input_event(log, DEV_TYPE_POWER_BTN, 0, true), "06020100"},
      {"value is cut to 16 bits", make_in_input_event(log, DEV_TYPE_TOUCH, 0x8001, true), "06010300"},
  });
}

TEST(Packets, InputEventIsLogged) {
  DebugLog log(nullptr);
  std::vector<std::string> lines;
  log.subscribe([&](const std::string& line) { lines.push_back(line); });
  make_in_input_event(log, DEV_TYPE_TOUCH, TOUCH_TAP, true);
  make_in_input_event(log, DEV_TYPE_DISPLAY, 0, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("] TX INPUT_EVENT dev=1 event=5 enabled=True value=0x000b -> 06010b00")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("] TX INPUT_EVENT dev=10 event=0 enabled=False value=0x0000 -> 060a0000")) << lines[1];
}

TEST(Packets, SensorEvent) {
  const int64_t ts = 0x12345678;  // only the low 24 bits travel
  expect_packets({
      {"ambient rounds to millilux", make_in_sensor_event(DEV_TYPE_AMBIENT, ts, 0.0625, 0, 0), "0807785634" "3e000000"},
      {"ambient ties go to even", make_in_sensor_event(DEV_TYPE_AMBIENT, ts, 0.1875, 0, 0), "0807785634" "bc000000"},
      {"ambient 150 lux", make_in_sensor_event(DEV_TYPE_AMBIENT, ts, 150, 0, 0), "0807785634" "f0490200"},
      {"negative ambient is 0", make_in_sensor_event(DEV_TYPE_AMBIENT, ts, -3, 0, 0), "0807785634" "00000000"},
      {"gaze truncates toward zero", make_in_sensor_event(DEV_TYPE_EYETRACKER, ts, 320.9, -10.7, 100),
       "0814785634" "4001" "f6ff" "6400"},
      {"quaternion", make_in_sensor_event(DEV_TYPE_QUAT, ts, 0, -2, 0.5, 1, 1),
       "0811785634" "00000000" "000000c0" "0000003f" "0000803f" "0100"},
      {"other devices carry no payload", make_in_sensor_event(DEV_TYPE_GYRO, ts, 1, 2, 3), "0805785634"},
  });
}

// The id is cut to 16 bits, so 0x10002 goes out as 0200. The word before the payload counts its
// bytes and is 0 for an empty blob.
TEST(Packets, DownloadBlobIsOneLastPacket) {
  const Bytes json{'{', '}'};
  expect_packets({
      {"calibration json", make_in_download_blob(1, json), "0e0100" "0080" "0200" "7b7d"},
      {"empty", make_in_download_blob(0x10002, {}), "0e0200" "0080" "0000"},
  });
}

}  // namespace
}  // namespace ostrelws
