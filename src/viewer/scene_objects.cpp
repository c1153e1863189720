#include "viewer/scene_objects.h"

#include "render/scene_document.h"
#include "viewer/hud_sources.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {

std::optional<std::vector<scene_query::FoundObject>> find_scene_objects(AppState& app, TexturePictures& pictures,
                                                                        HudMemo& memo,
                                                                        const scene_query::ObjectFilter& filter) {
  const auto document = scene_document_now(app);
  if (!document) return std::nullopt;
  // Read as the renderer reads a page's document: the records are JSON text inside it.
  const render::SceneDocument doc = render::parse_scene_document(_snapshot_to_json_text(*document));
  return scene_query::find_objects(doc, hud_sources(app.scene, app.video_decoders, pictures, memo), filter);
}

}  // namespace ostrelws
