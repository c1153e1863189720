// What the phone's quality scale must give: 1024 lossless, sizes that grow with quality,
// and frames that fit the link's budgets (measured on the synthetic scene; the photograph's
// figures are in native/gfwx/README.md from bench/gfwx_bench).
#include "quality_map.h"

#include <gtest/gtest.h>

#include <map>

#include "gfwx_sim.h"
#include "synthetic_mosaic.h"

namespace ostrelws::gfwx::testing {
namespace {

constexpr int32_t kBudget640x480 = 204800;
constexpr int32_t kBudget1920x1080 = 409600;

std::vector<uint8_t> encode_frame(int32_t quality, const std::vector<uint16_t>& cells,
                                  uint32_t width, uint32_t height) {
  // Four bytes per cell is twice the raw 16-bit size, which leaves ample room for the streams
  // measured here.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  const int32_t n = gfwx_encode_with_meta(quality, cells.data(), width, height, width, out.data(),
                                          static_cast<int32_t>(out.size()), nullptr, 0);
  // A failed encode becomes an empty vector, so the size checks in the tests must also ask for
  // more than zero.
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

// Reads the quality back from the stream header. Bytes 20 to 23 form a little-endian word whose
// bits 13 to 22 hold the quality minus one, so 1024 is stored as 1023 and just fits the ten bits.
// A stream shorter than 24 bytes makes at() throw.
int stream_quality_field(const std::vector<uint8_t>& stream) {
  const uint32_t word5 = uint32_t{stream.at(20)} | uint32_t{stream.at(21)} << 8 |
                         uint32_t{stream.at(22)} << 16 | uint32_t{stream.at(23)} << 24;
  return static_cast<int>((word5 >> 13) & 0x3FF) + 1;
}

TEST(GfwxQualityMap, OnlyTheTopOfThePhoneScaleIsLosslessAndTheScaleNeverFalls) {
  int previous = 0;
  for (int q = 1; q <= kQualityLossless; ++q) {
    const EncodeParams p = stream_params_for_quality(q);
    SCOPED_TRACE(q);
    EXPECT_GE(p.quality, previous);
    // Comparing the two conditions checks both directions: the top setting must be lossless, and
    // no lower one may be.
    EXPECT_EQ(p.quality == kQualityLossless, q == kQualityLossless);
    previous = p.quality;
  }
}

TEST(GfwxQualityMap, LosslessRequestWritesLosslessQualityIntoTheStream) {
  const std::vector<uint16_t> cells = synthetic_bggr_mosaic(64, 48);
  EXPECT_EQ(stream_quality_field(encode_frame(kQualityLossless, cells, 64, 48)), kQualityLossless);
  EXPECT_EQ(stream_quality_field(encode_frame(60, cells, 64, 48)),
            stream_params_for_quality(60).quality);
}

TEST(GfwxQualityMap, PhoneRangeFits640x480BudgetAndGrowsWithQuality) {
  const std::vector<uint16_t> cells = synthetic_bggr_mosaic(640, 480);
  // Every distinct setting the range 16..180 uses, encoded once.
  std::map<int, int32_t> size_by_stream_quality;
  for (int q = 16; q <= 180; ++q) {
    const int stream_quality = stream_params_for_quality(q).quality;
    // Phone qualities that share a stream quality would give the same stream, so encoding them
    // again would only cost time.
    if (size_by_stream_quality.contains(stream_quality)) continue;
    const auto size = static_cast<int32_t>(encode_frame(q, cells, 640, 480).size());
    SCOPED_TRACE(q);
    EXPECT_GT(size, 0);
    EXPECT_LE(size, kBudget640x480);
    size_by_stream_quality[stream_quality] = size;
  }
  int32_t previous = 0;
  // The map iterates in ascending stream quality, so each size is compared with that of the next
  // lower setting and must be strictly larger.
  for (const auto& [stream_quality, size] : size_by_stream_quality) {
    SCOPED_TRACE(stream_quality);
    EXPECT_GT(size, previous);
    previous = size;
  }
  // Here previous holds the size at the highest quality of the range, which lossless must still
  // exceed.
  EXPECT_GT(encode_frame(kQualityLossless, cells, 640, 480).size(), size_t(previous));
}

TEST(GfwxQualityMap, FullSensorFrameAtThePhoneDefaultFitsItsBudget) {
  const std::vector<uint16_t> cells = synthetic_bggr_mosaic(1920, 1080);
  const size_t size = encode_frame(60, cells, 1920, 1080).size();
  // An empty result is a failed encode and would otherwise fit the budget.
  EXPECT_GT(size, 0u);
  EXPECT_LE(size, size_t(kBudget1920x1080));
}

}  // namespace
}  // namespace ostrelws::gfwx::testing
