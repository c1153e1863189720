// Time of one animation frame: many scalar animators (the common HUD case) and fewer
// matrix animators (the products dominate).
#include <benchmark/benchmark.h>

#include <array>

#include "base/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

// `count` rectangles, each driven by one animator built by `make` for its object id.
template <class Make>
void populate(Scene& scene, int count, Make make) {
  for (int i = 1; i <= count; ++i) {
    const auto id = static_cast<uint16_t>(i);
    DrawObject& obj = scene.tree.ensure_obj(id);
    scene.tree.update_obj_type_count(obj, OBJ_TYPE_RECT_FILLED);
    obj.obj_type = OBJ_TYPE_RECT_FILLED;
    scene.tree.insert_after(id, DRAW_OBJ_ID_ALL);
    obj.w = 40;
    obj.h = 20;
    obj.model_matrix = std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scene.animators.insert_or_assign(id, make(id));
  }
}

// Positions, sizes, colour channels and pen sizes, bouncing so that every frame changes.
void BM_ScalarFrame(benchmark::State& state) {
  DebugLog log(nullptr);
  Scene scene(log, CACHE_DIR);
  const int count = static_cast<int>(state.range(0));
  populate(scene, count, [](uint16_t id) {
    const int types[] = {1, 2, 3, 5, 9, 34};
    return Animator{.object_id = id, .animator_id = id, .animator_type = types[id % 6],
                    .flags = ANIM_FLAG_REPEAT_BACK | ANIM_FLAG_LIMIT_DELTA, .delta = 0.5, .limit = 200};
  });
  for (auto _ : state) benchmark::DoNotOptimize(scene.apply_animators());
}
BENCHMARK(BM_ScalarFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Scales, translations and rotations of the 2D and 3D matrices, in counted cycles that turn
// back, so the matrices stay bounded however long the benchmark runs.
void BM_MatrixFrame(benchmark::State& state) {
  DebugLog log(nullptr);
  Scene scene(log, CACHE_DIR);
  const int count = static_cast<int>(state.range(0));
  populate(scene, count, [](uint16_t id) {
    const int types[] = {15, 19, 22, 23, 24};
    return Animator{.object_id = id, .animator_id = id, .animator_type = types[id % 5],
                    .flags = ANIM_FLAG_REPEAT_BACK, .delta = types[id % 5] == 15 ? 1.001 : 0.5, .limit = 100,
                    .steps_left = 100};
  });
  for (auto _ : state) benchmark::DoNotOptimize(scene.apply_animators());
}
BENCHMARK(BM_MatrixFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
