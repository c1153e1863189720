/*
 * Pins the 52-byte system status packet. One test compares the whole default layout, one changes
 * fields on a fixed base and compares only the bytes at their offset, and one checks the clock
 * default. The first two start from fixed_time, because otherwise the time field would differ from
 * run to run.
 */
#include <cmath>
#include <ctime>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/byte_readers.h"
#include "protocol/packets.h"
#include "base/util.h"

namespace ostrelws {
namespace {

// The serial follows 4 + 4 + 4 + 1 = 13 bytes and is 12 bytes long; the 16-byte salt ends the
// packet, 36 + 16 = 52.
constexpr std::size_t kSnOffset = 13;
constexpr std::size_t kSaltOffset = 36;

SystemStatusFields fixed_time() {
  SystemStatusFields f;
  // Only the low 32 bits are sent, so the packet holds 5, written 05000000.
  f.sys_time = 0x1'0000'0005;  // beyond 32 bits on purpose
  return f;
}

TEST(SystemStatus, DefaultLayout) {
  EXPECT_EQ(to_hex(make_in_system_status(fixed_time())),
            "03002e64" "00000000" "00000000" "01"
            "313630313030453030303030"  // "160100E00000"
            "200000" "0000" "0000" "05000000"
            "00000000000000000000000000000000");
}

TEST(SystemStatus, FieldsAreNormalised) {
  struct Case {
    const char* name;
    std::function<void(SystemStatusFields&)> set;
    std::size_t offset;
    std::string hex;
  };
  const Case cases[] = {
      {"short serial is padded with '0'", [](auto& f) { f.sn = "ABC"; }, kSnOffset, "414243303030303030303030"},
      {"long serial is cut", [](auto& f) { f.sn = "ABCDEFGHIJKLMNOP"; }, kSnOffset, "4142434445464748494a4b4c"},
      {"a non-ASCII character becomes one '?'", [](auto& f) { f.sn = "A\xC3\xA9Z"; }, kSnOffset,
       "413f5a303030303030303030"},
      {"battery above 100", [](auto& f) { f.battery_pts = 150; }, 3, "64"},
      {"battery below 0", [](auto& f) { f.battery_pts = -5; }, 3, "00"},
      {"battery not a number", [](auto& f) { f.battery_pts = NAN; }, 3, "64"},
      {"battery is truncated", [](auto& f) { f.battery_pts = 42.9; }, 3, "2a"},
      {"long salt is cut", [](auto& f) { f.sn_salt = Bytes(20, 0xAB); }, kSaltOffset,
       "abababababababababababababababab"},
      {"short salt is zero-padded", [](auto& f) { f.sn_salt = Bytes{1, 2, 3}; }, kSaltOffset,
       "01020300000000000000000000000000"},
      {"versions and state", [](auto& f) {
         f.fw_version0 = 47;
         f.system_on_state = 0x00100401;
       }, 2, "2f64" "01041000"},
  };
  for (const auto& c : cases) {
    SystemStatusFields f = fixed_time();
    c.set(f);
    const Bytes packet = make_in_system_status(f);
    ASSERT_EQ(packet.size(), 52u) << c.name;
    // Two hex digits stand for one byte, so the length of the expected text also sets how many
    // bytes are compared.
    EXPECT_EQ(to_hex(ByteView(packet).subspan(c.offset, c.hex.size() / 2)), c.hex) << c.name;
  }
}

TEST(SystemStatus, TimeDefaultsToTheHostClock) {
  const auto before = static_cast<uint32_t>(std::time(nullptr));
  // Offset 32 is the time field, the four bytes just before the salt.
  const uint32_t sent = _u32_le(make_in_system_status(), 32);
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, before + 2);
}

}  // namespace
}  // namespace ostrelws
