#pragma once
// The drawn HUD made into the picture asked for: enlarged, and seen against a background.
#include "codecs/rgba_image.h"
#include "render/render_scene.h"

namespace ostrelws::render {

// `hud`: the HUD over black at 640 x 400, made into the frame in `out` (its memory reused
// when it has the size already). The scale is clamped to 1..MAX_SCALE.
void frame_picture(const RgbaImage& hud, const RenderOptions& options, RgbaImage& out);

}  // namespace ostrelws::render
