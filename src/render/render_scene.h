#pragma once
// The HUD of one scene document as a picture, drawn as the dashboard's canvas draws it:
// black is see-through, and a display that is off or powered off is all black.
#include "codecs/rgba_image.h"
#include "render/render_sources.h"
#include "render/scene_document.h"

namespace ostrelws::render {

// What the HUD is seen against. The display adds light, so the HUD is blended onto it as
// the dashboard does ("screen"): black shows the background unchanged.
enum class Background { black, grid, camera };

inline constexpr int MAX_SCALE = 4;
// Offscreen buffers beyond this side are not drawn, and objects showing them wait as for
// any missing picture.
inline constexpr int MAX_BUFFER_SIDE = 4096;

struct RenderOptions {
  int scale = 1;  // 1..MAX_SCALE, each HUD pixel becomes scale x scale output pixels
  Background background = Background::black;
  // The camera's picture for Background::camera, scaled to cover the frame; none: black.
  const RgbaImage* camera = nullptr;
};

// An opaque picture of 640 x 400 times the scale.
RgbaImage render_scene(const SceneDocument& doc, const RenderSources& sources, const RenderOptions& options = {});

}  // namespace ostrelws::render
