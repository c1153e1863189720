/*
 * Builds commands as an opcode byte followed by little-endian fields, each in a fresh byte vector.
 * The builders share small helpers that append 16-bit, 32-bit and 12.4 values; flags and counts
 * decide which optional fields follow. Many arguments are narrowed by a plain cast, so callers
 * keep them in range, while a few lengths and the matrix element count are checked and throw. Only
 * `Deflater` keeps state between calls: its output goes into `zlib_block`, in the order it was
 * compressed.
 */
#include "phone_commands.h"

#include <bit>
#include <cmath>
#include <stdexcept>

#include <zlib.h>

#include "base/byte_writers.h"
#include "protocol/vocabulary.h"

namespace ostrelws::phone {

namespace {

void put_u16(Bytes& b, unsigned v) { put_le(b, v, 2); }
void put_u32(Bytes& b, uint32_t v) { put_le(b, v, 4); }
// The cast keeps the two's complement bits: -1.5 becomes -24, which is 0xFFE8 and goes out as E8
// FF.
void put_fx(Bytes& b, double v) { put_le(b, static_cast<uint16_t>(fx(v)), 2); }

}  // namespace

// Rounds to the nearest sixteenth, halves away from zero: 1.25 gives 20 and 1.03 gives 16. Values
// must lie within -2048 to 2047.9375 to fit.
int16_t fx(double v) { return static_cast<int16_t>(std::lround(v * 16.0)); }

Bytes add_object(int obj_type, uint16_t id, uint16_t after) {
  Bytes b{OUT_OPCODE_ADD_OBJECT, static_cast<uint8_t>(obj_type)};
  put_u16(b, id);
  put_u16(b, after);
  return b;
}

Bytes remove_object(uint16_t id) {
  Bytes b{OUT_OPCODE_REMOVE_OBJECT};
  put_u16(b, id);
  return b;
}

Bytes set_color(uint16_t id, uint32_t argb) {
  Bytes b{OUT_OPCODE_SET_OBJECT_COLOR};
  put_u16(b, id);
  put_u32(b, argb);
  return b;
}

Bytes set_xy(uint16_t id, double x, double y) {
  Bytes b{OUT_OPCODE_SET_OBJECT_XY};
  put_u16(b, id);
  put_fx(b, x);
  put_fx(b, y);
  return b;
}

Bytes set_rect(uint16_t id, double w, double h, double radius, uint8_t flags) {
  Bytes b{OUT_OPCODE_SET_OBJECT_RECT};
  put_u16(b, id);
  put_fx(b, w);
  put_fx(b, h);
  put_fx(b, radius);
  b.push_back(flags);
  return b;
}

Bytes set_text(uint16_t id, uint8_t font_slot, double scale, uint8_t align, std::string_view utf8) {
  // The length field is one byte and counts UTF-8 bytes, not characters.
  if (utf8.size() > 255) throw std::invalid_argument("text longer than 255 bytes");
  Bytes b{OUT_OPCODE_SET_OBJECT_TEXT};
  put_u16(b, id);
  b.push_back(font_slot);
  // Scale is sent in sixteenths in a single byte, so 1.5 becomes 24 and 15.9375 is the largest
  // that fits.
  b.push_back(static_cast<uint8_t>(std::lround(scale * 16.0)));
  b.push_back(align);
  b.push_back(static_cast<uint8_t>(utf8.size()));
  b.insert(b.end(), utf8.begin(), utf8.end());
  return b;
}

Bytes set_points_8(uint16_t id, std::initializer_list<std::pair<double, double>> points) {
  Bytes b{OUT_OPCODE_SET_OBJECT_POINTS};
  put_u16(b, id);
  // The one-byte count limits this form to 255 points, at four bytes each.
  b.push_back(static_cast<uint8_t>(points.size()));
  for (const auto& [x, y] : points) {
    put_fx(b, x);
    put_fx(b, y);
  }
  return b;
}

Bytes set_pen(uint16_t id, uint8_t shape, uint8_t line_style, double size) {
  Bytes b{OUT_OPCODE_SET_OBJECT_PEN};
  put_u16(b, id);
  // Shape takes the high four bits and line style the low four: shape 2 with style 3 gives 0x23.
  b.push_back(static_cast<uint8_t>((shape << 4) | (line_style & 0x0F)));
  put_fx(b, size);
  return b;
}

Bytes set_radial(uint16_t id, double rx, double ry, double a0, double a1) {
  Bytes b{OUT_OPCODE_SET_OBJECT_RADIAL};
  put_u16(b, id);
  for (double v : {rx, ry, a0, a1}) put_fx(b, v);
  return b;
}

Bytes set_grad(uint16_t id, double size, uint32_t argb2, double angle, uint8_t flags) {
  Bytes b{OUT_OPCODE_SET_OBJECT_GRAD};
  put_u16(b, id);
  put_fx(b, size);
  put_u32(b, argb2);
  put_fx(b, angle);
  b.push_back(flags);
  return b;
}

Bytes set_texture(uint16_t id, uint8_t slot, uint8_t flags, uint16_t sx, uint16_t sy, uint16_t w, uint16_t h) {
  Bytes b{OUT_OPCODE_SET_OBJECT_TEXTURE};
  put_u16(b, id);
  b.push_back(slot);
  b.push_back(flags);
  for (uint16_t v : {sx, sy, w, h}) put_u16(b, v);
  return b;
}

Bytes set_matrix(uint16_t id, uint8_t flags, uint16_t used_mask, std::initializer_list<float> values) {
  // Without the 4x4 flag only the low nine mask bits call for a value. Mask 0x0211 then needs two
  // values, for bits 0 and 4, though the mask itself is sent uncut.
  const unsigned counted = used_mask & ((flags & MAT_FLAG_4x4) ? 0xFFFFu : 0x1FFu);
  if (static_cast<size_t>(std::popcount(counted)) != values.size()) {
    throw std::invalid_argument("one value per used element");
  }
  Bytes b{OUT_OPCODE_SET_OBJECT_MATRIX};
  put_u16(b, id);
  b.push_back(flags);
  put_u16(b, used_mask);
  for (float v : values) put_f32_le(b, v);
  return b;
}

Bytes set_vec(uint16_t id, uint8_t vec_type, float x, float y, float z, float sprite_w, float sprite_h) {
  Bytes b{OUT_OPCODE_SET_OBJECT_VEC};
  put_u16(b, id);
  b.push_back(vec_type);
  for (float v : {x, y, z}) put_f32_le(b, v);
  if (vec_type == 2) {
    put_f32_le(b, sprite_w);
    put_f32_le(b, sprite_h);
  }
  return b;
}

Bytes geometry_data(const std::vector<float>& xyz, const std::vector<float>& uvs, const std::vector<uint16_t>& indices) {
  Bytes b;
  put_u16(b, static_cast<unsigned>(xyz.size() / 3));
  // The top bit of the index count says that UVs follow, so 36 indices with UVs give 0x8024. The
  // count itself must therefore stay below 0x8000.
  put_u16(b, static_cast<unsigned>(indices.size()) | (uvs.empty() ? 0u : 0x8000u));
  for (float v : xyz) put_f32_le(b, v);
  for (float v : uvs) put_f32_le(b, v);
  for (uint16_t i : indices) put_u16(b, i);
  return b;
}

Bytes set_geometry(uint16_t id, uint16_t light_id, const Bytes& data) {
  if (data.size() > 0xFFFF) throw std::invalid_argument("inline geometry longer than 65535 bytes");
  Bytes b{OUT_OPCODE_SET_GEOMETRY};
  put_u16(b, id);
  put_u16(b, light_id);
  put_u16(b, static_cast<unsigned>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes user_texture(uint8_t slot, uint8_t flags, uint8_t target, uint16_t w, uint16_t h) {
  Bytes b{OUT_OPCODE_USER_TEXTURE, slot, flags, target};
  put_u16(b, w);
  put_u16(b, h);
  return b;
}

Bytes set_animator_small(uint16_t obj, uint16_t animator, uint8_t type, uint8_t flags, uint8_t skip,
                         double delta, double limit) {
  Bytes b{OUT_OPCODE_SET_ANIMATOR};
  put_u16(b, obj);
  put_u16(b, animator);
  b.push_back(type);
  // SMALL is forced on because both values below are written as fx16.
  b.push_back(static_cast<uint8_t>(flags | ANIM_FLAG_SMALL));
  b.push_back(skip);
  put_fx(b, delta);
  put_fx(b, limit);
  return b;
}

Bytes enable_device(uint8_t device, uint8_t enable, uint8_t value) {
  return Bytes{OUT_OPCODE_ENABLE_DEVICE, device, enable, value};
}

Bytes fill_chunk(uint8_t opcode, int flags, int index, bool last, const Bytes& payload, bool newer_header) {
  Bytes b{opcode};
  if (newer_header) {
    put_u16(b, static_cast<unsigned>(flags));
  } else {
    // The older header has room for the low eight flag bits only.
    b.push_back(static_cast<uint8_t>(flags));
  }
  // The index has 15 bits and the top bit marks the last chunk: index 3 as the last one gives
  // 0x8003.
  put_u16(b, static_cast<unsigned>(index & 0x7FFF) | (last ? 0x8000u : 0u));
  put_u16(b, static_cast<unsigned>(payload.size()));
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes zlib_block(uint8_t index, bool reset, const Bytes& compressed) {
  // The length must fit in 14 bits, clear of the reset mark in the top bit; 100 bytes with a reset
  // give 0x8064.
  if (compressed.size() > 0x3FFF) throw std::invalid_argument("compressed block longer than 16383 bytes");
  Bytes b{OUT_OPCODE_ZLIB, index};
  put_u16(b, static_cast<unsigned>(compressed.size()) | (reset ? 0x8000u : 0u));
  b.insert(b.end(), compressed.begin(), compressed.end());
  return b;
}

struct Deflater::State {
  // Zeroed allocator fields make zlib use its default allocator, so they must be null before
  // `deflateInit2`.
  z_stream z{};
};

Deflater::Deflater() : state_(std::make_unique<State>()) {
  if (deflateInit2(&state_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 14, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
}

Deflater::~Deflater() { deflateEnd(&state_->z); }

// The stream's history carries over between calls, so a block can refer back to earlier ones and
// the blocks must be inflated in the same order. Only the first begins with the zlib header.
Bytes Deflater::compress(const Bytes& plain) {
  z_stream& z = state_->z;
  Bytes out(deflateBound(&z, plain.size()) + 64);
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // A second flush with nothing new to compress returns Z_BUF_ERROR, so empty input after an
  // earlier block throws.
  if (deflate(&z, Z_SYNC_FLUSH) != Z_OK || z.avail_in != 0) throw std::runtime_error("deflate failed");
  out.resize(out.size() - z.avail_out);
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

namespace {

// Delta and limit take two bytes each as fx16 or four as floats. With the acceleration that makes
// 6 or 12 bytes.
void put_animator_values(Bytes& b, bool small, bool quad, double delta, double limit, double ddelta) {
  for (const double v : {delta, limit}) small ? put_fx(b, v) : put_f32_le(b, static_cast<float>(v));
  if (quad) small ? put_fx(b, ddelta) : put_f32_le(b, static_cast<float>(ddelta));
}

}  // namespace

Bytes set_animator(uint16_t obj, uint16_t animator, uint8_t type, uint8_t flags, uint8_t skip, double delta,
                   double limit, double ddelta) {
  Bytes b{OUT_OPCODE_SET_ANIMATOR};
  put_u16(b, obj);
  put_u16(b, animator);
  b.push_back(type);
  b.push_back(flags);
  const bool small = flags & ANIM_FLAG_SMALL;
  // With neither flag the command ends here at 7 bytes, without even the skip byte. SMALL wins
  // when both are set: 12 bytes in all, or 14 with QUAD.
  if (!small && !(flags & ANIM_FLAG_FULL)) return b;
  b.push_back(skip);
  put_animator_values(b, small, flags & ANIM_FLAG_QUAD, delta, limit, ddelta);
  return b;
}

Bytes update_animators(uint16_t first, uint16_t last, uint8_t flags, uint8_t skip, double delta, double limit,
                       double ddelta) {
  Bytes b{OUT_OPCODE_UPDATE_ANIMATORS};
  put_u16(b, first);
  put_u16(b, last);
  // Skip and values are written whatever the flags, unlike in `set_animator`, and FULL is not
  // consulted: without QUAD the command is 11 bytes with SMALL and 15 otherwise.
  b.push_back(flags);
  b.push_back(skip);
  put_animator_values(b, flags & ANIM_FLAG_SMALL, flags & ANIM_FLAG_QUAD, delta, limit, ddelta);
  return b;
}

}  // namespace ostrelws::phone
