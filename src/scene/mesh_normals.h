#pragma once
// Flat-shading normals of an indexed triangle mesh.
#include <cstdint>
#include <vector>

namespace ostrelws {

// Three reals per whole triangle, in triangle order. A triangle that names a vertex past
// the list gets (0, 0, 1); a degenerate one keeps its near-zero, unnormalised normal.
std::vector<double> compute_mesh_face_normals(const std::vector<double>& vertices,
                                              const std::vector<uint16_t>& indices);

}  // namespace ostrelws
