#pragma once
// Handlers of the commands that build display objects: creation and draw order, their
// properties, 3D data and user textures. Each gets one complete command. Property commands
// change only objects that exist; none is acknowledged except USER_TEXTURE.
#include "base/bytes.h"

namespace ostrelws {

class StreamParser;

inline constexpr double _HALO_MIN_WARM_RING_VISUAL_S = 0.35;

// Object tree and 2D properties (object_commands.cpp).
void handle_add_object(StreamParser& parser, ByteView command);
void handle_remove_object(StreamParser& parser, ByteView command);
void handle_set_color(StreamParser& parser, ByteView command);
void handle_set_xy(StreamParser& parser, ByteView command);
void handle_set_pen(StreamParser& parser, ByteView command);
void handle_set_points(StreamParser& parser, ByteView command);
void handle_set_text(StreamParser& parser, ByteView command);
void handle_set_texture(StreamParser& parser, ByteView command);
void handle_set_rect(StreamParser& parser, ByteView command);
void handle_set_radial(StreamParser& parser, ByteView command);
void handle_set_grad(StreamParser& parser, ByteView command);
void handle_user_texture(StreamParser& parser, ByteView command, bool send_ack);

// Matrices, world vectors and meshes (object_3d_commands.cpp).
void handle_set_matrix(StreamParser& parser, ByteView command);
void handle_set_vec(StreamParser& parser, ByteView command);
void handle_set_geometry(StreamParser& parser, ByteView command);

}  // namespace ostrelws
