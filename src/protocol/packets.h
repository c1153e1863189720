#pragma once
// Builders of the packets the glasses send to the phone. Each returns one complete
// packet; fields are cut to their width unless noted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ostrelws {

class DebugLog;

Bytes make_in_tick(int64_t tick);

// misc is 2 bytes wide before firmware major 46 and 4 bytes from 46 on.
Bytes make_in_status_ack(int opcode, int error, uint64_t misc = 0, int fw0 = 46);

struct SystemStatusFields {
  int device_type = 0;
  int fw_version0 = 46;
  int fw_version1 = 32;
  int fw_version2 = 0;
  int fw_version3 = 0;
  int api_version = 1;
  std::string sn = "160100E00000";
  Bytes sn_salt = Bytes(16, 0);
  uint32_t system_on_state = 0;
  double battery_pts = 100;
  std::optional<int64_t> sys_time;  // unset: the host clock now
};
Bytes make_in_system_status(const SystemStatusFields& f = {});

struct SystemPowerFields {
  uint32_t system_on_state = 0;
  int soc = 100;
  int brightness = 100;
  int voltage_mv = 3800;
  int avg_curr_ma = -200;
  int fcc = 1000;
  int temp_c_x100 = 2500;
};
Bytes make_in_system_power(const SystemPowerFields& f);

struct CacheItem {
  int slot;
  int type;
  uint32_t crc;
};
// One packet holds at most 255 items; a longer list is cut to its first 255.
Bytes make_in_cache_status(const std::vector<CacheItem>& items, bool first = true, bool last = true);

// Writes the packet it builds to `log`.
Bytes make_in_input_event(DebugLog& log, int dev, int event, bool enabled = true);

// The payload depends on dev_type: QUAT carries x, y, z, w and misc; AMBIENT x in lux;
// EYETRACKER x, y, z as whole numbers. Other devices get the header alone.
Bytes make_in_sensor_event(int dev_type, int64_t timestamp, double x, double y, double z, double w = 0.0,
                           int misc = 0);

// A whole transfer in one DOWNLOAD_BLOB packet.
Bytes make_in_download_blob(int blob_type_u16, ByteView payload);

// The packets of a chunked DOWNLOAD transfer, in sending order; none for an empty payload.
std::vector<Bytes> download_chunks(int opcode, ByteView payload, int blob_type_u16 = 0, int chunk_size = 4096);

}  // namespace ostrelws
