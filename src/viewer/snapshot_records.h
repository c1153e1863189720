#pragma once
// One object of the snapshot as the page reads it: the on-screen record with its
// projections, and the plainer record of an object drawn into an offscreen buffer.
// Both come back as prewritten JSON text (see snapshot_json.h).
#include "scene/draw_object.h"
#include "viewer/snapshot_json.h"
#include "viewer/snapshot_project.h"
#include "viewer/snapshot_texture.h"

namespace ostrelws {

// "color" is the colour shown at `now` (a held warm-ring colour while it lasts).
SnapshotJson onscreen_record(const DrawObject& obj, const ObjectProjection& projection, double now,
                             const TextureSources& textures);

// The stored colour, and nothing projected.
SnapshotJson offscreen_record(const DrawObject& obj, const TextureSources& textures);

}  // namespace ostrelws
