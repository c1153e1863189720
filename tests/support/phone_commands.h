#pragma once
// Builders of phone-to-glasses commands, as the phone SDK writes them, for tests, benchmarks
// and scripted sessions.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace ostrelws::phone {

// 12.4 fixed point as sent on the link.
int16_t fx(double v);

Bytes add_object(int obj_type, uint16_t id, uint16_t after);
Bytes remove_object(uint16_t id);
Bytes set_color(uint16_t id, uint32_t argb);
Bytes set_xy(uint16_t id, double x, double y);
Bytes set_rect(uint16_t id, double w, double h, double radius, uint8_t flags);
Bytes set_text(uint16_t id, uint8_t font_slot, double scale, uint8_t align, std::string_view utf8);
Bytes set_points_8(uint16_t id, std::initializer_list<std::pair<double, double>> points);
Bytes set_pen(uint16_t id, uint8_t shape, uint8_t line_style, double size);
Bytes set_radial(uint16_t id, double rx, double ry, double a0, double a1);
Bytes set_grad(uint16_t id, double size, uint32_t argb2, double angle, uint8_t flags);
Bytes set_texture(uint16_t id, uint8_t slot, uint8_t flags, uint16_t sx, uint16_t sy, uint16_t w, uint16_t h);
// Values are the transmitted elements in increasing bit order of `used_mask`.
Bytes set_matrix(uint16_t id, uint8_t flags, uint16_t used_mask, std::initializer_list<float> values);
// Type 2 carries a sprite size as well.
Bytes set_vec(uint16_t id, uint8_t vec_type, float x, float y, float z, float sprite_w = 0, float sprite_h = 0);
// Inline mesh data as SET_GEOMETRY carries it (the cached blob's layout without the CRC).
Bytes geometry_data(const std::vector<float>& xyz, const std::vector<float>& uvs, const std::vector<uint16_t>& indices);
// Empty data means the mesh comes from the cache.
Bytes set_geometry(uint16_t id, uint16_t light_id, const Bytes& data);
Bytes user_texture(uint8_t slot, uint8_t flags, uint8_t target, uint16_t w, uint16_t h);
// SET_ANIMATOR in the compact (fx16) payload form.
Bytes set_animator_small(uint16_t obj, uint16_t animator, uint8_t type, uint8_t flags, uint8_t skip,
                         double delta, double limit);
Bytes enable_device(uint8_t device, uint8_t enable, uint8_t value);

// One chunk of a fill-packet transfer, in the older (8-bit flags) or newer header.
Bytes fill_chunk(uint8_t opcode, int flags, int index, bool last, const Bytes& payload, bool newer_header);

// A ZLIB command around already compressed bytes.
Bytes zlib_block(uint8_t index, bool reset, const Bytes& compressed);

// The phone's compressor: one deflate stream (window bits 14) across blocks, each block
// ending on a sync flush so the glasses can inflate it whole.
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  Bytes compress(const Bytes& plain);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Bytes concat(std::initializer_list<Bytes> parts);

// SET_ANIMATOR with the flags byte exactly as given; the payload follows from it: fx16
// values with SMALL, floats with FULL, none with neither; the acceleration only with QUAD.
Bytes set_animator(uint16_t obj, uint16_t animator, uint8_t type, uint8_t flags, uint8_t skip = 0,
                   double delta = 0, double limit = 0, double ddelta = 0);
// UPDATE_ANIMATORS: fx16 values with SMALL, floats otherwise; the acceleration only with QUAD.
Bytes update_animators(uint16_t first, uint16_t last, uint8_t flags, uint8_t skip, double delta, double limit,
                       double ddelta = 0);

}  // namespace ostrelws::phone
