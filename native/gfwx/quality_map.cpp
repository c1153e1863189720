#include "quality_map.h"

#include <algorithm>
#include <cmath>

namespace ostrelws::gfwx {

namespace {

// Samples arrive shifted left by 8, which makes each stream quality step 256 times finer
// than on 8-bit data: stream quality 1 already keeps 8-bit detail to a few levels. So the
// phone's scale is compressed onto the bottom of the stream's: everything up to the phone's
// default lands on 1 (the only setting whose 1920 x 1080 frame fits 400 KiB), 180 reaches
// 4 (a detailed 640 x 480 photograph stays about 9 % under 200 KiB), and above that the
// scale stretches geometrically (equal ratios, as the step sizes go) to 1023, so that 1024
// alone is lossless.
constexpr int kPhoneDefault = 60, kPhoneTop = 180;
constexpr int kStreamAtTop = 4;
// Coarser steps for the first-level Bayer details (the colour) save about 6 %.
constexpr int kLossyChromaScale = 8;

int linear(int x, int x0, int x1, int y0, int y1) {
  return y0 + ((x - x0) * (y1 - y0) + (x1 - x0) / 2) / (x1 - x0);
}

int geometric(int x, int x0, int x1, int y0, int y1) {
  const double t = double(x - x0) / (x1 - x0);
  return static_cast<int>(std::lround(y0 * std::pow(double(y1) / y0, t)));
}

}  // namespace

EncodeParams stream_params_for_quality(int32_t requested) {
  EncodeParams p;  // linear filter, fast coder, block size 7, Bayer BGGR, 16 bits
  const int r = std::clamp(requested, 1, kQualityLossless);
  if (r == kQualityLossless) return p;
  p.chroma_scale = kLossyChromaScale;
  if (r <= kPhoneDefault)
    p.quality = 1;
  else if (r <= kPhoneTop)
    p.quality = linear(r, kPhoneDefault, kPhoneTop, 1, kStreamAtTop);
  else
    p.quality = geometric(r, kPhoneTop, kQualityLossless - 1, kStreamAtTop, kQualityLossless - 1);
  return p;
}

}  // namespace ostrelws::gfwx
