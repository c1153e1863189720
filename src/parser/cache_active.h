#pragma once
// CACHE_ACTIVE binds a cached resource to where it is used: an image to a texture slot, a
// font to a font slot, a geometry to an object, a sound to a sound slot. The non-persistent
// slot may be bound before its data arrives; the upload then completes the binding.
#include <cstdint>

#include "base/bytes.h"

namespace ostrelws {

class StreamParser;
class Scene;
struct DrawObject;
struct Geometry;

void handle_cache_active(StreamParser& parser, ByteView command, bool send_ack);

// Shared with the upload handler, which completes bindings of the non-persistent slot.
void bind_geometry(DrawObject& obj, const Geometry& geometry);
// The progress record of the non-persistent image moves to the texture slot it now shows.
void move_np_image_progress(Scene& scene, int texture_slot);

}  // namespace ostrelws
