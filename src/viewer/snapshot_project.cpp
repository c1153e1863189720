/*
 * Turns the 3D data of scene objects into display pixels relative to the viewport corner. Light
 * positions are collected once from the whole object list, then each object is projected with that
 * map at hand. Within one object the anchor and the billboard come first, because the box of a
 * world-anchored 2D object is derived from them; a mesh is handled separately.
 */
#include "viewer/snapshot_project.h"

#include <algorithm>
#include <exception>

#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

// Relies on the 3D type numbers being contiguous from OBJ_TYPE_POINT_3D to OBJ_TYPE_LIGHT_3D.
bool is_3d_type(int type) { return type >= OBJ_TYPE_POINT_3D && type <= OBJ_TYPE_LIGHT_3D; }

Point2 relative(Point2 p, Point2 origin) { return {p.x - origin.x, p.y - origin.y}; }

// The stored x, y of a world-anchored object offset it from its projected anchor; a
// billboard instead spans its projected quad.
void anchor_box(const DrawObject& obj, ObjectProjection& out) {
  // The billboard wins over the anchor when both exist. Corners spanning x 10 to 50 and y 20 to 40
  // give the box {10, 20, 40, 20}.
  if (out.billboard) {
    double min_x = (*out.billboard)[0].x, max_x = min_x;
    double min_y = (*out.billboard)[0].y, max_y = min_y;
    for (const Point2& corner : *out.billboard) {
      min_x = std::min(min_x, corner.x), max_x = std::max(max_x, corner.x);
      min_y = std::min(min_y, corner.y), max_y = std::max(max_y, corner.y);
    }
    out.anchored_box = {min_x, min_y, max_x - min_x, max_y - min_y};
  } else if (out.vec) {
    // An anchor at (100, 50) with a stored offset of (5, -10) puts the box at (105, 40); width and
    // height are not scaled by distance.
    out.anchored_box = {out.vec->x + obj.x, out.vec->y + obj.y, obj.w, obj.h};
  } else {
    // Neither the quad nor the anchor could be projected, so there is no box and the object is
    // flagged instead.
    out.world_clipped_out = true;
  }
}

}  // namespace

LightPositions collect_light_positions(const std::vector<DrawObject>& objects) {
  LightPositions lights;
  for (const DrawObject& obj : objects) {
    if (obj.obj_type != OBJ_TYPE_LIGHT_3D) continue;
    if (obj.vertices3d && obj.vertices3d->size() >= 3) {
      const auto& v = *obj.vertices3d;
      // If two lights share an object id, the later one in the list replaces the earlier.
      lights[obj.object_id] = {v[0], v[1], v[2]};
    } else if (obj.vec) {
      lights[obj.object_id] = *obj.vec;
    }
  }
  return lights;
}

ObjectProjection project_object(const DrawObject& obj, const VhudProjection& projection, Point2 origin,
                                const LightPositions& lights) {
  ObjectProjection out;
  if (obj.vec) {
    // The result stays unset when the point has no screen position. The billboard below is still
    // tried, since it is projected on its own.
    if (auto point = projection.world2screen_point(*obj.vec)) out.vec = relative(*point, origin);
    if (obj.sprite_size) {
      const Mat44 model = calc_billboard_model_matrix(*obj.vec);
      if (auto quad = projection.world2screen_billboard(model, (*obj.sprite_size)[0], (*obj.sprite_size)[1])) {
        out.billboard.emplace();
        for (std::size_t i = 0; i < 4; ++i) (*out.billboard)[i] = relative((*quad)[i], origin);
      }
    }
    // Must follow both projections above, as anchor_box reads their results. Other vec_type values
    // and 3D types keep their stored box.
    if ((obj.vec_type == 1 || obj.vec_type == 2) && !is_3d_type(obj.obj_type)) anchor_box(obj, out);
  }

  if (obj.obj_type == OBJ_TYPE_MESH_3D) {
    try {
      std::optional<Vec3> light;
      // An id that matches no collected light leaves `light` empty, and the mesh is projected
      // without one.
      if (auto it = lights.find(obj.light_source_id); it != lights.end()) light = it->second;
      out.mesh = project_mesh(obj, projection, origin, light);
    } catch (const std::exception& error) {
      // One failing mesh does not abort the document: the anchor and billboard found above are
      // kept, and only the triangles are dropped.
      out.mesh = {};
      out.mesh_error = error.what();
    }
  }
  return out;
}

}  // namespace ostrelws
