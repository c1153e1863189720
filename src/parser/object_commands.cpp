/*
 * Turns single framed commands into changes of the scene's display objects. ADD_OBJECT sets an
 * object's type and its place in the order; the property handlers read the id from bytes 1 and 2,
 * look the object up through the parser and leave when it is missing. SET_COLOR alone depends on
 * the clock, because it can hold an earlier colour on view. USER_TEXTURE goes to the scene rather
 * than to an object and can queue an acknowledgement.
 */
#include "parser/object_commands.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "protocol/command_framing.h"
#include "parser/stream_parser.h"
#include "base/byte_readers.h"
#include "base/debug_log.h"
#include "base/utf8.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

constexpr std::array<uint32_t, 3> _HALO_WARM_RING_RGB = {0xFF0000, 0xFF9800, 0xF44336};

bool is_warm_ring(uint32_t argb) {
  // The mask drops alpha, so 0x80FF9800 matches 0xFF9800.
  return std::ranges::find(_HALO_WARM_RING_RGB, argb & 0xFFFFFF) != _HALO_WARM_RING_RGB.end();
}

double fx16_at(ByteView command, size_t offset) { return _fx16(_i16_le(command, offset)); }

}  // namespace

void handle_add_object(StreamParser& parser, ByteView command) {
  Scene& scene = parser.scene;
  const int type = _u8(command, 1);
  const uint16_t id = _u16_le(command, 2);
  DrawObject& obj = scene.tree.ensure_obj(id);
  // Called while obj.obj_type still holds the previous type; the assignment below must stay after
  // it, or the old type is lost to the count.
  scene.tree.update_obj_type_count(obj, type);
  obj.obj_type = type;
  scene.tree.insert_after(id, _u16_le(command, 4));
}

void handle_remove_object(StreamParser& parser, ByteView command) { parser.scene.remove(_u16_le(command, 1)); }

void handle_set_color(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_COLOR");
  if (!obj) return;
  const uint32_t color = _u32_le(command, 3);
  const double now = parser.clock().wall_s();
  // A short warm flash of a ring would vanish between two viewer frames; hold it visible.
  const bool hold = obj->obj_type == OBJ_TYPE_ELLIPSE && is_warm_ring(obj->color) && !is_warm_ring(color) &&
                    obj->color_set_at > 0.0 && now - obj->color_set_at < _HALO_MIN_WARM_RING_VISUAL_S;
  // A ring set to a warm colour at 10.0 s and to another at 10.1 s keeps the warm visual_color
  // until 10.35 s; changed at 10.4 s, it gets no hold.
  if (hold) {
    obj->visual_color = obj->color;
    obj->visual_color_until = obj->color_set_at + _HALO_MIN_WARM_RING_VISUAL_S;
    // The scene keeps the latest deadline, so a hold ending sooner on another ring cannot shorten
    // it.
    parser.scene.colour_held_until = std::max(parser.scene.colour_held_until, obj->visual_color_until);
  }
  // The real colour changes even during a hold, and color_set_at restarts with every command, also
  // when the colour is the same.
  obj->color = color;
  obj->color_set_at = now;
}

void handle_set_xy(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_XY");
  if (!obj) return;
  obj->x = fx16_at(command, 3);
  obj->y = fx16_at(command, 5);
}

void handle_set_pen(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_PEN");
  if (!obj) return;
  const int packed = _u8(command, 3);
  // One byte holds both: 0x21 gives shape 2 and style 1.
  obj->pen_shape = packed >> 4;
  obj->line_style = packed & 0x0F;
  obj->pen_size = fx16_at(command, 4);
}

void handle_set_points(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_POINTS");
  if (!obj) return;
  // On exactly the framed bytes this repeats the framing's choice.
  const PointsLayout layout = *choose_points_layout(command);
  std::vector<Point2> points(static_cast<size_t>(layout.count));
  // Each point takes four bytes, x then y, so points[2] starts 8 bytes after the header.
  for (size_t i = 0; i < points.size(); ++i) {
    points[i] = {fx16_at(command, layout.header_len + 4 * i), fx16_at(command, layout.header_len + 4 * i + 2)};
  }
  // minmax needs at least one element, so an empty list gets its zero size here.
  if (points.empty()) {
    obj->w = 0.0;
    obj->h = 0.0;
  } else {
    // The projections compare one coordinate but return whole points, hence the .x and .y below:
    // (-2, 1) and (3, 5) give w = 5 and h = 4.
    const auto [min_x, max_x] = std::ranges::minmax(points, {}, &Point2::x);
    const auto [min_y, max_y] = std::ranges::minmax(points, {}, &Point2::y);
    obj->w = max_x.x - min_x.x;
    obj->h = max_y.y - min_y.y;
  }
  obj->points = std::move(points);
}

void handle_set_text(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_TEXT");
  if (!obj) return;
  obj->font_slot = _u8(command, 3);
  // The byte counts sixteenths: 24 is a scale of 1.5.
  obj->text_scale = _u8(command, 4) / 16.0;
  obj->text_align = _u8(command, 5) & 0x7F;
  // The length at byte 6 counts bytes, not characters.
  obj->text = utf8_lossy(command.subspan(7, _u8(command, 6)));
}

void handle_set_texture(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_TEXTURE");
  if (!obj) return;
  obj->texture_slot = _u8(command, 3);
  obj->texture_flags = _u8(command, 4);
  const std::array<uint16_t, 4> sprite = {_u16_le(command, 5), _u16_le(command, 7), _u16_le(command, 9),
                                          _u16_le(command, 11)};
  // A zero in either of the last two values clears the sprite, so one from an earlier command does
  // not linger.
  if (sprite[2] != 0 && sprite[3] != 0) {
    obj->sprite = sprite;
  } else {
    obj->sprite.reset();
  }
}

void handle_set_rect(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_RECT");
  if (!obj) return;
  obj->w = fx16_at(command, 3);
  obj->h = fx16_at(command, 5);
  obj->rx = fx16_at(command, 7);
  obj->flags = _u8(command, 9);
}

void handle_set_radial(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_RADIAL");
  if (!obj) return;
  // SET_RECT writes rx too, so the later of the two commands decides it.
  obj->rx = fx16_at(command, 3);
  obj->ry = fx16_at(command, 5);
  obj->a0 = fx16_at(command, 7);
  obj->a1 = fx16_at(command, 9);
}

void handle_set_grad(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_GRAD");
  if (!obj) return;
  // Designated initialisers follow the order of the struct's fields, not of the bytes: in the
  // command the angle at 9 precedes the flags at 11.
  obj->grad = Gradient{.size = fx16_at(command, 3),
                       .color2 = _u32_le(command, 5),
                       .flags = _u8(command, 11),
                       .angle = fx16_at(command, 9)};
}

void handle_user_texture(StreamParser& parser, ByteView command, bool send_ack) {
  const int slot = _u8(command, 1);
  const int flags = _u8(command, 2);
  const int target = _u8(command, 3);
  const int w = _u16_le(command, 4);
  const int h = _u16_le(command, 6);
  parser.log(
      fmt::format("🧵 DRAW: USER_TEXTURE slot={} flags=0x{:02X} target={} w={} h={}", slot, flags, target, w, h));
  try {
    parser.scene.set_user_texture(slot, flags, target, w, h);
  } catch (const std::exception& e) {
    // The glasses acknowledge the binding whatever becomes of it.
    parser.log(fmt::format("USER_TEXTURE slot={} failed: {}", slot, e.what()));
  }
  if (send_ack) parser.replies.emplace_back(parser._ack(OUT_OPCODE_USER_TEXTURE, ERROR_OK, static_cast<uint64_t>(slot)));
}

}  // namespace ostrelws
