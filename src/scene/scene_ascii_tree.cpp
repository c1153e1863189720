// A text drawing of the on-screen order, for the parser's anomaly reports.
#include <fmt/format.h>

#include "base/utf8.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

// Passed to utf8_prefix as the limit on how much of an object's text a row shows, so long text
// cannot swamp the drawing.
constexpr std::size_t TEXT_PREVIEW_CHARS = 30;
constexpr std::string_view ANIMATOR_PREFIX = "ANIMATOR_";

std::string type_name(int obj_type) {
  auto it = OBJ_TYPE_NAMES.find(obj_type);
  return it != OBJ_TYPE_NAMES.end() ? std::string(it->second) : fmt::format("TYPE_{}", obj_type);
}

// Both fallbacks end in the same form: type 7 without a name gives ANIMATOR_TYPE_7, a name FADE
// gives ANIMATOR_FADE, and a name that already has the prefix is kept as it is.
std::string animator_label(int animator_type, const std::map<int, std::string>& names) {
  auto it = names.find(animator_type);
  std::string name = it != names.end() ? it->second : fmt::format("TYPE_{}", animator_type);
  return name.starts_with(ANIMATOR_PREFIX) ? name : std::string(ANIMATOR_PREFIX) + name;
}

std::string describe(const DrawObject& obj) {
  std::string line = fmt::format("[ID:{:>3}]{:<12} pos=({:7.1f},{:7.1f})", obj.object_id,
                                 type_name(obj.obj_type), obj.x, obj.y);
  // Size is left out only when both sides are zero, so an object 0 wide and 40 high still shows
  // it.
  if (obj.w != 0.0 || obj.h != 0.0) line += fmt::format(" size={:5.1f}x{:5.1f}", obj.w, obj.h);
  if (obj.text) line += fmt::format(" text='{}'", utf8_prefix(*obj.text, TEXT_PREVIEW_CHARS));
  if (obj.texture_slot != SLOT_INVALID) line += fmt::format(" tex={}", obj.texture_slot);
  return line;
}

}  // namespace

std::string Scene::get_ascii_tree(const std::set<int>& highlight_ids, std::string_view title,
                                  const std::map<int, std::string>& annotations,
                                  const std::map<int, std::string>& animator_names) const {
  // Grouped once up front, so that each row needs one lookup instead of a scan of the animators.
  // The pointers lead into the scene's own animators and hold only while the caller keeps the
  // lock.
  std::map<uint16_t, std::vector<const Animator*>> by_object;
  for (const auto& [id, anim] : animators) by_object[anim.object_id].push_back(&anim);

  std::string out = fmt::format("--- {} ---", title);
  for (std::size_t i = 0; i < tree.order.size(); ++i) {
    const uint16_t id = tree.order[i];
    auto found = tree.objects.find(id);
    // An id in the draw order without an object gets no row.
    if (found == tree.objects.end()) continue;
    const DrawObject& obj = found->second;
    const bool highlighted = highlight_ids.contains(id);

    // The line break comes before each row, so the text has no trailing newline and an empty scene
    // gives the title alone.
    out += i + 1 == tree.order.size() ? "\n└─" : "\n├─";
    out += describe(obj);
    if (highlighted) out += " 🧨";
    if (auto note = annotations.find(id); note != annotations.end()) {
      out += fmt::format(" ({})", note->second);
    }
    if (auto anims = by_object.find(id); anims != by_object.end()) {
      out += " -> ";
      for (std::size_t k = 0; k < anims->second.size(); ++k) {
        const Animator& a = *anims->second[k];
        if (k > 0) out += " | ";
        out += fmt::format("delta:{:.2f}, type:{}", a.delta,
                           animator_label(a.animator_type, animator_names));
      }
    } else if (highlighted) {
      out += " -> [NO ANIMATOR DATA]";
    } else {
      out += fmt::format(" -> (no_animation) @ pos=({:.1f}, {:.1f})", obj.x, obj.y);
    }
  }
  return out;
}

}  // namespace ostrelws
