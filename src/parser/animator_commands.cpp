/*
 * Decodes the two animator commands into entries of scene.animators and, when LOG_ANIMATION_ISSUE
 * is on, gathers notes on animator traffic that looks suspicious. Both handlers go through
 * read_params and counted_steps, so a new animator and an updated one are read by the same rules.
 * Setting an animator also feeds the parser's lists of current animators and anomalies; the report
 * later reads those lists together with the scene. The handlers take no lock themselves, whereas
 * the report locks the scene.
 */
#include "parser/animator_commands.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "parser/stream_parser.h"
#include "base/byte_readers.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/animation.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

// These bits say how the payload is laid out, not how the animator moves, so they are removed
// before the flags are stored. The same animation sent compact and then full can therefore still
// compare equal in note_suspicious.
constexpr int ENCODING_FLAGS = ANIM_FLAG_SMALL | ANIM_FLAG_FULL | ANIM_FLAG_QUAD;
constexpr int RESET_ANIMATOR_TYPE = 0;
constexpr double DESYNC_SPREAD_S = 0.020;
constexpr double FRAME_PERIOD_MS = 16.66;

struct AnimatorParams {
  int flags = 0;  // encoding bits removed
  int skip = 0;
  double delta = 0.0;
  double limit = 0.0;
  double ddelta = 0.0;
};

// Skip, delta, limit and (with QUAD) acceleration from `at` on, compact or full.
AnimatorParams read_params(ByteView c, int flags, size_t at, bool small) {
  // The skip byte sits at `at` and the values follow without padding. With at = 7 the limit,
  // value(1), is read from byte 10 in the compact layout (7 + 1 + 1 * 2) and from byte 12 in the
  // full one (7 + 1 + 1 * 4).
  const size_t width = small ? 2 : 4;
  auto value = [&](size_t i) { return small ? _fx16(_i16_le(c, at + 1 + i * width)) : _f32_le(c, at + 1 + i * width); };
  return AnimatorParams{
      .flags = flags & ~ENCODING_FLAGS,
      .skip = _u8(c, at),
      .delta = value(0),
      .limit = value(1),
      .ddelta = (flags & ANIM_FLAG_QUAD) ? value(2) : 0.0,
  };
}

// An empty result means no step count applies: the type is not a counted one, or cycle_steps gave
// none for this limit.
std::optional<int> counted_steps(int animator_type, double limit) {
  return is_counted_type(animator_type) ? cycle_steps(limit) : std::nullopt;
}

// The id that means all objects doubles here as all animators; another value removes just the
// animator with that id.
void reset_animators(Scene& scene, uint16_t animator_id) {
  if (animator_id == DRAW_OBJ_ID_ALL) {
    scene.animators.clear();
  } else {
    scene.animators.erase(animator_id);
  }
  if (scene.log.switches.LOG_CMDS) scene.log(fmt::format("DRAW: RESET_ANIMATOR animator_id={}", animator_id));
}

// Redundant and duplicate animators, noted before the new one replaces anything.
void note_suspicious(StreamParser& parser, const Animator& a) {
  const Scene& scene = parser.scene;
  if (const Animator* same = scene.animators.find(a.animator_id);
      same && same->delta == a.delta && same->limit == a.limit && same->flags == a.flags && same->skip == a.skip) {
    parser._packet_anomalies.push_back(
        {fmt::format("REDUNDANT obj={}", a.object_id),
         fmt::format("⚠️ REDUNDANT ANIMATOR: Animator {} parameters identical to current state.", a.animator_id),
         {a.object_id},
         {}});
  }
  // An entry under the same id is left out, since the new animator is about to replace it and the
  // two will not run together.
  for (const auto& [id, other] : scene.animators) {
    if (id != a.animator_id && other.object_id == a.object_id && other.animator_type == a.animator_type) {
      const std::string tname = animator_type_name(a.animator_type);
      parser._packet_anomalies.push_back(
          {fmt::format("DUPLICATE obj={} type={}", a.object_id, tname),
           fmt::format("⚠️ DUPLICATE ANIMATOR: Object {} already has type {} (ID:{})", a.object_id, tname, id),
           {a.object_id},
           {}});
      // One twin is enough: a new animator yields at most one DUPLICATE note, however many others
      // of its type the object has.
      break;
    }
  }
  parser._current_packet_animators.push_back(a);
}

}  // namespace

void handle_set_animator(StreamParser& parser, ByteView command) {
  Scene& scene = parser.scene;
  const uint16_t obj_id = _u16_le(command, 1);
  const uint16_t animator_id = _u16_le(command, 3);
  const int type = _u8(command, 5);
  const int flags = _u8(command, 6);
  // A reset needs both the all-objects id and the reset type; the reset type with an ordinary
  // object id goes on as a normal SET.
  if (obj_id == DRAW_OBJ_ID_ALL && type == RESET_ANIMATOR_TYPE) {
    reset_animators(scene, animator_id);
    return;
  }

  // SMALL wins when both payload bits are set; without either there is no payload.
  const bool small = flags & ANIM_FLAG_SMALL;
  const bool has_payload = small || (flags & ANIM_FLAG_FULL);
  // Without a payload the animator gets the struct's zeros, even if QUAD is set, and no step
  // count.
  const AnimatorParams p =
      has_payload ? read_params(command, flags, 7, small) : AnimatorParams{.flags = flags & ~ENCODING_FLAGS};
  const Animator a{
      .object_id = obj_id,
      .animator_id = animator_id,
      .animator_type = type,
      .flags = p.flags,
      .skip = p.skip,
      .delta = p.delta,
      .limit = p.limit,
      .ddelta = p.ddelta,
      .steps_left = has_payload ? counted_steps(type, p.limit) : std::nullopt,
      .created_at = parser.clock().wall_s(),
      .packet_index = parser._packet_count,
  };
  // Must run before the insertion below: afterwards the lookup by id would find the new entry
  // itself and report it as redundant. It also queues the animator for check_time_desync.
  if (parser.log.switches.LOG_ANIMATION_ISSUE) note_suspicious(parser, a);
  scene.animators.insert_or_assign(animator_id, a);
  ++parser._zlib_block_animator_count;
}

void handle_update_animators(StreamParser& parser, ByteView command) {
  const uint16_t first = _u16_le(command, 1);
  const uint16_t last = _u16_le(command, 3);
  const int flags = _u8(command, 5);
  // Always a payload: without SMALL the full layout is read.
  const AnimatorParams p = read_params(command, flags, 6, flags & ANIM_FLAG_SMALL);
  // One timestamp serves the whole range, so animators updated together have no spread between
  // them in check_time_desync, even if they were first set far apart.
  const double now = parser.clock().wall_s();
  int updated = 0;
  for (auto& [id, a] : parser.scene.animators) {
    // Both ends belong to the range; if first is greater than last, nothing matches.
    if (id < first || id > last) continue;
    a.delta = p.delta;
    a.ddelta = p.ddelta;
    a.limit = p.limit;
    a.flags = p.flags;
    a.skip = p.skip;
    // New parameters restart the motion: counters, direction and base value from the old run would
    // otherwise carry into the new one.
    a.ccount = 0;
    a.tick_counter = 0;
    a.direction = 1;
    a.base_value.reset();
    // Worked out per animator because a range can mix counted and uncounted types under the same
    // limit.
    a.steps_left = counted_steps(a.animator_type, p.limit);
    a.created_at = now;
    a.packet_index = parser._packet_count;
    ++updated;
  }
  if (parser.log.switches.LOG_CMDS) {
    parser.log(fmt::format("⚡⚡⚡ UPDATE_ANIMATORS range={}..{} updated={} delta={} limit={} ddelta={} flags=0x{:02X} "
                           "skip={}",
                           first, last, updated, p.delta, p.limit, p.ddelta, p.flags, p.skip));
  }
}

namespace {

// Animators made in this chunk whose twins (same type and step) were made more than 20 ms
// apart: their motions drift apart by the time between them.
void check_time_desync(StreamParser& parser) {
  const Scene& scene = parser.scene;
  std::set<std::pair<int, long long>> seen;
  for (const Animator& made : parser._current_packet_animators) {
    // Deltas are compared in tenths, so 1.16 and 1.24 both become 12 and count as the same step.
    const std::pair<int, long long> key{made.animator_type, std::llround(made.delta * 10)};
    if (!seen.insert(key).second) continue;
    std::vector<const Animator*> twins;
    // Twins come from the whole scene, so a new animator is also measured against older ones. The
    // pointers stay usable because the caller holds the scene lock and nothing here changes the
    // map.
    for (const auto& [id, a] : scene.animators) {
      if (a.animator_type == key.first && std::llround(a.delta * 10) == key.second) twins.push_back(&a);
    }
    if (twins.size() < 2) continue;
    const auto by_time = [](const Animator* l, const Animator* r) { return l->created_at < r->created_at; };
    const auto [earliest, latest] = std::minmax_element(twins.begin(), twins.end(), by_time);
    const double spread_s = (*latest)->created_at - (*earliest)->created_at;
    if (spread_s <= DESYNC_SPREAD_S) continue;

    // The drift is the distance covered during the spread, with delta taken as pixels per frame: a
    // delta of 2.0 and a spread of 50 ms give 2.0 * 50 / 16.66, about 6.0 px.
    const double delta = static_cast<double>(key.second) / 10;
    const std::string tname = animator_type_name(key.first);
    AnimationAnomaly anomaly{
        fmt::format("TIME DESYNC type={} delta={:.1f}", tname, delta),
        fmt::format("⚠️ TIME DESYNC: {} animators of type {} delta={:.1f} spread={:.1f}ms drift={:.1f}px",
                    twins.size(), tname, delta, spread_s * 1000, std::fabs(delta * spread_s * 1000 / FRAME_PERIOD_MS)),
        {},
        {}};
    for (const Animator* a : twins) {
      anomaly.object_ids.push_back(a->object_id);
      const double lag_ms = (a->created_at - (*earliest)->created_at) * 1000;
      // Comparing pointers picks a single anchor; another twin created at the same moment is shown
      // with a lag of 0.0 ms.
      anomaly.annotations[a->object_id] = a == *earliest ? fmt::format("pkt={} anchor", a->packet_index)
                                                         : fmt::format("pkt={} lag={:.1f}ms", a->packet_index, lag_ms);
    }
    parser._packet_anomalies.push_back(std::move(anomaly));
  }
}

std::vector<std::string> report_lines(const StreamParser& parser) {
  const Scene& scene = parser.scene;
  const ZlibStats& z = parser._packet_zlib_stats;
  std::vector<std::string> lines;
  lines.push_back(fmt::format("ANIMATION REPORT packet={}: zlib blocks={} comp={} infl={} ratio={:.2f} animators={}",
                              parser._packet_count, z.blocks, z.comp, z.infl,
                              z.comp ? static_cast<double>(z.infl) / static_cast<double>(z.comp) : 0.0,
                              z.animators));
  std::string all = fmt::format("ANIMATORS ({}):", scene.animators.size());
  for (const auto& [id, a] : scene.animators) {
    all += fmt::format(" {}->{}:{}", id, a.object_id, animator_type_name(a.animator_type));
  }
  lines.push_back(std::move(all));

  // Groups keep the order in which they first appeared; anomalies that share one are drawn in a
  // single scene tree.
  std::vector<std::string> groups;
  for (const AnimationAnomaly& an : parser._packet_anomalies) {
    if (std::find(groups.begin(), groups.end(), an.group) == groups.end()) groups.push_back(an.group);
  }
  for (const std::string& group : groups) {
    std::set<int> highlight;
    std::map<int, std::string> annotations;
    for (const AnimationAnomaly& an : parser._packet_anomalies) {
      if (an.group != group) continue;
      lines.push_back(an.message);
      highlight.insert(an.object_ids.begin(), an.object_ids.end());
      // insert keeps the first annotation of an object that several anomalies of the group
      // mention.
      annotations.insert(an.annotations.begin(), an.annotations.end());
    }
    lines.push_back(scene.get_ascii_tree(
        highlight, fmt::format("SCENE ANOMALIES: {} (packet {})", group, parser._packet_count), annotations,
        animator_type_names()));
  }
  return lines;
}

}  // namespace

void report_animation_anomalies(StreamParser& parser) {
  if (!parser.log.switches.LOG_ANIMATION_ISSUE) return;
  std::vector<std::string> lines;
  {
    std::lock_guard lock(parser.scene.lock);
    // Runs before the emptiness test because it may add the very anomaly that calls for a report.
    check_time_desync(parser);
    if (parser._packet_anomalies.empty() && parser._packet_zlib_stats.animators == 0) return;
    lines = report_lines(parser);
  }
  // The lines are finished text by now, so the scene lock is not held while they are written.
  for (const std::string& line : lines) parser.log(line);
}

}  // namespace ostrelws
