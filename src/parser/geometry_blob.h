#pragma once
// The cached form of a mesh as the phone uploads it:
//   0  u16  vertex count v
//   2  u16  bit 15 UVs present, bits 0..14 index count k
//   4  12v  vertices x, y, z (f32)
//   .  8v   UVs u, v (f32), only when flagged
//   .  2k   indices (u16)
//   .  4    CRC (not checked)
#include "base/bytes.h"
#include "scene/records.h"

namespace ostrelws {

// Counts are not trusted: each list starts where the counts place it and stops at the
// last whole value inside the blob. Empty index and UV lists come back unset.
Geometry parse_geometry_blob(ByteView blob);

// The same layout without the trailing CRC, as SET_GEOMETRY carries it inline.
Geometry parse_geometry_data(ByteView data);

}  // namespace ostrelws
