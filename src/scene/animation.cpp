// The animation clock and the frame loop over all animators.
#include "scene/animation.h"

#include <climits>
#include <exception>

#include <fmt/format.h>

#include "protocol/vocabulary.h"
#include "scene/animation_steps.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

// Picks the step family by type; the result says whether the object changed, not whether the
// animator is still alive.
bool apply_step(Animator& a, DrawObject& obj) {
  switch (a.animator_type) {
    case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 13: case 32: case 33: case 34:
      return step_scalar_type(a, obj);
    case 5: case 6: case 7: case 8: case 28: case 29: case 30: case 31:
      return step_colour_type(a, obj);
    case ANIM_TYPE_SPRITE:
      return step_sprite_type(a, obj);
    case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case ANIM_TYPE_MAT_RZ:
      return step_matrix_type(a, obj);
    default:
      // World-vector types only count steps; unknown types change nothing.
      return false;
  }
}

// A new cycle of a counted animator that repeats; the restart frame's step is not counted.
void restart_cycle(Animator& a, DrawObject& obj) {
  if (a.animator_type >= ANIM_TYPE_SPRITE) {
    // With a limit of 3 this frame steps uncounted and three counted steps follow, so a repeated
    // cycle has four acting frames. A limit that gives no count leaves the animator running
    // without end.
    a.steps_left = cycle_steps(a.limit);
    if (a.animator_type == ANIM_TYPE_SPRITE && a._sprite_base) {
      a._sprite_frame = 0;
      const auto& b = *a._sprite_base;
      obj.sprite = {static_cast<uint16_t>(b[0]), static_cast<uint16_t>(b[1]), static_cast<uint16_t>(b[2]),
                    static_cast<uint16_t>(b[3])};
    }
  }
  // A plain repeat keeps its direction; only this flag reverses it.
  if (a.flags & ANIM_FLAG_REPEAT_BACK) a.direction = -a.direction;
}

}  // namespace

const std::map<int, std::string>& animator_type_names() {
  static const std::map<int, std::string> names = {
      {1, "X"},           {2, "Y"},           {3, "W"},           {4, "H"},
      {5, "ALPHA"},       {6, "R"},           {7, "G"},           {8, "B"},
      {9, "RX"},          {10, "RY"},         {11, "A0"},         {12, "A1"},
      {13, "SCALE_FONT"}, {14, "SPRITE"},     {15, "MAT_SCALE"},  {16, "MAT_SX"},
      {17, "MAT_SY"},     {18, "MAT_SZ"},     {19, "MAT_DX"},     {20, "MAT_DY"},
      {21, "MAT_DZ"},     {22, "MAT_RX"},     {23, "MAT_RY"},     {24, "MAT_RZ"},
      {25, "WORLD_VEC_DX"}, {26, "WORLD_VEC_DY"}, {27, "WORLD_VEC_DZ"}, {28, "GRAD_ALPHA"},
      {29, "GRAD_RED"},   {30, "GRAD_GREEN"}, {31, "GRAD_BLUE"},  {32, "GRAD_SIZE"},
      {33, "GRAD_ANGLE"}, {34, "PEN_SIZE"},
  };
  return names;
}

std::string animator_type_name(int animator_type) {
  const auto& names = animator_type_names();
  const auto it = names.find(animator_type);
  return it != names.end() ? it->second : fmt::format("TYPE_{}", animator_type);
}

std::optional<int> cycle_steps(double limit) {
  // Written as a negation so that NaN also means not counted. A limit of 2.9 gives 2 and infinity
  // gives INT_MAX.
  if (!(limit > 0)) return std::nullopt;
  // A float limit may be huge or infinite; the count saturates instead of overflowing.
  return limit >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(limit);
}

bool Scene::advance_to_time(double target_ts, int max_ticks) {
  if (is_seeking) {
    virt_time = target_ts;
    anim_accumulator = 0.0;
    return false;
  }
  // Zero marks a clock that has not started: the first call adopts the time and animates nothing.
  if (virt_time == 0.0) {
    virt_time = target_ts;
    return false;
  }
  const double dt = target_ts - virt_time;
  virt_time = target_ts;
  // Time going backwards restarts the backlog instead of running animators in reverse.
  if (dt < 0) {
    anim_accumulator = 0.0;
    return false;
  }
  anim_accumulator += dt;
  bool changed = false;
  for (int ticks = 0; anim_accumulator >= FRAME_TIME_S && ticks < max_ticks; ++ticks) {
    anim_accumulator -= FRAME_TIME_S;
    // The call stands left of ||, since otherwise ticks after the first change would be skipped.
    changed = apply_animators() || changed;
  }
  // Still a whole frame left means max_ticks was reached; the rest is dropped, fraction included.
  if (anim_accumulator >= FRAME_TIME_S) anim_accumulator = 0.0;
  return changed;
}

// Moves the clock and frame count on without running any animator, so values, tick counters and
// remaining steps stay as they were.
void Scene::skip_to_time(double target_ts) {
  if (is_seeking || virt_time == 0.0 || target_ts <= virt_time) {
    virt_time = target_ts;
    anim_accumulator = 0.0;
    return;
  }
  anim_accumulator += target_ts - virt_time;
  virt_time = target_ts;
  const auto frames = static_cast<int64_t>(anim_accumulator / FRAME_TIME_S);
  frame_count += frames;
  // Keeps the fraction of a frame, so repeated short skips lose no time.
  anim_accumulator -= static_cast<double>(frames) * FRAME_TIME_S;
}

void Scene::follow_replay(const ReplayTimeline& timeline) {
  // Zeroing the clock makes the next advance or skip adopt its target time, so the jump between
  // timelines is not animated.
  if (!timeline.continues(replay_timeline)) virt_time = 0.0;
  replay_timeline = timeline;
}

bool Scene::apply_animators() {
  ++frame_count;
  bool changed = false;
  // Only the current animator is ever removed, so stepping past it first keeps the walk valid.
  for (auto it = animators.begin(); it != animators.end();) {
    // Copied because erasing destroys the entry that `a` refers to; the log line must also come
    // before the erase.
    const uint16_t aid = it->first;
    Animator& a = it->second;
    ++it;
    const auto obj_it = tree.objects.find(a.object_id);
    if (obj_it == tree.objects.end()) {
      if (log.switches.LOG_CMDS) {
        log(fmt::format("ANIM: removed animator {} (object {} missing)", aid, a.object_id));
      }
      animators.erase(aid);
      continue;
    }
    DrawObject& obj = obj_it->second;
    ++a.tick_counter;
    // The counter rises on skipped frames too: a skip of 2 acts on ticks 3, 6 and 9. Remaining
    // steps count down only on acting frames.
    if (a.skip > 0 && a.tick_counter % (a.skip + 1) != 0) continue;
    if (a.steps_left) {
      if (*a.steps_left > 0) {
        --*a.steps_left;
      } else if (a.flags & (ANIM_FLAG_REPEAT | ANIM_FLAG_REPEAT_BACK)) {
        restart_cycle(a, obj);
      } else {
        // The animator goes on the acting frame after its last step: with 3 steps left it acts
        // three times and is erased on the fourth, without stepping.
        animators.erase(aid);
        continue;
      }
    }
    // A step may throw, as the colour step does for a non-finite value. Catching it per animator
    // lets the others run; the failing one stays and tries again on its next acting frame.
    try {
      changed = apply_step(a, obj) || changed;
    } catch (const std::exception& e) {
      log(fmt::format("ANIMATOR update error (aid={}, type={}): {}", aid, animator_type_name(a.animator_type),
                      e.what()));
    }
  }
  return changed;
}

}  // namespace ostrelws
