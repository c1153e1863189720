// Time of one snapshot for a busy HUD: a thousand objects (rectangles, texts, textured
// sprites) and a lit 2000-triangle mesh, built and turned into the page's JSON text.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app_state.h"
#include "scene/mesh_normals.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {
namespace {

// The highest object id, with ids starting at 1: the light is 1, the mesh 2, and 3 to 1000 are
// flat objects.
constexpr int OBJECTS = 1000;
constexpr int TEXTURED = 20;
constexpr int MESH_SIDE = 32;  // 31 x 31 quads: 1922 triangles, plus a skirt below

// The type count is updated before obj_type is overwritten, so that call still sees the object's
// previous type next to the new one.
DrawObject& add(Scene& scene, uint16_t id, int type) {
  DrawObject& obj = scene.tree.ensure_obj(id);
  scene.tree.update_obj_type_count(obj, type);
  obj.obj_type = type;
  scene.tree.insert_after(id, DRAW_OBJ_ID_ALL);
  return obj;
}

// A gently curved grid facing the viewer, 1.5 m ahead.
void add_mesh(Scene& scene, uint16_t id, uint16_t light_id) {
  DrawObject& mesh = add(scene, id, OBJ_TYPE_MESH_3D);
  std::vector<double> vertices;
  std::vector<double> uvs;
  for (int row = 0; row < MESH_SIDE; ++row) {
    for (int col = 0; col < MESH_SIDE; ++col) {
      // Dividing by MESH_SIDE - 1 puts the first and last columns exactly on -0.1 and 0.1, and the
      // rows on -0.08 and 0.08. At a corner z is -1.5 + 0.5 * (0.01 + 0.0064) = -1.4918, so the
      // edges bend slightly towards the viewer.
      const double x = -0.1 + 0.2 * col / (MESH_SIDE - 1);
      const double y = -0.08 + 0.16 * row / (MESH_SIDE - 1);
      vertices.insert(vertices.end(), {x, y, -1.5 + 0.5 * (x * x + y * y)});
      uvs.insert(uvs.end(), {static_cast<double>(col) / (MESH_SIDE - 1), static_cast<double>(row) / (MESH_SIDE - 1)});
    }
  }
  std::vector<uint16_t> indices;
  for (int row = 0; row + 1 < MESH_SIDE; ++row) {
    for (int col = 0; col + 1 < MESH_SIDE; ++col) {
      // Vertices are stored row by row, so the one below is MESH_SIDE further on. The largest
      // index is 32 * 32 - 1 = 1023, well inside uint16_t.
      const auto v = static_cast<uint16_t>(row * MESH_SIDE + col);
      const auto below = static_cast<uint16_t>(v + MESH_SIDE);
      // Both triangles share the diagonal from v to below + 1: the first quad gives (0, 1, 33) and
      // (0, 33, 32).
      indices.insert(indices.end(), {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(below + 1)});
      indices.insert(indices.end(), {v, static_cast<uint16_t>(below + 1), below});
    }
  }
  // Top up to 2000 triangles with back faces of the first row.
  for (uint16_t t = 0; indices.size() < 2000 * 3; ++t) {
    // The order of corners is the reverse of the grid's. The grid fills 5766 of the 6000 indices,
    // so 78 triangles are added; the last has t = 77 and reaches vertex 109.
    indices.insert(indices.end(), {t, static_cast<uint16_t>(t + MESH_SIDE), static_cast<uint16_t>(t + 1)});
  }
  mesh.model_matrix = std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Must come before the moves below, which take the contents of both vectors.
  mesh.mesh_face_normals = compute_mesh_face_normals(vertices, indices);
  mesh.vertices3d = std::move(vertices);
  mesh.indices3d = std::move(indices);
  mesh.uvs3d = std::move(uvs);
  mesh.light_source_id = light_id;
  mesh.texture_slot = 40;
}

// The product wraps modulo 2^64. Since the multiplier is odd, different slots get different
// digests, and slot + 1 keeps slot 0 from giving zero.
std::string fmt_digest(int slot) { return fmt::format("{:016x}", (slot + 1) * 0x9E3779B97F4A7C15ull); }

void populate(AppState& app) {
  Scene& scene = app.scene;
  for (int slot = 0; slot < TEXTURED; ++slot) {
    scene.textures.show(slot, {.bytes = Bytes(2048), .digest = fmt_digest(slot), .mime = "image/png"});
  }
  DrawObject& light = add(scene, 1, OBJ_TYPE_LIGHT_3D);
  light.vertices3d = std::vector<double>{0.5, 1.0, 0.0};
  add_mesh(scene, 2, 1);
  for (int i = 3; i <= OBJECTS; ++i) {
    const auto id = static_cast<uint16_t>(i);
    // Ids 3 to 1000 split into 333 texts (multiples of 3), 20 sprites (4, 7, ... 61) and 645 plain
    // rectangles.
    if (i % 3 == 0) {
      DrawObject& text = add(scene, id, OBJ_TYPE_TEXT);
      text.text = "Speed " + std::to_string(i) + " km/h";
      text.text_scale = 0.75;
      text.x = i % 600;
      text.y = i % 380;
    } else if (i <= 3 + 3 * TEXTURED && i % 3 == 1) {
      DrawObject& sprite = add(scene, id, OBJ_TYPE_RECT_FILLED);
      // i / 3 runs from 1 to 20 over the sprites, so the remainder uses each texture slot once,
      // with slot 0 last.
      sprite.texture_slot = (i / 3) % TEXTURED;
      sprite.sprite = std::array<uint16_t, 4>{0, 0, 32, 32};
      sprite.w = sprite.h = 32;
    } else {
      DrawObject& rect = add(scene, id, i % 2 ? OBJ_TYPE_RECT : OBJ_TYPE_RECT_FILLED);
      rect.x = i % 620;
      rect.y = i % 390;
      rect.w = 20;
      rect.h = 10;
      // The unsigned product wraps at 32 bits and the shift leaves 24 of them, so the top byte
      // stays 0xFF whatever the id.
      rect.color = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
      rect.mat3x3 = std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
  }
}

// A page's frame: the tick sender clears the stored document whenever the animation
// moved something, so every build also rebuilds the panel lists.
void BM_SnapshotFrame(benchmark::State& state) {
  // Filling the scene happens outside the timed loop.
  AppState app;
  populate(app);
  std::size_t bytes = 0;
  for (auto _ : state) {
    app.snapshot.last_snapshot = nullptr;
    const std::string text = _snapshot_to_json_text(*_scene_snapshot(app, "127.0.0.1", 8765));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The build without the text step; set against BM_SnapshotFrame it shows how the frame's time
// divides.
void BM_BuildOnly(benchmark::State& state) {
  AppState app;
  populate(app);
  for (auto _ : state) {
    app.snapshot.last_snapshot = nullptr;
    benchmark::DoNotOptimize(_scene_snapshot(app, "127.0.0.1", 8765));
  }
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);

void BM_TextOwnWriter(benchmark::State& state) {
  AppState app;
  populate(app);
  // Built once, before timing starts, so the loop measures just the writer on an unchanging
  // document.
  const Snapshot doc = _scene_snapshot(app, "127.0.0.1", 8765);
  for (auto _ : state) benchmark::DoNotOptimize(_snapshot_to_json_text(*doc));
}
BENCHMARK(BM_TextOwnWriter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
