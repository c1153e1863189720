/*
 * Checks parse_geometry_blob against a table of hand-built blobs, from well-formed ones to ones
 * whose counts promise more than they carry. The helper does not compare its counts with the lists
 * it is given, so a case can disagree with itself on purpose. One loop parses each case and
 * compares the three resulting lists, where an unset list is not the same as an empty one.
 */
#include "parser/geometry_blob.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/byte_writers.h"

namespace ostrelws {
namespace {

const Bytes CRC = {0xDE, 0xAD, 0xBE, 0xEF};

// A blob with the given header counts and whatever values follow, then a CRC.
Bytes blob(int vertex_count, int index_count, bool uvs, const std::vector<float>& floats,
           const std::vector<uint16_t>& indices) {
  Bytes b;
  put_le(b, static_cast<unsigned>(vertex_count), 2);
  // The index count shares its 16-bit word with the UV flag in the top bit, so a count of 30000
  // (0x7530) still leaves the flag clear.
  put_le(b, static_cast<unsigned>(index_count) | (uvs ? 0x8000u : 0u), 2);
  for (float f : floats) put_f32_le(b, f);
  for (uint16_t i : indices) put_le(b, i, 2);
  b.insert(b.end(), CRC.begin(), CRC.end());
  return b;
}

TEST(GeometryBlob, ListsFollowTheCountsAndStopAtTheEnd) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<double> vertices;
    std::optional<std::vector<double>> uvs;
    std::optional<std::vector<uint16_t>> indices;
  };
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Nine position floats come first, then two UV floats for each of the three vertices.
  const std::vector<float> tri_uv = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 0.25f, 1, 0, 0, 1};
  const std::vector<Case> cases = {
      {"honest, with UVs", blob(3, 3, true, tri_uv, {0, 1, 2}), {0, 0, 0, 1, 0, 0, 0, 1, 0},
       std::vector<double>{0.5, 0.25, 1, 0, 0, 1}, std::vector<uint16_t>{0, 1, 2}},
      {"without UVs", blob(3, 3, false, tri, {2, 1, 0}), {0, 0, 0, 1, 0, 0, 0, 1, 0}, std::nullopt,
       std::vector<uint16_t>{2, 1, 0}},
      {"no indices is unset", blob(3, 0, false, tri, {}), {0, 0, 0, 1, 0, 0, 0, 1, 0}, std::nullopt, std::nullopt},
      {"vertex count larger than the data", blob(1000, 3, false, {1, 2, 3, 4}, {}), {1, 2, 3, 4}, std::nullopt,
       std::nullopt},
      {"index count larger than the data", blob(1, 30000, false, {1, 2, 3}, {7, 8}), {1, 2, 3}, std::nullopt,
       std::vector<uint16_t>{7, 8}},
      {"flagged UVs that are not there", blob(3, 0, true, tri, {}), {0, 0, 0, 1, 0, 0, 0, 1, 0}, std::nullopt,
       std::nullopt},
      {"a half value at the end is dropped", [] {
         Bytes b = blob(1, 0, false, {5}, {});
         // The stray bytes go in front of the four CRC bytes, so they end the data itself: after
         // the 5 they make up only half a float.
         b.insert(b.end() - 4, {0x01, 0x02});
         return b;
       }(),
       {5}, std::nullopt, std::nullopt},
      {"only the header's first half", Bytes{3, 0, 1, 2, 3, 4}, {}, std::nullopt, std::nullopt},
      {"shorter than a CRC", Bytes{1, 2, 3}, {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Geometry g = parse_geometry_blob(c.data);
    EXPECT_EQ(g.vertices, c.vertices);
    EXPECT_EQ(g.uvs, c.uvs);
    EXPECT_EQ(g.indices, c.indices);
  }
}

}  // namespace
}  // namespace ostrelws
