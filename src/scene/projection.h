#pragma once
// World coordinates to HUD pixels for a head orientation (metres, -z ahead, +y up; pixels +y down).
#include <array>
#include <cstdint>
#include <optional>

#include "scene/draw_object.h"
#include "scene/projection_math.h"

namespace ostrelws {

// The display's frustum as slopes at unit distance.
struct Frustum {
  double top = 0.0;
  double bottom = 0.0;
  double left = 0.0;
  double right = 0.0;
};

struct VhudProjection {
  static constexpr double NEAR_Z = 0.01;
  static constexpr double FAR_Z = 100.0;
  static constexpr Frustum DEFAULT_FRUSTUM{0.0996471, -0.0951447, -0.156296, 0.150819};
  // The display sits 33 mm beside the eye the head turns about.
  static constexpr Mat44 EYE_TO_DISPLAY{1, 0, 0, -0.033, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  explicit VhudProjection(double width = 640.0, double height = 400.0, Frustum frustum = DEFAULT_FRUSTUM);

  // Sets and returns vp_matrix; a degenerate quaternion counts as no rotation.
  const Mat44& start_frame(const Quaternion& quat);
  std::optional<Point2> world2screen_point(const Vec3& point, double margin_x = 0.0,
                                           double margin_y = 0.0) const;
  // Head-locked content (no_view_mat) skips the head rotation and the eye offset.
  Mat44 calc_mvp(const std::optional<Mat44>& model, bool no_view_mat) const;
  // Corners (hw, -hh), (-hw, -hh), (-hw, hh), (hw, hh); none only when all are outside one plane.
  std::optional<std::array<Point2, 4>> world2screen_billboard(const std::optional<Mat44>& model, double width,
                                                              double height) const;

  double width;
  double height;
  std::array<double, 4> view_port;  // x scale, y scale, x centre, y centre
  Mat44 proj_matrix;
  Mat44 vp_matrix;

  // Clip-space point to display pixels (perspective divide and viewport mapping).
  Point2 _display_point(const Vec4& clip) const;
};

// Model matrix of a camera-facing sprite at a world position.
Mat44 calc_billboard_model_matrix(const Vec3& position);

Frustum _sanitize_frustum(const Frustum& frustum);
// Bits 1, 2, 4, 8 for outside left, right, bottom, top; 16 in front of the near plane.
uint32_t _clip_mask(const Vec4& clip);
uint32_t _clip_mask_margin(const Vec4& clip, double margin_x, double margin_y);

}  // namespace ostrelws
