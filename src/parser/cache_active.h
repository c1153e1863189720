#pragma once
// CACHE_ACTIVE binds a cached resource to where it is used: an image to a texture slot, a
// font to a font slot, a geometry to an object, a sound to a sound slot. The non-persistent
// slot may be bound before its data arrives; the upload then completes the binding.
#include <cstdint>

#include "base/bytes.h"

namespace ostrelws {

class StreamParser;
struct DrawObject;
struct Geometry;

void handle_cache_active(StreamParser& parser, ByteView command, bool send_ack);

// Shared with the upload handler, which completes bindings of the non-persistent slot.
void bind_geometry(DrawObject& obj, const Geometry& geometry);

}  // namespace ostrelws
