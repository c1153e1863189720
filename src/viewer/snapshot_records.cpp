/*
 * Writes a draw object as JSON text in one go and wraps the text in a prewritten node. Both record
 * functions use the same shape and text/texture writers and add their own keys between them. They
 * share one buffer per thread, so a record must be finished and copied into its node before the
 * next one starts. Keys go out in call order, each followed at once by its value.
 */
#include "viewer/snapshot_records.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "viewer/snapshot_writer.h"

namespace ostrelws {

namespace {

void write_point(JsonWriter& w, Point2 p) {
  w.begin_array();
  w.real(p.x);
  w.real(p.y);
  w.end_array();
}

// For projected display positions, which go through the writer's pixel format; an object's own
// points use write_point and its real format.
void write_pixel_point(JsonWriter& w, Point2 p) {
  w.begin_array();
  w.pixel(p.x);
  w.pixel(p.y);
  w.end_array();
}

// A list of numbers, or null when unset.
template <class List>
void write_list(JsonWriter& w, std::string_view key, const std::optional<List>& list) {
  // An unset list becomes null and an empty one becomes [], so the page can tell them apart.
  w.plain_key(key);
  if (!list) {
    w.null();
    return;
  }
  w.begin_array();
  for (const auto& value : *list) {
    // Chosen at compile time from the element type: vertices3d holds doubles and is written as
    // reals, indices3d holds uint16_t and is written as integers.
    if constexpr (std::is_floating_point_v<std::decay_t<decltype(value)>>) {
      w.real(value);
    } else {
      w.integer(value);
    }
  }
  w.end_array();
}

// Follows the same rule as write_list: null when unset, [] when set but empty.
void write_points(JsonWriter& w, const DrawObject& obj) {
  w.plain_key("points");
  if (!obj.points) {
    w.null();
    return;
  }
  w.begin_array();
  for (const Point2& p : *obj.points) write_point(w, p);
  w.end_array();
}

// Box and colour are parameters because the two records differ there: on screen they can be a
// projected box and a temporary colour, offscreen they are the stored values.
void write_shape(JsonWriter& w, const DrawObject& obj, const std::array<double, 4>& box, uint32_t color) {
  // The comma operator runs its left side first, so the key is written before its value.
  w.plain_key("id"), w.integer(obj.object_id);
  w.plain_key("type"), w.integer(obj.obj_type);
  w.plain_key("x"), w.real(box[0]);
  w.plain_key("y"), w.real(box[1]);
  w.plain_key("w"), w.real(box[2]);
  w.plain_key("h"), w.real(box[3]);
  w.plain_key("color"), w.unsigned_integer(color);
  w.plain_key("penSize"), w.real(obj.pen_size);
  w.plain_key("penShape"), w.integer(obj.pen_shape);
  w.plain_key("lineStyle"), w.integer(obj.line_style);
  w.plain_key("rx"), w.real(obj.rx);
  w.plain_key("ry"), w.real(obj.ry);
  w.plain_key("a0"), w.real(obj.a0);
  w.plain_key("a1"), w.real(obj.a1);
  write_points(w, obj);
  w.plain_key("text");
  if (obj.text) {
    w.string(*obj.text);
  } else {
    w.null();
  }
  write_list(w, "mat3", obj.mat3x3);
}

void write_text_and_texture(JsonWriter& w, const DrawObject& obj, const TextureSources& textures) {
  w.plain_key("fontSlot"), w.integer(obj.font_slot);
  w.plain_key("textScale"), w.real(obj.text_scale);
  w.plain_key("textAlign"), w.integer(obj.text_align);
  write_texture_keys(w, obj, textures);
  // "grad" is left out when there is no gradient, unlike "points" or "text", which are then null.
  if (obj.grad) {
    w.plain_key("grad");
    w.begin_object();
    w.plain_key("size"), w.real(obj.grad->size);
    w.plain_key("color2"), w.unsigned_integer(obj.grad->color2);
    w.plain_key("flags"), w.integer(obj.grad->flags);
    w.plain_key("angle"), w.real(obj.grad->angle);
    w.end_object();
  }
}

// Both keys are present in every on-screen record. A billboard is an array of four [x, y] corners.
void write_projections(JsonWriter& w, const ObjectProjection& projection) {
  w.plain_key("projectedVec");
  if (projection.vec) {
    write_pixel_point(w, *projection.vec);
  } else {
    w.null();
  }
  w.plain_key("projectedBillboard");
  if (projection.billboard) {
    w.begin_array();
    for (const Point2& corner : *projection.billboard) write_pixel_point(w, corner);
    w.end_array();
  } else {
    w.null();
  }
}

// Each triangle is a flat array of seven items: three [x, y] corners, the shade, then three vertex
// numbers, in the form [[0,0],[10,0],[0,10],255,0,1,2]. A reader depends on these positions, so
// new items belong at the end.
void write_mesh_triangles(JsonWriter& w, const MeshProjection& mesh) {
  w.plain_key("projectedMeshTriangles");
  w.begin_array();
  for (const MeshTriangle& triangle : mesh.triangles) {
    w.begin_array();
    for (const Point2& corner : triangle.corners) write_pixel_point(w, corner);
    w.integer(triangle.shade);
    for (uint16_t index : triangle.indices) w.integer(index);
    w.end_array();
  }
  w.end_array();
}

// Records are written one after another on the same thread: one buffer serves them all.
std::string& scratch() {
  // Each thread has its own buffer, so records built on different threads do not mix.
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

SnapshotJson onscreen_record(const DrawObject& obj, const ObjectProjection& projection, double now,
                             const TextureSources& textures) {
  std::string& text = scratch();
  JsonWriter w(text);
  w.begin_object();
  // A world-anchored object uses the box computed by its projection; other objects use the stored
  // one.
  write_shape(w, obj, projection.anchored_box.value_or(std::array<double, 4>{obj.x, obj.y, obj.w, obj.h}),
              obj.display_color(now));
  write_list(w, "modelMatrix", obj.model_matrix);
  w.plain_key("noViewMat"), w.boolean(obj.no_view_mat);
  write_list(w, "vec", obj.vec);
  w.plain_key("vecType"), w.integer(obj.vec_type);
  write_list(w, "spriteSize", obj.sprite_size);
  write_projections(w, projection);
  write_list(w, "vertices3d", obj.vertices3d);
  write_list(w, "indices3d", obj.indices3d);
  write_list(w, "uvs3d", obj.uvs3d);
  w.plain_key("lightSourceId"), w.integer(obj.light_source_id);
  // Written only when true, so a missing key means the object was not clipped out.
  if (projection.world_clipped_out) {
    w.plain_key("worldClippedOut");
    w.boolean(true);
  }
  // At most one of the two keys appears. project_mesh sets client_project only when no triangle is
  // left, and an object with neither gets neither key.
  if (!projection.mesh.triangles.empty()) {
    write_mesh_triangles(w, projection.mesh);
  } else if (projection.mesh.client_project) {
    w.plain_key("meshClientProject");
    w.boolean(true);
  }
  w.plain_key("textureSlot"), w.integer(obj.texture_slot);
  w.plain_key("textureFlags"), w.integer(obj.texture_flags);
  w.plain_key("isVideoTexture"), w.boolean(textures.video_slots.contains(obj.texture_slot));
  write_text_and_texture(w, obj, textures);
  w.end_object();
  // The view points into the shared buffer; prewritten copies the bytes, so the node survives the
  // next record.
  return prewritten(w.view());
}

// Keys for the matrix, the projections and the mesh data are missing here altogether, not null.
SnapshotJson offscreen_record(const DrawObject& obj, const TextureSources& textures) {
  std::string& text = scratch();
  JsonWriter w(text);
  w.begin_object();
  write_shape(w, obj, {obj.x, obj.y, obj.w, obj.h}, obj.color);
  write_list(w, "vec", obj.vec);
  write_list(w, "spriteSize", obj.sprite_size);
  w.plain_key("textureSlot"), w.integer(obj.texture_slot);
  w.plain_key("textureFlags"), w.integer(obj.texture_flags);
  write_text_and_texture(w, obj, textures);
  w.end_object();
  return prewritten(w.view());
}

}  // namespace ostrelws
