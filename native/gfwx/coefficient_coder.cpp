#include "coefficient_coder.h"

#include <algorithm>
#include <cstdlib>

namespace ostrelws::gfwx {

namespace {

constexpr int kLosslessQuality = 1024;

// First and second moments of nearby magnitudes, scaled to a weight of 16.
struct Moments {
  uint32_t mean = 0;
  uint32_t square = 0;
};

uint32_t clipped_square(uint32_t magnitude) {
  const uint32_t m = std::min(magnitude, 4096u);  // keeps the sums inside 32 bits
  return m * m;
}

struct ContextSum {
  uint32_t sum = 0, sum2 = 0, weight = 0;
  void add(int32_t value, uint32_t w) {
    const auto magnitude = static_cast<uint32_t>(std::abs(value));
    sum += magnitude * w;
    sum2 += clipped_square(magnitude) * w;
    weight += w;
  }
  Moments moments() const {
    return {(sum * 16u + weight / 2u) / weight, (sum2 * 16u + weight / 2u) / weight};
  }
};

// Weighted parent, siblings and same-level neighbours above and to the left, all coded
// before (x, y), which is relative to the region's origin.
Moments neighbourhood(const Plane& p, const Region& r, int x, int y) {
  const int s = r.step, width = r.x1 - r.x0;
  int px = r.x0 + (x & ~(s * 2)) + (x & s);
  if (px >= r.x1) px -= s * 2;
  int py = r.y0 + (y & ~(s * 2)) + (y & s);
  if (py >= r.y1) py -= s * 2;
  auto at = [&](int dx, int dy) { return p.row(r.y0 + dy)[r.x0 + dx]; };
  ContextSum c;
  c.add(p.row(py)[px], 2);
  if ((y & s) && (x | s) < width) {
    c.add(at(x | s, y - s), 2);
    if (x & s) c.add(at(x - s, y), 2);
  }
  if (y >= s * 2 && x >= s * 2) {
    c.add(at(x, y - s * 2), 4);
    c.add(at(x - s * 2, y), 4);
    c.add(at(x - s * 2, y - s * 2), 2);
    if (x + s * 2 < width) c.add(at(x + s * 2, y - s * 2), 2);
    if (y >= s * 4 && x >= s * 4) {
      c.add(at(x, y - s * 4), 2);
      c.add(at(x - s * 4, y), 2);
      c.add(at(x - s * 4, y - s * 4), 1);
      if (x + s * 4 < width) c.add(at(x + s * 4, y - s * 4), 1);
    }
  }
  return c.moments();
}

// Picks the code from how peaked the magnitudes look: a mean large against the spread
// calls for a wider remainder; a sign bit is cheaper than interleaving in the middle.
void put_value(BitWriter& out, const Moments& m, bool chroma, int32_t value) {
  const uint32_t mean_sq = m.mean * m.mean;
  const uint32_t sq = m.square;
  if (mean_sq < 2u * sq + (chroma ? 250u : 100u))
    put_interleaved(out, 0, value);
  else if (mean_sq < 2u * sq + 950u)
    put_interleaved(out, 1, value);
  else if (mean_sq < 3u * sq + 3000u)
    mean_sq < 5u * sq + 400u ? put_signed(out, 1, value) : put_interleaved(out, 2, value);
  else if (mean_sq < 3u * sq + 12000u)
    mean_sq < 5u * sq + 3000u ? put_signed(out, 2, value) : put_interleaved(out, 3, value);
  else if (mean_sq < 4u * sq + 44000u)
    mean_sq < 6u * sq + 12000u ? put_signed(out, 3, value) : put_interleaved(out, 4, value);
  else
    put_signed(out, 4, value);
}

// 4 below a mean of 1, 3 below 2, 2 below 4, 1 below 8, else 0 (counted, not branched).
int fast_run_pot(const Moments& m) {
  return int{m.mean < 1} + int{m.mean < 2} + int{m.mean < 4} + int{m.mean < 8};
}

int contextual_run_pot(const Moments& m, int quality) {
  if (quality == kLosslessQuality) return m.mean < 2u ? 1 : 0;
  const uint32_t mean_sq = m.mean * m.mean;
  if (m.mean < 4u && m.square < 2u) return 4;
  if (m.mean < 8u && m.square < 4u) return 3;
  if (2u * mean_sq < 3u * m.square + 48u) return 2;
  if (2u * mean_sq < 5u * m.square + 32u) return 1;
  return 0;
}

Moments decayed(const Moments& m, uint32_t magnitude) {
  return {((m.mean * 15u + 7u) >> 4) + magnitude,
          ((m.square * 15u + 7u) >> 4) + clipped_square(magnitude)};
}

// The mode is fixed at compile time so that the fast coder's loop carries nothing of the
// contextual one's.
template <EncoderMode M>
void code_lattice(const Plane& plane, const Region& r, bool chroma, int quality, BitWriter& out) {
  const int width = r.x1 - r.x0, height = r.y1 - r.y0, s = r.step;
  Moments context;
  uint32_t run = 0;
  int run_pot = 0;  // 0: no run is being counted
  for (int y = 0; y < height; y += s) {
    const int32_t* line = plane.row(r.y0 + y) + r.x0;
    const int x_step = (y & s) ? s : 2 * s;
    for (int x = x_step - s; x < width; x += x_step) {
      int32_t value = line[x];
      if (run_pot != 0 && value == 0) {
        ++run;
        continue;
      }
      if (run_pot != 0) {
        put_unsigned(out, run_pot, run);
        run = 0;
        if (value < 0) ++value;  // a run ends on a non-zero value, so -1 takes the place of 0
      }
      if constexpr (M == EncoderMode::contextual) context = neighbourhood(plane, r, x, y);
      put_value(out, context, chroma, value);
      if constexpr (M == EncoderMode::fast) {
        context = decayed(context, magnitude_of(value));
        // Whether a value is zero is a coin toss in busy areas: a mask rather than a branch
        // (which the compiler makes of a plain select) picks the new parameter.
        const int take_new = -int{(value == 0) == (run_pot == 0)};
        run_pot ^= (run_pot ^ fast_run_pot(context)) & take_new;
      } else if ((value == 0) == (run_pot == 0)) {
        run_pot = contextual_run_pot(context, quality);
      }
    }
  }
  if (run != 0) put_unsigned(out, run_pot, run);
}

}  // namespace

void code_region(const Plane& plane, const Region& r, const CoderSetup& setup, BitWriter& out) {
  if (setup.has_dc && r.x1 > r.x0 && r.y1 > r.y0) put_signed(out, 4, plane.row(r.y0)[r.x0]);
  if (setup.mode == EncoderMode::fast)
    code_lattice<EncoderMode::fast>(plane, r, setup.chroma, setup.quality, out);
  else
    code_lattice<EncoderMode::contextual>(plane, r, setup.chroma, setup.quality, out);
}

}  // namespace ostrelws::gfwx
