// Arbitrary bytes as a cached mesh and as an inline SET_GEOMETRY body. Whatever the counts
// claim, every list must fit inside the bytes given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "parser/geometry_blob.h"

namespace {

void check_fits(const ostrelws::Geometry& geometry, size_t size) {
  const size_t values = geometry.vertices.size() + (geometry.uvs ? geometry.uvs->size() : 0);
  const size_t bytes = 4 + 4 * values + 2 * (geometry.indices ? geometry.indices->size() : 0);
  if (bytes > std::max<size_t>(size, 4)) std::abort();
  if (geometry.uvs && geometry.uvs->empty()) std::abort();
  if (geometry.indices && geometry.indices->empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ostrelws::ByteView bytes(data, size);
  check_fits(ostrelws::parse_geometry_blob(bytes), size);
  check_fits(ostrelws::parse_geometry_data(bytes), size);
  return 0;
}
