/*
 * Decodes an uploaded mesh into a Geometry. The blob entry point drops the four trailing CRC bytes
 * and hands the rest to the shared decoder, which places each list from the header counts and lets
 * two bounded readers copy what the data really holds. Cut-off data therefore yields shorter
 * lists, not an error.
 */
#include "parser/geometry_blob.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/byte_readers.h"

namespace ostrelws {

namespace {

constexpr std::size_t HEADER_BYTES = 4;
constexpr std::size_t CRC_BYTES = 4;
constexpr std::size_t F32_BYTES = 4;
constexpr std::size_t U16_BYTES = 2;

// Up to `count` floats from `offset`, fewer when the data ends first.
std::vector<double> read_floats(ByteView data, std::size_t offset, std::size_t count) {
  // The offset test comes first because size minus offset is unsigned and would wrap; 30 bytes
  // read from offset 4 leave room for 26 / 4 = 6 floats.
  const std::size_t room = offset < data.size() ? (data.size() - offset) / F32_BYTES : 0;
  std::vector<double> values(std::min(count, room));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = _f32_le(data, offset + i * F32_BYTES);
  return values;
}

std::vector<uint16_t> read_u16s(ByteView data, std::size_t offset, std::size_t count) {
  const std::size_t room = offset < data.size() ? (data.size() - offset) / U16_BYTES : 0;
  std::vector<uint16_t> values(std::min(count, room));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = _u16_le(data, offset + i * U16_BYTES);
  return values;
}

}  // namespace

Geometry parse_geometry_blob(ByteView blob) {
  return parse_geometry_data(blob.size() >= CRC_BYTES ? blob.first(blob.size() - CRC_BYTES) : blob);
}

Geometry parse_geometry_data(ByteView data) {
  Geometry geometry;
  if (data.size() < HEADER_BYTES) return geometry;

  const std::size_t vertex_count = _u16_le(data, 0);
  const unsigned second = _u16_le(data, 2);
  const bool has_uvs = (second & 0x8000) != 0;
  const std::size_t index_count = second & 0x7FFF;

  // With 2 vertices and UVs the UV list starts at 4 + 24 = 28 and the indices at 28 + 16 = 44;
  // without UVs the indices start at 28.
  const std::size_t uv_offset = HEADER_BYTES + 3 * F32_BYTES * vertex_count;
  const std::size_t index_offset = uv_offset + (has_uvs ? 2 * F32_BYTES * vertex_count : 0);
  geometry.vertices = read_floats(data, HEADER_BYTES, 3 * vertex_count);
  if (has_uvs) {
    auto uvs = read_floats(data, uv_offset, 2 * vertex_count);
    if (!uvs.empty()) geometry.uvs = std::move(uvs);
  }
  auto indices = read_u16s(data, index_offset, index_count);
  if (!indices.empty()) geometry.indices = std::move(indices);
  return geometry;
}

}  // namespace ostrelws
