#pragma once
// The scene document as the HUD is drawn from it: the records of the JSON document the
// dashboard reads, typed. Reading is as forgiving as the page: a key that is missing or
// of the wrong kind reads as absent, and a document without an order draws nothing.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ostrelws::render {

inline constexpr int HUD_W = 640;
inline constexpr int HUD_H = 400;
inline constexpr int NO_SLOT = 127;

enum ObjType : int {
  OBJ_INVALID = 0, OBJ_CLIP = 1, OBJ_MASK_ROUND = 3, OBJ_TEXT = 4, OBJ_RECT = 5, OBJ_RECT_FILLED = 6,
  OBJ_ELLIPSE = 7, OBJ_ELLIPSE_FILLED = 8, OBJ_ARC = 9, OBJ_PATH = 10, OBJ_POLY_TRI = 11, OBJ_POLY_STRIP = 12,
  OBJ_POLY_FAN = 13, OBJ_POINT_3D = 14, OBJ_LINE_3D = 15, OBJ_MESH_3D = 16, OBJ_LIGHT_3D = 17,
};

struct Point {
  double x = 0.0;
  double y = 0.0;
};

using Mat3 = std::array<double, 9>;    // row-major, translation in 2 and 5
using Mat4 = std::array<double, 16>;   // row-major

struct Gradient {
  double size = 0.0;
  uint32_t color2 = 0;
  int flags = 0;
  double angle = 0.0;
};

// One entry of "projectedMeshTriangles": display corners, shade 0..255, vertex numbers.
struct MeshTriangle {
  std::array<Point, 3> corners;
  int shade = 255;
  std::array<int64_t, 3> indices{};
};

struct DocObject {
  int64_t id = 0;
  int type = OBJ_INVALID;
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
  uint32_t color = 0;  // ARGB
  double pen_size = 1.0;
  int pen_shape = 0;
  int line_style = 0;
  double rx = 0.0, ry = 0.0, a0 = 0.0, a1 = 0.0;
  std::optional<std::vector<Point>> points;
  std::string text;  // empty: none
  std::optional<Mat3> mat3;
  std::optional<Mat4> model_matrix;
  bool no_view_mat = false;
  std::optional<Point> projected_vec;
  std::optional<std::array<Point, 4>> projected_billboard;
  std::optional<std::vector<double>> vertices3d;
  std::optional<std::vector<int64_t>> indices3d;
  std::optional<std::vector<double>> uvs3d;
  bool world_clipped_out = false;
  std::optional<std::vector<MeshTriangle>> mesh_triangles;
  bool mesh_client_project = false;
  std::optional<int> texture_slot;
  int font_slot = 0;
  double text_scale = 1.0;
  int text_align = 0;
  std::string texture_url;  // empty: none
  std::optional<std::array<double, 4>> sprite;  // x, y, w, h in the texture
  std::optional<Gradient> grad;
};

struct UserTextureEntry {
  int slot = 0;
  int target = 0;
  int w = 0;
  int h = 0;
  bool transparent = false;
};

struct SceneDocument {
  bool has_content = false;  // "order" is a list and "objects" is there
  bool lit = true;           // neither "poweredOn" nor "displayOn" is false
  bool clipping = true;      // "clippingEnabled" is not false
  std::vector<int64_t> order;
  std::unordered_map<int64_t, DocObject> objects;
  double viewport_x = 0.0, viewport_y = 0.0, viewport_w = HUD_W, viewport_h = HUD_H;  // as written
  std::optional<Mat4> vp_matrix;
  std::map<int64_t, std::vector<int64_t>> offscreen_orders;  // target -> order, root first
  std::vector<UserTextureEntry> user_textures;                // in ascending slot order

  const DocObject* find(int64_t id) const {
    const auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
  }
};

SceneDocument read_scene_document(const nlohmann::json& document);
// Throws nlohmann::json::parse_error when the text is not JSON.
SceneDocument parse_scene_document(std::string_view json_text);

}  // namespace ostrelws::render
