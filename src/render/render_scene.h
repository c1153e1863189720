#pragma once
// The HUD of one scene document as a picture, drawn as the dashboard's canvas draws it:
// black is see-through, and a display that is off or powered off is all black.
#include <cstdint>
#include <map>
#include <memory>

#include "codecs/rgba_image.h"
#include "render/render_sources.h"
#include "render/scene_document.h"

struct _cairo_surface;  // Cairo's own, so that users of the renderer need not see Cairo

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

// Memory a caller drawing one frame after another keeps between frames: the HUD's surface
// and the picture, reused, so that no frame allocates (and faults in) a megabyte afresh.
struct HudSurfaceFree {
  void operator()(_cairo_surface* surface) const;
};
struct FrameMemory {
  using Surface = std::unique_ptr<_cairo_surface, HudSurfaceFree>;
  // A text picture made ready for Cairo, for as long as its source keeps the picture.
  struct TextSurface {
    std::weak_ptr<const RgbaImage> picture;
    Surface surface;
    uint64_t frame = 0;  // the last frame that drew it
  };

  Surface hud;
  RgbaImage hud_picture;  // the HUD over black, when the frame is made of more than it
  RgbaImage picture;
  std::map<const RgbaImage*, TextSurface> texts;
  uint64_t frame = 0;
};

// An opaque picture of 640 x 400 times the scale.
RgbaImage render_scene(const SceneDocument& doc, const RenderSources& sources, const RenderOptions& options = {});
// The same, drawn in `memory`; the picture stays there until the next frame drawn in it.
const RgbaImage& render_scene(const SceneDocument& doc, const RenderSources& sources, const RenderOptions& options,
                              FrameMemory& memory);

}  // namespace ostrelws::render
