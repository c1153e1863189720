#pragma once
// The scene's objects as the test API's queries and waits see them: read from the scene
// document, placed where the HUD renderer draws them with this server's pictures.
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "scene_query/object_query.h"
#include "viewer/hud_memo.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {

// Blocking (the scene lock, the document, the pictures): on a worker thread. None when the
// scene lock was not free within 0.1 s. `pictures` and `memo` are the HUD renderer's.
std::optional<std::vector<scene_query::FoundObject>> find_scene_objects(AppState& app, TexturePictures& pictures,
                                                                        HudMemo& memo,
                                                                        const scene_query::ObjectFilter& filter);

}  // namespace ostrelws
