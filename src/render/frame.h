#pragma once
// The drawn HUD made into the picture asked for: enlarged, and seen against a background.
#include "codecs/rgba_image.h"
#include "render/render_scene.h"

namespace ostrelws::render {

// `hud`: the HUD over black at 640 x 400. The scale is clamped to 1..MAX_SCALE.
RgbaImage frame_picture(const RgbaImage& hud, const RenderOptions& options);

}  // namespace ostrelws::render
