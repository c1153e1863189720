#include "lifting.h"

#include <algorithm>
#include <cstddef>

namespace ostrelws::gfwx {

namespace {

int32_t middle_of(int32_t a, int32_t b, int32_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Halves round away from zero. Branch-free: in the strided passes the sign is a coin toss.
int32_t divide_rounded(int32_t num, int32_t den) {
  const int32_t all_sign = num >> 31;
  return (num + ((den / 2) ^ all_sign) - all_sign) / den;
}

// The four-tap interpolation, kept between the two nearest neighbours so it never
// overshoots an edge.
int32_t cubic_estimate(int32_t far_before, int32_t before, int32_t after, int32_t far_after) {
  const int32_t guess = divide_rounded(9 * (before + after) - far_before - far_after, 16);
  return middle_of(guess, before, after);
}

// Indices of the four neighbours at -3, -1, +1, +3 of position k on a line of n lattice
// positions; missing ones repeat the nearest neighbour on the same side or, failing that,
// the one before.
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

// One lifting pass. Predict takes the smooth neighbours of a detail (odd) position away from
// it; update adds half as much of the details around a smooth (even) position, all but the
// first. A pass reads only the positions of the other parity, so the order of its steps
// does not matter.
enum class Pass : uint8_t { predict, update };

template <Filter F, Pass P>
int32_t lifted(int32_t value, int32_t n3, int32_t n1, int32_t p1, int32_t p3) {
  if constexpr (F == Filter::cubic) {
    const int32_t estimate = cubic_estimate(n3, n1, p1, p3);
    return P == Pass::predict ? value - estimate : value + estimate / 2;
  } else {
    return P == Pass::predict ? value - (n1 + p1) / 2 : value + (n1 + p1) / 4;
  }
}

// Calls step(k, taps) for every position of the pass, the interior (all four taps present)
// apart from the edges, so that the interior needs no checks.
template <Pass P, class Step>
void for_each_position(int n, Step step) {
  int k = P == Pass::predict ? 1 : 2;
  for (; k < n && k < 3; k += 2) step(k, taps_of(k, n));
  for (; k + 3 < n; k += 2) step(k, Taps{k - 3, k - 1, k + 1, k + 3});
  for (; k < n; k += 2) step(k, taps_of(k, n));
}

template <Filter F, Pass P>
void lift_row(int32_t* line, int n, std::ptrdiff_t step) {
  for_each_position<P>(n, [&](int k, Taps t) {
    int32_t& v = line[k * step];
    v = lifted<F, P>(v, line[t.n3 * step], line[t.n1 * step], line[t.p1 * step],
                     line[t.p3 * step]);
  });
}

// The same along columns, a whole row of the lattice at a time.
template <Filter F, Pass P>
void lift_columns(const Plane& plane, int x0, int y0, int cols, int rows, int step) {
  auto lattice_row = [&](int j) { return plane.row(y0 + j * step) + x0; };
  for_each_position<P>(rows, [&](int k, Taps t) {
    const int32_t *r3 = lattice_row(t.n3), *r1 = lattice_row(t.n1);
    const int32_t *s1 = lattice_row(t.p1), *s3 = lattice_row(t.p3);
    int32_t* __restrict out = lattice_row(k);  // a row of the other parity than those read
    if (step == 1) {  // apart, so that the compiler vectorises it
      for (int x = 0; x < cols; ++x) out[x] = lifted<F, P>(out[x], r3[x], r1[x], s1[x], s3[x]);
    } else {
      for (std::ptrdiff_t x = 0; x < std::ptrdiff_t{cols} * step; x += step)
        out[x] = lifted<F, P>(out[x], r3[x], r1[x], s1[x], s3[x]);
    }
  });
}

int lattice_count(int extent, int step) { return (extent + step - 1) / step; }

// value * q / 2^bits rounded toward zero, as a division would; a shift alone rounds down.
int32_t scale_truncating(int32_t value, int q, int bits) {
  const int64_t product = int64_t{value} * q;
  const int64_t toward_zero = product < 0 ? (int64_t{1} << bits) - 1 : 0;
  return static_cast<int32_t>((product + toward_zero) >> bits);
}

template <Filter F>
void lift_levels(const Plane& plane, int x0, int y0, int step) {
  const int width = plane.width - x0, height = plane.height - y0;
  for (; step < width || step < height; step *= 2) {
    const int cols = lattice_count(width, step), rows = lattice_count(height, step);
    if (step < width) {
      for (int j = 0; j < rows; ++j) {
        int32_t* line = plane.row(y0 + j * step) + x0;
        lift_row<F, Pass::predict>(line, cols, step);
        lift_row<F, Pass::update>(line, cols, step);
      }
    }
    if (step < height) {
      lift_columns<F, Pass::predict>(plane, x0, y0, cols, rows, step);
      lift_columns<F, Pass::update>(plane, x0, y0, cols, rows, step);
    }
  }
}

}  // namespace

void lift(const Plane& plane, int x0, int y0, int step, Filter filter) {
  if (filter == Filter::cubic)
    lift_levels<Filter::cubic>(plane, x0, y0, step);
  else
    lift_levels<Filter::linear>(plane, x0, y0, step);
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
