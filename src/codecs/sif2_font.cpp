/*
 * Parses a SIF2 bitmap font and unpacks its glyphs on demand. The data is an 8-byte header, then
 * 4-byte code ranges, then one 8-byte record per code, with bitmaps found by offset. The
 * constructor reads the records and keeps the bytes, since get_glyph decodes from them at the
 * first request and stores the result in the glyph. Short data or a wrong magic leaves parse_error
 * set and no glyphs, whereas counts that exceed the data throw.
 */
#include "codecs/sif2_font.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "codecs/string_bytes.h"
#include "base/byte_readers.h"
#include "base/util.h"

namespace ostrelws {
namespace {

constexpr std::string_view SIF2_MAGIC = "SIF2";
constexpr std::size_t HEADER_SIZE = 8;
constexpr std::size_t RANGE_SIZE = 4;
constexpr std::size_t RECORD_SIZE = 8;

// A byte string quoted as b'..', with escapes for quotes and for what is not printable.
std::string quoted_bytes(std::string_view raw) {
  // Double quotes are used only when the text holds a single quote and no double one: it's is
  // shown as b"it's".
  const bool double_quoted = raw.find('\'') != std::string_view::npos && raw.find('"') == std::string_view::npos;
  const char quote = double_quoted ? '"' : '\'';
  std::string out = fmt::format("b{}", quote);
  for (const unsigned char c : raw) {
    if (c == '\\' || c == quote) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

// 8-bit grey of every value a pixel of `bpp` bits can hold; a pixel is cut from a single
// byte, so no value exceeds 255.
std::array<uint8_t, 256> grey_levels(int bpp) {
  // Needs bpp of at least 1, as top would otherwise be 0; _decode_bitmap returns earlier for 0.
  // With 2 bits the levels are 0, 85, 170 and 255.
  std::array<uint8_t, 256> grey{};
  const double top = std::ldexp(1.0, bpp) - 1.0;
  const unsigned mask = bpp >= 8 ? 0xFFu : (1u << bpp) - 1u;
  for (unsigned v = 0; v <= mask; ++v) grey[v] = static_cast<uint8_t>(std::lround(v * 255.0 / top));
  return grey;
}

// Run-length expansion until `packed_size` bytes are out or the input ends.
std::string expand_rle(std::string_view in, std::size_t packed_size) {
  std::string out;
  out.reserve(packed_size);
  std::size_t i = 0;
  while (out.size() < packed_size && i < in.size()) {
    const auto tag = static_cast<uint8_t>(in[i++]);
    // The top bit of the tag tells a run from literals, and the low seven bits hold the count less
    // one. 82 FF gives three bytes FF; 01 AA BB gives AA BB.
    const std::size_t count = (tag & 0x7Fu) + 1u;
    if (tag & 0x80u) {
      // A run tag without its value byte ends the expansion; literals cut short give what is left.
      if (i >= in.size()) break;
      out.append(count, in[i++]);
    } else {
      const std::size_t n = std::min(count, in.size() - i);
      out.append(in.substr(i, n));
      i += n;
    }
  }
  // The last run or literal block may overshoot by up to 127 bytes.
  if (out.size() > packed_size) out.resize(packed_size);
  return out;
}

}  // namespace

Sif2Font::Sif2Font(std::string bytes) : data(std::move(bytes)) {
  if (data.size() < HEADER_SIZE) {
    parse_error = fmt::format("SIF2 PARSE ERROR: Data too short ({} bytes)", data.size());
    return;
  }
  const std::string_view magic = std::string_view(data).substr(0, 4);
  if (magic != SIF2_MAGIC) {
    parse_error =
        fmt::format("SIF2 PARSE ERROR: Invalid magic {} (hex={})", quoted_bytes(magic), to_hex(bytes_of(magic)));
    return;
  }
  // A view into the member data, not the moved-from parameter, so the bytes stay put while the
  // records are read.
  const ByteView b = bytes_of(data);
  const int height = _u8(b, 4);
  const int bits = _u8(b, 6);
  const std::size_t range_count = _u8(b, 7);

  // Every record is counted against the data before any is stored, so a header that
  // promises more than the file holds allocates nothing.
  const std::size_t records_at = HEADER_SIZE + RANGE_SIZE * range_count;
  if (records_at > data.size()) {
    throw std::runtime_error(fmt::format("SIF2 header declares {} ranges beyond the {} bytes of data", range_count,
                                         data.size()));
  }
  std::size_t record_count = 0;
  for (std::size_t r = 0; r < range_count; ++r) {
    const uint32_t first = _u16_le(b, HEADER_SIZE + RANGE_SIZE * r);
    const uint32_t last = _u16_le(b, HEADER_SIZE + RANGE_SIZE * r + 2);
    // A range with first above last has no records. The storing loop below skips it too, which
    // keeps the record positions in step.
    if (first <= last) record_count += last - first + 1;
  }
  // The check above keeps the subtraction from wrapping. One range of three codes puts the records
  // at 12 and needs 24 bytes more: 36 bytes pass, while 35 leave room for only two records and
  // throw.
  if (record_count > (data.size() - records_at) / RECORD_SIZE) {
    throw std::runtime_error(fmt::format("SIF2 header declares {} glyph records beyond the {} bytes of data",
                                         record_count, data.size()));
  }

  max_height = height;
  bpp = bits;
  // Records carry no code of their own; their position alone ties them to the codes of the ranges,
  // in order.
  std::size_t at = records_at;
  for (std::size_t r = 0; r < range_count; ++r) {
    const uint32_t first = _u16_le(b, HEADER_SIZE + RANGE_SIZE * r);
    const uint32_t last = _u16_le(b, HEADER_SIZE + RANGE_SIZE * r + 2);
    // The counter is wider than the 16-bit limits, so the loop also ends when last is 0xFFFF.
    for (uint32_t code = first; code <= last; ++code, at += RECORD_SIZE) {
      // When ranges overlap, the later record replaces the earlier. left and top are signed, so
      // 0xFE means -2. data_offset counts from the start of the whole data, not from the end of
      // the records.
      glyphs.insert_or_assign(code, Sif2Glyph{.code = code,
                                              .w = _u8(b, at),
                                              .h = _u8(b, at + 1),
                                              .left = static_cast<int8_t>(_u8(b, at + 2)),
                                              .top = static_cast<int8_t>(_u8(b, at + 3)),
                                              .advance = _u8(b, at + 4),
                                              .rle = _u8(b, at + 5) != 0,
                                              .data_offset = _u16_le(b, at + 6),
                                              .decoded = false,
                                              .bitmap = std::nullopt});
    }
  }
}

// The pointer leads into the font's own table and must not outlive the font. The first request for
// a code writes to its glyph, so threads sharing a font need a lock.
const Sif2Glyph* Sif2Font::get_glyph(uint32_t char_code) {
  const auto it = glyphs.find(char_code);
  if (it == glyphs.end()) return nullptr;
  Sif2Glyph& glyph = it->second;
  // The flag is separate from the bitmap so that a glyph without one, such as an empty space, is
  // not decoded again.
  if (!glyph.decoded) {
    glyph.bitmap = _decode_bitmap(glyph);
    glyph.decoded = true;
  }
  return &glyph;
}

std::optional<GreyBitmap> Sif2Font::_decode_bitmap(const Sif2Glyph& glyph) const {
  if (glyph.w <= 0 || glyph.h <= 0) return std::nullopt;
  GreyBitmap bitmap{glyph.w, glyph.h, std::vector<uint8_t>(static_cast<std::size_t>(glyph.w) * glyph.h, 0)};
  // Zero bits give a blank bitmap, and the divisions by bpp below are never reached.
  if (bpp == 0) return bitmap;

  const std::size_t row_size = (static_cast<std::size_t>(glyph.w) * bpp + 7) / 8;
  // An upper limit for the packed bytes: rows as laid out below never need more than row_size.
  // With 3 bits and 9 pixels, row_size is 4 but row_bytes is 3.
  const std::size_t packed_size = row_size * glyph.h;
  // substr throws when the offset lies past the end, so such a glyph gets an empty view and stays
  // blank.
  const std::string_view tail =
      glyph.data_offset < data.size() ? std::string_view(data).substr(glyph.data_offset) : std::string_view{};
  // Declared outside the branch because packed may point into it until the last pixel is read.
  std::string expanded;
  std::string_view packed = tail.substr(0, packed_size);
  if (glyph.rle) {
    expanded = expand_rle(tail, packed_size);
    packed = expanded;
  }

  // A pixel never straddles two bytes: a byte holds as many pixels as start below bit 8,
  // and a row ends at the last byte it used.
  const std::size_t per_byte = bpp >= 8 ? 1 : (8 + bpp - 1) / bpp;
  // With 3 bits, pixels start at bits 0, 3 and 6, so a byte holds three and the third has only two
  // bits left. Five pixels then take two bytes.
  const std::size_t row_bytes = (glyph.w + per_byte - 1) / per_byte;
  const unsigned mask = bpp >= 8 ? 0xFFu : (1u << bpp) - 1u;
  const std::array<uint8_t, 256> grey = grey_levels(bpp);
  for (int row = 0; row < glyph.h; ++row) {
    const std::size_t row_at = row * row_bytes;
    uint8_t* out = &bitmap.pixels[static_cast<std::size_t>(row) * glyph.w];
    for (int x = 0; x < glyph.w; ++x) {
      const std::size_t at = row_at + x / per_byte;
      // Missing bytes stay 0, and every later pixel lies further on.
      if (at >= packed.size()) return bitmap;
      // The leftmost pixel sits in the lowest bits: at 2 bits, byte 0xE4 gives the values 0, 1, 2,
      // 3 from left to right.
      const unsigned shift = static_cast<unsigned>(x % per_byte) * static_cast<unsigned>(bpp);
      out[x] = grey[(static_cast<uint8_t>(packed[at]) >> shift) & mask];
    }
  }
  return bitmap;
}

}  // namespace ostrelws
