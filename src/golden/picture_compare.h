#pragma once
// A HUD picture against an approved ("golden") one: how many pixels differ by more than a
// tolerance, the PSNR, and a picture of where they differ for the person reviewing it.
#include <cstdint>
#include <optional>
#include <string>

#include "codecs/rgba_image.h"

namespace ostrelws {

struct CompareLimits {
  int tolerance = 0;          // levels per channel a pixel may move and still count as equal
  int64_t max_differing = 0;  // pixels that may differ and the pictures still match
};

struct PictureComparison {
  bool match = false;
  int64_t differing = 0;       // pixels with a channel further than the tolerance apart
  std::optional<double> psnr;  // dB over every channel; none when the pictures are identical
  RgbaImage difference;        // the differing pixels red over the dimmed picture
};

// None when the two pictures differ in size (`size_mismatch` says how).
std::optional<PictureComparison> compare_pictures(const RgbaImage& picture, const RgbaImage& golden,
                                                  const CompareLimits& limits);

// "640 x 400 against a golden picture of 320 x 200".
std::string size_mismatch(const RgbaImage& picture, const RgbaImage& golden);

// One line for a person: "match", or "1234 pixels differ (PSNR 23.4 dB)".
std::string comparison_summary(const PictureComparison& comparison);

}  // namespace ostrelws
