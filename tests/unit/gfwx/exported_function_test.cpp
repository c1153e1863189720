// The C entry point the simulator loads: the 8-bit to 16-bit shift, the quality mapping,
// argument checks and the capacity limit, and the shared library as dlopen sees it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "fixture_cases.h"
#include "gfwx_sim.h"
#include "quality_map.h"

namespace ostrelws::gfwx::testing {
namespace {

// Fixture samples are 8-bit values shifted left by 8, while the C entry point is given the plain
// values in 16-bit cells: 0xAB00 becomes 0x00AB.
std::vector<uint16_t> unshifted(const std::vector<uint16_t>& samples) {
  std::vector<uint16_t> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [](uint16_t v) { return static_cast<uint16_t>(v >> 8); });
  return out;
}

// The phone quality that the library maps onto exactly this case's parameters, if any.
int phone_quality_for(const EncodeParams& params) {
  // Returns the lowest matching quality, since several may map onto the same parameters.
  for (int q = 1; q <= kQualityLossless; ++q)
    if (stream_params_for_quality(q) == params) return q;
  // The search starts at 1, which leaves 0 free to mean that no quality matches.
  return 0;
}

// A vector the library's own lossless parameters reproduce.
FixtureCase lossless_case() {
  // The range-for keeps the temporary vector alive until the result has been built. Since c is a
  // reference, the explicit move is what avoids copying the case's vectors.
  for (FixtureCase& c : load_fixture_cases())
    if (c.params == stream_params_for_quality(kQualityLossless) && c.width > 8) return std::move(c);
  throw std::runtime_error("no lossless vector with the library's parameters");
}

// Calls the entry point through a pointer, so the linked function and the one found by dlsym take
// the same path.
std::vector<uint8_t> call(gfwx_encode_with_meta_fn fn, int32_t quality, const FixtureCase& c,
                          const std::vector<uint16_t>& cells, uint32_t stride) {
  // The spare 4096 bytes let a stream that is somewhat too long come back and fail the comparison,
  // instead of running into the capacity limit.
  std::vector<uint8_t> out(c.expected.size() + 4096);
  const int32_t n = fn(quality, cells.data(), c.width, c.height, stride, out.data(),
                       static_cast<int32_t>(out.size()), c.metadata.data(),
                       static_cast<uint32_t>(c.metadata.size()));
  // A result of zero or less means failure and becomes an empty vector; a negative value cast to
  // size_t would ask for an enormous size.
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

TEST(GfwxExported, EightBitSamplesGiveTheReferenceBytesWhereTheMappingMeetsACase) {
  int matched = 0;
  for (const FixtureCase& c : load_fixture_cases()) {
    const int quality = phone_quality_for(c.params);
    // Cases whose parameters cannot be reached through the phone scale are left to the direct
    // encoder test.
    if (quality == 0) continue;
    SCOPED_TRACE(c.name + " at phone quality " + std::to_string(quality));
    EXPECT_TRUE(call(gfwx_encode_with_meta, quality, c, unshifted(c.samples), c.width) ==
                c.expected);
    ++matched;
  }
  // Without this count the test would pass even if every case had been skipped.
  EXPECT_GT(matched, 0) << "no vector uses the parameters the library chooses";
}

TEST(GfwxExported, RowStrideSkipsPaddingAndZeroMeansPacked) {
  const FixtureCase c = lossless_case();
  const std::vector<uint16_t> packed = unshifted(c.samples);
  const uint32_t stride = c.width + 5;
  // The five extra cells per row hold 0xABCD, so reading any of them as picture data would disturb
  // the result. With a width of 64, row 1 starts at cell 69 here and at cell 64 in the packed
  // copy.
  std::vector<uint16_t> padded(static_cast<size_t>(stride) * c.height, 0xABCD);
  for (uint32_t y = 0; y < c.height; ++y)
    std::copy_n(packed.begin() + y * c.width, c.width, padded.begin() + y * stride);
  const std::vector<uint8_t> reference =
      call(gfwx_encode_with_meta, kQualityLossless, c, packed, c.width);
  // A failed call gives an empty vector, and two failures would compare equal below.
  ASSERT_FALSE(reference.empty());
  EXPECT_TRUE(call(gfwx_encode_with_meta, kQualityLossless, c, padded, stride) == reference);
  EXPECT_TRUE(call(gfwx_encode_with_meta, kQualityLossless, c, packed, 0) == reference);
}

TEST(GfwxExported, BadArgumentsFailAndWriteNothing) {
  const std::vector<uint16_t> cells(64 * 48, 100);
  const uint32_t meta[2] = {1, 2};
  struct Case {
    const char* what;
    const uint16_t* samples;
    uint32_t width, height, stride;
    bool null_output;
    int32_t capacity;
    const uint32_t* metadata;
    uint32_t metadata_count;
  };
  // A capacity of -1 is a marker, replaced in the loop by one byte less than the full stream,
  // whose length is known only after the probe call. The other capacities, -5 included, are passed
  // as they stand.
  const Case cases[] = {
      {"capacity one byte short of the stream", cells.data(), 64, 48, 64, false, -1, meta, 2},
      {"capacity of the header only", cells.data(), 64, 48, 64, false, 40, meta, 2},
      {"zero width", cells.data(), 0, 48, 64, false, 8192, meta, 2},
      {"zero height", cells.data(), 64, 0, 64, false, 8192, meta, 2},
      {"one column", cells.data(), 1, 48, 64, false, 8192, meta, 2},
      {"stride shorter than a row", cells.data(), 64, 48, 63, false, 8192, meta, 2},
      {"null samples", nullptr, 64, 48, 64, false, 8192, meta, 2},
      {"null output", cells.data(), 64, 48, 64, true, 8192, meta, 2},
      {"zero capacity", cells.data(), 64, 48, 64, false, 0, meta, 2},
      {"negative capacity", cells.data(), 64, 48, 64, false, -5, meta, 2},
      {"null metadata with a count", cells.data(), 64, 48, 64, false, 8192, nullptr, 2},
  };
  std::vector<uint8_t> probe(8192);
  // The same picture, quality and metadata with enough room: this shows that the base arguments
  // are valid, so each case fails for the one argument it changes.
  const int32_t full =
      gfwx_encode_with_meta(60, cells.data(), 64, 48, 64, probe.data(), 8192, meta, 2);
  // The stream must be longer than 40 bytes, or the case with that capacity would not be too
  // small.
  ASSERT_GT(full, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer is filled with a known byte so that even a partial write before the failure is
    // noticed.
    std::vector<uint8_t> out(8192, 0x5A);
    const int32_t capacity = c.capacity == -1 ? full - 1 : c.capacity;
    EXPECT_LE(gfwx_encode_with_meta(60, c.samples, c.width, c.height, c.stride,
                                    c.null_output ? nullptr : out.data(), capacity, c.metadata,
                                    c.metadata_count),
              0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
  }
}

TEST(GfwxExported, SharedLibraryExportsTheEntryPointToDlopen) {
  // RTLD_NOW resolves the library's undefined functions at once, so an unresolved one fails here
  // and not in the middle of a call. RTLD_LOCAL keeps its symbols out of later lookups by other
  // libraries.
  void* library = dlopen(GFWX_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto fn =
      reinterpret_cast<gfwx_encode_with_meta_fn>(dlsym(library, "gfwx_encode_with_meta"));
  ASSERT_NE(fn, nullptr) << dlerror();
  const FixtureCase c = lossless_case();
  EXPECT_TRUE(call(fn, kQualityLossless, c, unshifted(c.samples), c.width) == c.expected);
  // The function pointer dangles from here on; call has already copied the stream into its own
  // vector.
  dlclose(library);
}

}  // namespace
}  // namespace ostrelws::gfwx::testing
