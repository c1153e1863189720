#pragma once
// The 3D side of an on-screen object: its world anchor, billboard quad and mesh
// triangles in display pixels, and the box of a world-anchored 2D object.
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/draw_object.h"
#include "scene/projection.h"
#include "viewer/snapshot_mesh.h"

namespace ostrelws {

// LIGHT_3D positions by object id.
using LightPositions = std::unordered_map<int, Vec3>;

struct ObjectProjection {
  std::optional<Point2> vec;
  std::optional<std::array<Point2, 4>> billboard;
  // Replaces the stored x, y, w, h of a world-anchored 2D object.
  std::optional<std::array<double, 4>> anchored_box;
  bool world_clipped_out = false;
  MeshProjection mesh;
  std::string mesh_error;  // why the mesh could not be projected; empty when it could
};

// A light sits at its first vertex, else at its vec; a light with neither is ignored.
LightPositions collect_light_positions(const std::vector<DrawObject>& objects);

// Points are display pixels minus `origin` (the viewport's corner). A mesh that cannot
// be projected is sent without triangles, and `mesh_error` says why.
ObjectProjection project_object(const DrawObject& obj, const VhudProjection& projection, Point2 origin,
                                const LightPositions& lights);

}  // namespace ostrelws
