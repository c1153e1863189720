/*
 * Pins the embedded calibration JSON to an exact length and zlib CRC-32, so that a changed byte is
 * noticed, and spot-checks its beginning, one matrix and the absence of spaces.
 */
#include "parser/factory_calib.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace ostrelws {
namespace {

TEST(FactoryCalib, LengthCrcAndShape) {
  EXPECT_EQ(FACTORY_CALIB_JSON.size(), 2412u);
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(FACTORY_CALIB_JSON.data()),
                         static_cast<uInt>(FACTORY_CALIB_JSON.size()));
  EXPECT_EQ(crc, FACTORY_CALIB_CRC);
  EXPECT_EQ(FACTORY_CALIB_JSON.substr(0, 11), "{\"Sgyro1\":[");
  EXPECT_NE(FACTORY_CALIB_JSON.find("\"R_avg_disp2eye\":[1.0,0,0.00080896,"), std::string_view::npos);
  EXPECT_EQ(FACTORY_CALIB_JSON.find(' '), std::string_view::npos);
}

}  // namespace
}  // namespace ostrelws
