#include "lifting.h"

#include <algorithm>
#include <cstddef>

namespace ostrelws::gfwx {

namespace {

int32_t middle_of(int32_t a, int32_t b, int32_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int32_t divide_rounded(int32_t num, int32_t den) {
  return num < 0 ? (num - den / 2) / den : (num + den / 2) / den;
}

// The four-tap interpolation, kept between the two nearest neighbours so it never
// overshoots an edge.
int32_t cubic_estimate(int32_t far_before, int32_t before, int32_t after, int32_t far_after) {
  const int32_t guess = divide_rounded(9 * (before + after) - far_before - far_after, 16);
  return middle_of(guess, before, after);
}

// Estimates of a sample from its lattice neighbours at -3, -1, +1, +3 along one line.
// Predict takes the smooth neighbours of a detail position; update takes the details
// around a smooth position and adds half as much.
int32_t predict_of(Filter f, int32_t n3, int32_t n1, int32_t p1, int32_t p3) {
  return f == Filter::cubic ? cubic_estimate(n3, n1, p1, p3) : (n1 + p1) / 2;
}
int32_t update_of(Filter f, int32_t n3, int32_t n1, int32_t p1, int32_t p3) {
  return f == Filter::cubic ? cubic_estimate(n3, n1, p1, p3) / 2 : (n1 + p1) / 4;
}

// Indices of the four neighbours of position k on a line of n lattice positions; missing
// ones repeat the nearest neighbour on the same side or, failing that, the one before.
struct Taps {
  int n3, n1, p1, p3;
};
Taps taps_of(int k, int n) {
  Taps t{};
  t.n1 = k - 1;
  t.n3 = k - 3 >= 0 ? k - 3 : t.n1;
  t.p1 = k + 1 < n ? k + 1 : t.n1;
  t.p3 = k + 3 < n ? k + 3 : t.p1;
  return t;
}

// parity 1: predict the odd positions; parity 0: update the even ones except the first.
void lift_row(int32_t* line, int n, int step, Filter f, int parity) {
  for (int k = parity == 1 ? 1 : 2; k < n; k += 2) {
    const Taps t = taps_of(k, n);
    const int32_t n3 = line[t.n3 * step], n1 = line[t.n1 * step];
    const int32_t p1 = line[t.p1 * step], p3 = line[t.p3 * step];
    if (parity == 1)
      line[k * step] -= predict_of(f, n3, n1, p1, p3);
    else
      line[k * step] += update_of(f, n3, n1, p1, p3);
  }
}

// The same along columns, a whole row of the lattice at a time.
void lift_columns(const Plane& plane, int x0, int y0, int cols, int rows, int step, Filter f,
                  int parity) {
  auto lattice_row = [&](int j) { return plane.row(y0 + j * step) + x0; };
  for (int k = parity == 1 ? 1 : 2; k < rows; k += 2) {
    const Taps t = taps_of(k, rows);
    const int32_t *r3 = lattice_row(t.n3), *r1 = lattice_row(t.n1);
    const int32_t *s1 = lattice_row(t.p1), *s3 = lattice_row(t.p3);
    int32_t* out = lattice_row(k);
    for (int i = 0; i < cols; ++i) {
      const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(i) * step;
      if (parity == 1)
        out[x] -= predict_of(f, r3[x], r1[x], s1[x], s3[x]);
      else
        out[x] += update_of(f, r3[x], r1[x], s1[x], s3[x]);
    }
  }
}

int lattice_count(int extent, int step) { return (extent + step - 1) / step; }

// value * q / 2^bits rounded toward zero, as a division would; a shift alone rounds down.
int32_t scale_truncating(int32_t value, int q, int bits) {
  const int64_t product = int64_t{value} * q;
  const int64_t toward_zero = product < 0 ? (int64_t{1} << bits) - 1 : 0;
  return static_cast<int32_t>((product + toward_zero) >> bits);
}

}  // namespace

void lift(const Plane& plane, int x0, int y0, int step, Filter filter) {
  const int width = plane.width - x0, height = plane.height - y0;
  for (; step < width || step < height; step *= 2) {
    const int cols = lattice_count(width, step), rows = lattice_count(height, step);
    if (step < width) {
      for (int j = 0; j < rows; ++j) {
        int32_t* line = plane.row(y0 + j * step) + x0;
        lift_row(line, cols, step, filter, 1);
        lift_row(line, cols, step, filter, 0);
      }
    }
    if (step < height) {
      lift_columns(plane, x0, y0, cols, rows, step, filter, 1);
      lift_columns(plane, x0, y0, cols, rows, step, filter, 0);
    }
  }
}

void quantise(const Plane& plane, int x0, int y0, int step, int quality, int floor_quality,
              int max_quality_log2) {
  const int max_quality = 1 << max_quality_log2;
  const int width = plane.width - x0, height = plane.height - y0;
  for (int skip = step; skip < width && skip < height; skip *= 2) {
    const int q = std::max({1, floor_quality, quality});
    if (q >= max_quality) break;
    for (int y = 0; y < height; y += skip) {
      int32_t* line = plane.row(y0 + y) + x0;
      // Rows between smooth rows hold details everywhere; smooth rows only at odd spots.
      const int x_step = (y & skip) ? skip : 2 * skip;
      for (int x = x_step - skip; x < width; x += x_step)
        line[x] = scale_truncating(line[x], q, max_quality_log2);
    }
    quality = std::min(max_quality, quality * 2);
  }
}

}  // namespace ostrelws::gfwx
