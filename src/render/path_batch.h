#pragma once
// Consecutive opaque shapes of one colour and pen go into one path, painted once, as the
// page does: overlapping shapes of a batch are painted together, so their shared edges
// blend once rather than twice.
#include <cstdint>

#include <cairo.h>

#include "render/scene_document.h"

namespace ostrelws::render {

class PathBatch {
 public:
  enum class Mode { none, fill, stroke };

  // Makes the current path of `cr` the one the next shape goes into: the open batch when
  // it matches, else a new one (the previous is painted first). The caller adds subpaths.
  void join(cairo_t* cr, const DocObject& o, Mode mode, uint32_t colour);
  // Paints what is gathered; called before anything else touches a surface.
  void flush();

 private:
  cairo_t* cr_ = nullptr;
  Mode mode_ = Mode::none;
  uint32_t colour_ = 0;
  double pen_ = 0;
};

}  // namespace ostrelws::render
