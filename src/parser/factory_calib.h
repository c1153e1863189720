#pragma once
// The glasses' factory calibration, served as cache slot 48 (type CALIB_BLOB).
#include <cstdint>
#include <string_view>

namespace ostrelws {

extern const std::string_view FACTORY_CALIB_JSON;

// zlib CRC-32 of FACTORY_CALIB_JSON, what CACHE_STATUS reports for slot 48.
inline constexpr uint32_t FACTORY_CALIB_CRC = 0x7BFC1A3F;

}  // namespace ostrelws
