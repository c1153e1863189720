#pragma once
// Everything one snapshot reads of the scene, copied while the scene lock is held so
// that the document is built without holding up the parser or the animation step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "scene/animator.h"
#include "scene/draw_object.h"
#include "scene/projection_math.h"
#include "scene/upload_log.h"
#include "viewer/snapshot_status.h"
#include "viewer/snapshot_texture.h"

namespace ostrelws {

struct ActiveTextureEntry {
  int slot = 0;
  std::string digest;  // "" when the slot has none
  std::size_t size = 0;
};

struct ActiveFontEntry {
  int slot = 0;
  std::size_t size = 0;
  std::string label;
};

// The cache and upload panels; copied only when they are rebuilt.
struct PanelCopy {
  std::vector<std::pair<int, std::size_t>> cached_images;  // slot, bytes
  std::optional<std::size_t> np_image;
  std::vector<ActiveTextureEntry> active_textures;  // used by on-screen objects
  std::vector<int> user_texture_slots;              // used by on-screen objects
  std::vector<std::pair<int, std::size_t>> cached_fonts;
  std::vector<ActiveFontEntry> active_fonts;  // used by on-screen objects
  std::vector<UploadProgress> uploads;
};

struct OffscreenTarget {
  int target = 0;                // buffer 0..3
  std::vector<uint16_t> order;   // as the scene holds it, root first
};

struct SceneCopy {
  std::array<double, 4> viewport{};       // x, y, w, h
  std::vector<DrawObject> onscreen;       // back to front; no root, no missing ids
  Quaternion sim_quat{};
  std::vector<OffscreenTarget> offscreen_targets;  // buffers some user texture draws into
  std::vector<DrawObject> offscreen;               // their objects, target by target
  TextureSources textures;                         // origin left empty
  std::vector<std::pair<uint16_t, Animator>> animators;
  std::optional<PanelCopy> panels;
  StatusValues status;
  std::size_t total_commands = 0;
};

// The caller holds the scene lock.
SceneCopy copy_scene(const AppState& app, bool with_panels);

}  // namespace ostrelws
