#pragma once
// One display object as the phone builds it, command by command.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/vocabulary.h"

namespace ostrelws {

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

struct Gradient {
  double size = 0.0;
  uint32_t color2 = 0;
  int flags = 0;
  double angle = 0.0;
};

// Every member has an initialiser, so designated initialisers stay warning-free.
struct DrawObject {
  uint16_t object_id = 0;
  int obj_type = OBJ_TYPE_INVALID;
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  uint32_t color = 0xFFFFFFFF;
  double color_set_at = 0.0;
  std::optional<uint32_t> visual_color{};
  double visual_color_until = 0.0;
  double pen_size = 1.0;
  int pen_shape = 0;
  int line_style = 0;
  double rx = 0.0;
  double ry = 0.0;
  double a0 = 0.0;
  double a1 = 0.0;
  int flags = 0;
  std::optional<std::vector<Point2>> points{};
  std::optional<std::string> text{};
  int font_slot = 0;
  double text_scale = 1.0;
  int text_align = 0;
  int texture_slot = SLOT_INVALID;
  int texture_flags = 0;
  std::optional<std::array<uint16_t, 4>> sprite{};
  std::optional<std::array<double, 9>> mat3x3{};
  std::optional<std::array<double, 9>> texture_mat3x3{};
  std::optional<std::array<double, 16>> model_matrix{};
  bool no_view_mat = false;
  std::optional<std::array<double, 3>> vec{};
  int vec_type = 0;
  std::optional<std::array<double, 2>> sprite_size{};
  std::optional<std::vector<double>> vertices3d{};
  std::optional<std::vector<uint16_t>> indices3d{};
  std::optional<std::vector<double>> uvs3d{};
  std::optional<std::vector<double>> mesh_face_normals{};
  int light_source_id = DRAW_OBJ_ID_INVALID;
  std::optional<Gradient> grad{};

  // What the viewer shows: a held warm-ring colour until its hold ends, else `color`.
  // `now` defaults to the wall clock.
  uint32_t display_color(std::optional<double> now = std::nullopt) const;
};

}  // namespace ostrelws
