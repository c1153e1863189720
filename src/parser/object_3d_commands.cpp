/*
 * Applies matrices, vectors and inline meshes to existing display objects; each handler returns
 * without effect when its object is missing. Matrix commands carry a bit mask and just the
 * elements it marks. A 4 x 4 matrix is kept whole and also reduced to a 3 x 3 one for 2D drawing,
 * while inline mesh data goes through parse_geometry_data and is bound to the object.
 */
#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "parser/cache_active.h"
#include "parser/geometry_blob.h"
#include "parser/object_commands.h"
#include "parser/stream_parser.h"
#include "base/byte_readers.h"
#include "base/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

constexpr size_t GEOMETRY_HEADER_BYTES = 7;
constexpr double COLUMN_MAJOR_MARGIN = 0.000001;

// Untransmitted elements keep the identity's value.
template <size_t N>
std::array<double, N> read_matrix(ByteView command, unsigned used) {
  constexpr size_t side = N == 16 ? 4 : 3;
  std::array<double, N> m{};
  size_t offset = 6;
  for (size_t i = 0; i < N; ++i) {
    // Sent elements are packed without gaps, so offset moves on only for set bits: with used =
    // 0x005, element 0 comes from byte 6, element 2 from byte 10, and element 1 becomes 0.
    if (used & (1u << i)) {
      m[i] = _f32_le(command, offset);
      offset += 4;
    } else {
      m[i] = i / side == i % side ? 1.0 : 0.0;
    }
  }
  return m;
}

bool shapes_with_texture_matrix(int obj_type) {
  return obj_type == OBJ_TYPE_POLY_TRI || obj_type == OBJ_TYPE_POLY_STRIP || obj_type == OBJ_TYPE_POLY_FAN ||
         obj_type == OBJ_TYPE_PATH;
}

void log_matrix(DebugLog& log, std::string_view mapping, const std::array<double, 9>& m) {
  if (log.switches.LOG_DRAW || log.switches.LOG_CMDS) {
    log(fmt::format("DRAW: SET_MATRIX {} mat3x3=[{}]", mapping, fmt::join(m, ", ")));
  }
}

// The viewer draws in 2D; the 4 x 4 matrix's translation is in elements 3 and 7 when it is
// row-major and 12 and 13 when it is column-major, and the phone sends either.
std::array<double, 9> flatten_4x4(DebugLog& log, const std::array<double, 16>& m, unsigned used) {
  const double row = std::abs(m[3]) + std::abs(m[7]);
  const double col = std::abs(m[12]) + std::abs(m[13]);
  const auto sent = [used](int i) { return (used & (1u << i)) != 0; };
  // The larger translation decides. When the sums are equal, such as all four elements zero, the
  // mask does: 12 or 13 sent while 3 and 7 were not means column-major, otherwise row-major wins.
  const bool column_major = col > row + COLUMN_MAJOR_MARGIN || ((sent(12) || sent(13)) && !sent(3) && !sent(7));
  // Both branches drop z and give row-major order with the translation in elements 2 and 5, so the
  // column-major one is transposed.
  const std::array<double, 9> flat = column_major
                                         ? std::array<double, 9>{m[0], m[4], m[12], m[1], m[5], m[13], 0, 0, 1}
                                         : std::array<double, 9>{m[0], m[1], m[3], m[4], m[5], m[7], 0, 0, 1};
  log_matrix(log, column_major ? "col4" : "row4", flat);
  return flat;
}

}  // namespace

void handle_set_matrix(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_MATRIX");
  if (!obj) return;
  const int flags = _u8(command, 3);
  const bool is_4x4 = flags & MAT_FLAG_4x4;
  const unsigned used = _u16_le(command, 4) & (is_4x4 ? 0xFFFFu : 0x1FFu);

  // A 3 x 3 texture matrix leaves model_matrix and no_view_mat alone; with the 4 x 4 flag also
  // set, the command is handled as a model matrix.
  if ((flags & MAT_FLAG_TEXTURE_MAT) && !is_4x4) {
    const auto m = read_matrix<9>(command, used);
    obj->texture_mat3x3 = m;
    if (shapes_with_texture_matrix(obj->obj_type)) obj->mat3x3 = m;
    return;
  }
  // Cleared first so that a 3 x 3 matrix does not leave an earlier 4 x 4 one beside it.
  obj->model_matrix.reset();
  obj->no_view_mat = flags & MAT_FLAG_NO_VIEW_MAT;
  if (!is_4x4) {
    obj->mat3x3 = read_matrix<9>(command, used);
    log_matrix(parser.log, "row3", *obj->mat3x3);
    return;
  }
  const auto m = read_matrix<16>(command, used);
  obj->model_matrix = m;
  obj->mat3x3 = flatten_4x4(parser.log, m, used);
}

void handle_set_vec(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_VEC");
  if (!obj) return;
  obj->vec_type = _u8(command, 3);
  obj->vec = std::array<double, 3>{_f32_le(command, 4), _f32_le(command, 8), _f32_le(command, 12)};
  if (obj->vec_type == 2) {
    obj->sprite_size = std::array<double, 2>{_f32_le(command, 16), _f32_le(command, 20)};
  } else {
    // A size from an earlier type 2 vector must not outlive the change of type.
    obj->sprite_size.reset();
  }
}

void handle_set_geometry(StreamParser& parser, ByteView command) {
  DrawObject* obj = parser._get_existing_obj_for_update(_u16_le(command, 1), "SET_GEOMETRY");
  if (!obj) return;
  // Stored before the inline check, so a command without mesh data still updates it.
  obj->light_source_id = _u16_le(command, 3);
  // Without inline data the mesh comes from the cache and stays as it is.
  if (_u16_le(command, 5) == 0) return;
  bind_geometry(*obj, parse_geometry_data(command.subspan(GEOMETRY_HEADER_BYTES)));
}

}  // namespace ostrelws
