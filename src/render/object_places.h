#pragma once
// Where the objects of a scene document land on the display: for each, the box of display
// pixels the HUD's drawing of that object inks, found by drawing it with the renderer's
// own steps, and whether the display shows it.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "render/render_sources.h"
#include "render/scene_document.h"

namespace ostrelws::render {

// Whole display pixels, x and y from the display's top-left corner.
struct PixelBox {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PixelBox&) const = default;
};

struct ObjectPlace {
  int64_t id = 0;
  // What the object alone inks, drawn opaque and as if the display were lit, moved by the
  // viewport's corner and cut by neither the viewport nor a clip region; none when it inks
  // nothing (no area, a picture it waits for, a text that draws nothing, a light).
  std::optional<PixelBox> box;
  // Lit display, a colour that is not transparent, and a box that meets the display, the
  // viewport and the clip region in force (while clipping is on).
  bool visible = false;
};

// The objects of the document's order that `wanted` takes (all when it is empty), back to
// front.
std::vector<ObjectPlace> object_places(const SceneDocument& doc, const RenderSources& sources,
                                       const std::function<bool(const DocObject&)>& wanted = {});

}  // namespace ostrelws::render
