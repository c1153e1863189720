#include "protocol/packets.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/byte_writers.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

constexpr std::size_t SN_LEN = 12;
constexpr std::size_t SN_SALT_LEN = 16;
constexpr std::size_t MAX_CACHE_ITEMS = 255;

// Twelve ASCII characters; a multi-byte UTF-8 character counts as one and becomes '?'.
std::string serial_field(const std::string& sn) {
  std::string out;
  bool in_multibyte = false;
  for (unsigned char c : sn) {
    if (out.size() == SN_LEN) break;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      in_multibyte = false;
    } else if ((c & 0xC0) == 0x80 && in_multibyte) {
      // Continuation bytes add nothing once their character has its '?': C3 A9 31 yields "?1"
      // before padding.
      continue;
    } else {
      out.push_back('?');
      in_multibyte = true;
    }
  }
  // Shorter serials are filled with the character '0', because the fields after this one sit at
  // fixed offsets.
  out.resize(SN_LEN, '0');
  return out;
}

int battery_percent(double pts) {
  // Tested first because clamp does not remove NaN and casting NaN to int is undefined. Other
  // values lose their fraction: 57.9 gives 57.
  if (std::isnan(pts)) return 100;
  return static_cast<int>(std::clamp(pts, 0.0, 100.0));
}

// Truncates toward zero; NaN gives 0 and out-of-range values saturate before the
// field width cuts them.
int64_t to_whole(double v) {
  if (std::isnan(v)) return 0;
  // The limits stay inside the int64_t range of about 9.22e18, since casting a double beyond it is
  // undefined.
  return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

}  // namespace

Bytes make_in_tick(int64_t tick) {
  Bytes out;
  put_le(out, IN_OPCODE_TICK, 1);
  put_le(out, static_cast<uint64_t>(tick), 1);
  return out;
}

Bytes make_in_status_ack(int opcode, int error, uint64_t misc, int fw0) {
  Bytes out;
  put_le(out, IN_OPCODE_STATUS_ACK, 1);
  put_le(out, opcode, 1);
  put_le(out, error, 1);
  put_le(out, misc, fw0 < 46 ? 2 : 4);
  return out;
}

Bytes make_in_system_status(const SystemStatusFields& f) {
  const int64_t sys_time = f.sys_time ? *f.sys_time : static_cast<int64_t>(std::floor(wall_time_s()));
  Bytes out;
  out.reserve(52);
  put_le(out, IN_OPCODE_SYSTEM_STATUS, 1);
  put_le(out, f.device_type, 1);
  put_le(out, f.fw_version0, 1);
  put_le(out, battery_percent(f.battery_pts), 1);
  put_le(out, f.system_on_state, 4);
  put_le(out, 0, 4);  // bit
  put_le(out, f.api_version, 1);
  const std::string sn = serial_field(f.sn);
  out.insert(out.end(), sn.begin(), sn.end());
  put_le(out, f.fw_version1, 1);
  put_le(out, f.fw_version2, 1);
  put_le(out, f.fw_version3, 1);
  put_le(out, 0, 2);  // system_power_mw
  put_le(out, 0, 2);  // battery_fcc
  put_le(out, static_cast<uint64_t>(sys_time), 4);
  const std::size_t salt_len = std::min(f.sn_salt.size(), SN_SALT_LEN);
  out.insert(out.end(), f.sn_salt.begin(), f.sn_salt.begin() + static_cast<std::ptrdiff_t>(salt_len));
  // A 5-byte salt gets 11 zeros, so the packet is 52 bytes long for any salt.
  out.resize(out.size() + SN_SALT_LEN - salt_len, 0);
  return out;
}

Bytes make_in_system_power(const SystemPowerFields& f) {
  Bytes out;
  out.reserve(15);
  put_le(out, IN_OPCODE_SYSTEM_POWER, 1);
  put_le(out, f.system_on_state, 4);
  put_le(out, f.soc, 1);
  put_le(out, f.brightness, 1);
  put_le(out, f.voltage_mv, 2);
  put_le(out, f.avg_curr_ma, 2);
  put_le(out, f.fcc, 2);
  put_le(out, f.temp_c_x100, 2);
  return out;
}

Bytes make_in_cache_status(const std::vector<CacheItem>& items, bool first, bool last) {
  // The count is one byte; no caller splits a list over several packets, so a list
  // too long for one packet loses its tail rather than being sent with a wrong count.
  const std::size_t n = std::min(items.size(), MAX_CACHE_ITEMS);
  Bytes out;
  out.reserve(4 + 6 * n);
  put_le(out, IN_OPCODE_CACHE_STATUS, 1);
  put_le(out, 0, 1);  // cache_type
  put_le(out, n, 1);
  // Bit 7 marks the first packet of a list and bit 6 the last; a list that fits one packet sets
  // both, 0xC0.
  put_le(out, (first ? 0x80 : 0) | (last ? 0x40 : 0), 1);
  for (std::size_t k = 0; k < n; ++k) {
    put_le(out, items[k].slot, 1);
    put_le(out, items[k].type, 1);
    put_le(out, items[k].crc, 4);
  }
  return out;
}

Bytes make_in_input_event(DebugLog& log, int dev, int event, bool enabled) {
  const int value = ((event << 1) | (enabled ? 1 : 0)) & 0xFFFF;
  Bytes out;
  put_le(out, IN_OPCODE_INPUT_EVENT, 1);
  put_le(out, dev, 1);
  put_le(out, value, 2);
  log(fmt::format("TX INPUT_EVENT dev={} event={} enabled={} value=0x{:04x} -> {}", dev, event,
                  enabled ? "True" : "False", value, to_hex(out)));
  return out;
}

Bytes make_in_sensor_event(int dev_type, int64_t timestamp, double x, double y, double z, double w, int misc) {
  Bytes out;
  out.reserve(23);
  put_le(out, IN_OPCODE_SENSOR_EVENT, 1);
  put_le(out, dev_type, 1);
  // Three bytes hold the low 24 bits, so the timestamp wraps to 0 at 16777216.
  put_le(out, static_cast<uint64_t>(timestamp), 3);
  switch (dev_type) {
    case DEV_TYPE_QUAT:
      for (double v : {x, y, z, w}) put_f32_le(out, static_cast<float>(v));
      put_le(out, misc, 2);
      break;
    case DEV_TYPE_AMBIENT:
      // Sent in thousandths, so 12.5 becomes 12500. Negative readings are raised to 0, or they
      // would wrap to large unsigned values.
      put_le(out, static_cast<uint64_t>(std::max<int64_t>(0, to_whole(std::nearbyint(x * 1000.0)))), 4);
      break;
    case DEV_TYPE_EYETRACKER:
      for (double v : {x, y, z}) put_le(out, static_cast<uint64_t>(to_whole(v)), 2);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace ostrelws
