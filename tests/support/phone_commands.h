#pragma once
// Builders of phone-to-glasses commands, as the phone SDK writes them, for tests, benchmarks
// and scripted sessions.
#include <cstdint>
#include <memory>
#include <string_view>

#include "protocol/bytes.h"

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

}  // namespace ostrelws::phone
