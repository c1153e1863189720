/*
 * Gathers shapes in the current path of one Cairo context. join paints the open batch when
 * context, mode, colour or pen changes, and flush paints and forgets it, so flush must run before
 * that context is destroyed.
 */
#include "render/path_batch.h"

#include "render/canvas.h"
#include "render/paint.h"

namespace ostrelws::render {
namespace {

// Size, shape and style in one comparable value.
double pen_key(const DocObject& o) { return o.pen_size * 256 + o.pen_shape * 16 + o.line_style; }

}  // namespace

void PathBatch::join(cairo_t* cr, const DocObject& o, Mode mode, uint32_t colour) {
  // Fills ignore the pen, so shapes with different pens can share a batch.
  const double pen = mode == Mode::stroke ? pen_key(o) : 0;
  if (cr_ == cr && mode_ == mode && colour_ == colour && pen_ == pen) return;
  flush();
  cr_ = cr;
  mode_ = mode;
  colour_ = colour;
  pen_ = pen;
  cairo_new_path(cr);
  if (mode == Mode::stroke) use_pen(cr, o);
}

void PathBatch::flush() {
  if (cr_ == nullptr) return;
  set_argb(cr_, colour_);
  if (mode_ == Mode::fill) {
    cairo_fill(cr_);
  } else {
    cairo_stroke(cr_);
  }
  cr_ = nullptr;
  mode_ = Mode::none;
}

}  // namespace ostrelws::render
