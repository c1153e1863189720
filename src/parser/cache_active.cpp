/*
 * Carries out CACHE_ACTIVE: it settles the resource type, binds the cached data to its target or
 * releases it, and answers with the outcome. Each kind of resource has its own activation
 * function, whose result decides between OK and a failure reply. Images and geometries in the
 * non-persistent slot may be missing at that point; their targets then go on a waiting list that
 * the upload handler empties. Both paths attach a mesh through bind_geometry.
 */
#include "parser/cache_active.h"

#include <string>

#include <fmt/format.h>

#include "parser/stream_parser.h"
#include "base/byte_readers.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/mesh_normals.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

// A slot's type when the command leaves it out: what the slot holds, fonts first.
// Geometry is never inferred.
int infer_type(const Scene& scene, int slot) {
  for (int typ : {CACHE_TYPE_FONT, CACHE_TYPE_IMAGE, CACHE_TYPE_CALIB_BLOB}) {
    if (scene.cache_index.crcs.find({typ, slot})) return typ;
  }
  // Zero stands for no known type; activate and deactivate both treat it as nothing to bind or
  // release.
  return scene.sounds.slots.contains(slot) ? CACHE_TYPE_SOUND : 0;
}

void log_no_data(DebugLog& log, std::string_view kind, int cache_slot) {
  log(fmt::format("SCENE ERR: Failed to activate {} cache[{}] - no data (NACKing)", kind, cache_slot));
}

bool activate_image(Scene& scene, int slot, int target) {
  if (const Bytes* image = scene.images.find(slot)) {
    scene.textures.bind(target, *image);
    if (slot == CACHE_NON_PERSISTENT_SLOT) scene.uploads.move_np_image(target);
    return true;
  }
  if (slot == CACHE_NON_PERSISTENT_SLOT) {
    // Success is answered before the image exists: complete_pending_activations takes a target
    // from this list once an upload has been stored.
    scene.images.waiting.push_back(target);
    return true;
  }
  log_no_data(scene.log, "IMAGE", slot);
  return false;
}

bool activate_font(Scene& scene, int slot, int target) {
  // Fonts have no waiting list, so even the non-persistent slot fails here until its data has
  // arrived.
  const Bytes* font = scene.fonts.find(slot);
  if (!font) {
    log_no_data(scene.log, "FONT", slot);
    return false;
  }
  scene.fonts.active[target] = *font;
  return true;
}

bool activate_geometry(Scene& scene, int slot, int target) {
  if (const Geometry* geometry = scene.geometries.find(slot)) {
    const auto obj = scene.tree.objects.find(static_cast<uint16_t>(target));
    if (obj == scene.tree.objects.end()) {
      // The phone is not told: the glasses answer success here too.
      scene.log(fmt::format("SCENE ERR: Failed to activate GEOMETRY cache[{}] - object {} missing", slot, target));
    } else {
      bind_geometry(obj->second, *geometry);
    }
    return true;
  }
  if (slot == CACHE_NON_PERSISTENT_SLOT) {
    scene.geometries.waiting.push_back(target);
    return true;
  }
  log_no_data(scene.log, "GEOMETRY", slot);
  return false;
}

bool activate_sound(Scene& scene, int slot, int target) {
  const Bytes* sound = scene.sounds.find(slot);
  if (!sound) {
    log_no_data(scene.log, "SOUND", slot);
    return false;
  }
  // Uploads write to this same table, so the target then also counts as a filled sound slot for
  // infer_type.
  scene.sounds.slots[target] = *sound;
  return true;
}

bool activate(Scene& scene, int typ, int slot, int target) {
  // Recorded before the outcome is known, so failed attempts are in the list too.
  scene.cache_index.activations[slot].push_back(target);
  switch (typ) {
    case CACHE_TYPE_IMAGE: return activate_image(scene, slot, target);
    case CACHE_TYPE_FONT: return activate_font(scene, slot, target);
    case CACHE_TYPE_GEOMETRY: return activate_geometry(scene, slot, target);
    case CACHE_TYPE_SOUND: return activate_sound(scene, slot, target);
    default: return true;
  }
}

// Texture and font bindings stay bound ("data retained"); only their progress records go.
void deactivate(Scene& scene, int typ, int target) {
  switch (typ) {
    case CACHE_TYPE_IMAGE:
    case CACHE_TYPE_FONT:
      scene.uploads.forget(target, {typ, 0});
      break;
    case CACHE_TYPE_GEOMETRY:
      if (const auto obj = scene.tree.objects.find(static_cast<uint16_t>(target)); obj != scene.tree.objects.end()) {
        obj->second.vertices3d.reset();
        obj->second.indices3d.reset();
        obj->second.uvs3d.reset();
        // The normals were computed from the mesh released here, so they go with it.
        obj->second.mesh_face_normals.reset();
      }
      break;
    default:
      break;
  }
}

}  // namespace

void bind_geometry(DrawObject& obj, const Geometry& geometry) {
  obj.vertices3d = geometry.vertices;
  obj.indices3d = geometry.indices;
  obj.uvs3d = geometry.uvs;
  // Normals need both vertices and an index list. Without them the old ones are cleared, or the
  // object would carry the normals of its previous mesh.
  if (!geometry.vertices.empty() && geometry.indices) {
    obj.mesh_face_normals = compute_mesh_face_normals(geometry.vertices, *geometry.indices);
  } else {
    obj.mesh_face_normals.reset();
  }
}

void handle_cache_active(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int slot = _u8(command, 1);
  const int given_type = _u8(command, 2);
  const bool activating = _u8(command, 3) != 0;
  const int target = _u16_le(command, 4);

  const int typ = given_type != 0 ? given_type : infer_type(scene, slot);
  // Deactivation leaves this true, so it is answered with OK even when the target object does not
  // exist.
  bool ok = true;
  if (activating) {
    ok = activate(scene, typ, slot, target);
  } else {
    deactivate(scene, typ, target);
  }

  if (send_ack) {
    // Bits 0-6 hold the slot, bit 7 the activation, bits 8-23 the target, and the type starts at
    // bit 24. Activating slot 5 for target 0x0102 gives 0x010285 in the low 24 bits. The type is
    // the one used, so an inferred type is reported back.
    const uint64_t misc = static_cast<uint64_t>(slot & 0x7F) | (activating ? 0x80u : 0u) |
                          (static_cast<uint64_t>(target) << 8) | (static_cast<uint64_t>(typ) << 24);
    parser.replies.emplace_back(parser._ack(OUT_OPCODE_CACHE_ACTIVE, ok ? ERROR_OK : ERROR_ACTION_FAILED, misc));
  }
}

}  // namespace ostrelws
