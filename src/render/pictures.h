#pragma once
// The pictures one frame draws: textures by URL and text by request, each fetched from
// the sources once per frame however many objects show it, and the offscreen buffers
// drawn so far in the frame.
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "render/canvas.h"
#include "render/render_scene.h"
#include "render/render_sources.h"
#include "render/scene_document.h"

namespace ostrelws::render {

struct TextSurface {
  Surface surface;
  double dx = 0.0;
  double dy = 0.0;
};

class Pictures {
 public:
  // `kept`: the text surfaces of earlier frames, to reuse and add to; null: none.
  Pictures(const RenderSources& sources, FrameMemory* kept) : sources_(sources), kept_(kept) {}

  // The picture a textured object shows: the offscreen buffer bound to its slot in this
  // frame, else the picture at its "textureUrl"; null when it has none.
  cairo_surface_t* texture_for(const DocObject& o);
  // The picture of the object's text, or null when it cannot be drawn.
  const TextSurface* text_for(const DocObject& o);

  void add_buffer(int slot, Surface buffer);

 private:
  using TextKey = std::tuple<int, std::string, double, int64_t, uint32_t>;
  Surface text_surface(const std::shared_ptr<const RgbaImage>& picture);

  const RenderSources& sources_;
  FrameMemory* kept_;
  std::map<int, Surface> buffers_;
  std::map<std::string, Surface> textures_;  // null: no picture
  std::map<TextKey, std::optional<TextSurface>> texts_;
};

// "/texture/{slot}/{key}" of an absolute or relative URL; none for any other URL.
std::optional<TextureRequest> texture_request_of(std::string_view url);

}  // namespace ostrelws::render
