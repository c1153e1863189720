#pragma once
// The drawing steps of one frame, one per object kind, as the page's draw list runs them.
#include <cstdint>
#include <vector>

#include "render/canvas.h"
#include "render/path_batch.h"
#include "render/pictures.h"
#include "render/scene_document.h"

namespace ostrelws::render {

struct DrawEnv {
  const SceneDocument& doc;
  Pictures& pictures;
  PathBatch batch;
};

// One draw list (the screen's order or an offscreen buffer's), back to front.
void draw_list(cairo_t* cr, const std::vector<int64_t>& order, DrawEnv& env);
// One object of a list that is not a clip region, as the list draws it.
void draw_object(cairo_t* cr, const DocObject& o, DrawEnv& env);
// Each attached offscreen buffer drawn into a picture of its user texture's size, which
// objects drawn later show as their texture (render_scene.cpp).
void draw_buffers(const SceneDocument& doc, DrawEnv& env);

// Clip regions: a CLIP or MASK_ROUND object; one without area lifts the region in force.
bool is_clip_object(const DocObject& o);
bool has_area(const DocObject& o);
// The region's outline as the current path.
void region_path(cairo_t* cr, const DocObject& o);

// Flat shapes (draw_shapes.cpp).
void draw_rect(cairo_t* cr, const DocObject& o, PathBatch& batch);
void draw_ellipse(cairo_t* cr, const DocObject& o, cairo_surface_t* texture, PathBatch& batch);
void draw_arc(cairo_t* cr, const DocObject& o, PathBatch& batch);
void draw_points(cairo_t* cr, const DocObject& o, cairo_surface_t* texture, PathBatch& batch);

// Pictures (draw_pictures.cpp).
void draw_picture(cairo_t* cr, const DocObject& o, cairo_surface_t* texture);
void draw_text(cairo_t* cr, const DocObject& o, Pictures& pictures);
void draw_billboard(cairo_t* cr, const DocObject& o, cairo_surface_t* texture);

// World content (draw_3d.cpp).
void draw_point3d(cairo_t* cr, const DocObject& o);
void draw_line3d(cairo_t* cr, const DocObject& o, const SceneDocument& doc);
void draw_mesh(cairo_t* cr, const DocObject& o, cairo_surface_t* texture, const SceneDocument& doc);

// The affine part of a row-major 3 x 3 matrix applied to the context; false when it
// leaves nothing to draw.
inline bool transform_by_mat3(cairo_t* cr, const Mat3& m) {
  return canvas_transform(cr, m[0], m[3], m[1], m[4], m[2], m[5]);
}

inline double alpha_of(uint32_t argb) { return (argb >> 24) / 255.0; }

// The largest corner radius a w x h box holds.
double corner_radius(double r, double w, double h);

}  // namespace ostrelws::render
