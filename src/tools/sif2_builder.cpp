/*
 * Lays out a SIF2 font as header, code ranges, one fixed-size record per glyph and then the
 * bitmaps. build_sif2 checks the options, rasterises the outline font and passes the glyphs to
 * assemble_sif2. That measures a line top and height shared by the whole font, then walks the
 * glyphs once, gathering records and bitmaps side by side, since the records come first in the
 * file but hold offsets into what follows. Records carry no character code, so glyph order must
 * match range order throughout.
 */
#include "tools/sif2_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base/byte_writers.h"
#include "tools/sif2_pack.h"
#include "tools/sif2_rle.h"

namespace ostrelws {
namespace {

constexpr std::array<uint8_t, 4> SIF2_MAGIC = {'S', 'I', 'F', '2'};
constexpr std::size_t HEADER_BYTES = 8;
constexpr std::size_t RANGE_BYTES = 4;
constexpr std::size_t RECORD_BYTES = 8;
constexpr std::size_t MAX_DATA_OFFSET = 0xFFFF;
constexpr int MAX_U8 = 255;

// File position just past the last record, where the bitmaps start. The default ranges hold 95 +
// 96 = 191 codes, giving 8 + 4 x 2 + 8 x 191 = 1544.
std::size_t records_end(const std::vector<CodeRange>& ranges) {
  return HEADER_BYTES + RANGE_BYTES * ranges.size() + RECORD_BYTES * code_count(ranges);
}

// With a single range the last accepted count is 8190 codes: 8 + 4 + 8 x 8190 = 65532, while one
// more gives 65540.
void check_layout(const std::vector<CodeRange>& ranges, int bpp) {
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) {
    throw std::invalid_argument(fmt::format("bits per pixel {} is not 1, 2, 4 or 8", bpp));
  }
  if (ranges.empty() || ranges.size() > 255) {
    throw std::invalid_argument("a font needs 1 to 255 code ranges");
  }
  if (records_end(ranges) > MAX_DATA_OFFSET) {
    throw std::invalid_argument(fmt::format(
        "{} glyph records leave no room for bitmaps below the 16-bit data offset limit",
        code_count(ranges)));
  }
}

// False for glyphs such as a space, which may still have an advance.
bool has_bitmap(const RasterGlyph& glyph) { return glyph.width > 0 && glyph.rows > 0; }

// The line top sits at the ascender, raised for any glyph that reaches above it so that
// no bitmap starts above the line.
int line_top(const RasterFont& font) {
  int top = font.ascender;
  for (const RasterGlyph& glyph : font.glyphs) {
    if (has_bitmap(glyph)) top = std::max(top, glyph.bitmap_top);
  }
  return top;
}

// Reaches from the line top to the descender, or lower if a bitmap does. With top 12 and descender
// -3 the height is 15, but a glyph of 7 rows starting 2 above the baseline ends at 12 - 2 + 7 = 17
// and raises it to 17.
int line_height(const RasterFont& font, int top) {
  int height = top - font.descender;
  for (const RasterGlyph& glyph : font.glyphs) {
    if (has_bitmap(glyph)) height = std::max(height, top - glyph.bitmap_top + glyph.rows);
  }
  return height;
}

struct Record {
  int w = 0;
  int h = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  bool rle = false;
  std::size_t data_offset = 0;
};

void put_record(Bytes& out, const Record& record) {
  put_le(out, record.w, 1);
  put_le(out, record.h, 1);
  // left and top may be negative; the cast keeps the two's complement pattern, so the low byte of
  // -2 is 0xFE.
  put_le(out, static_cast<uint64_t>(record.left), 1);
  put_le(out, static_cast<uint64_t>(record.top), 1);
  put_le(out, record.advance, 1);
  put_le(out, record.rle ? 1 : 0, 1);
  put_le(out, record.data_offset, 2);
}

// Metrics of one glyph fitted into the record's byte fields; false when something was cut.
bool fit_metrics(const RasterGlyph& glyph, int top, Record& record) {
  // Rows from the line top down to the bitmap's first row. A glyph without pixels gets 0, so its
  // bitmap_top cannot mark it as clipped.
  const int wanted_top = has_bitmap(glyph) ? top - glyph.bitmap_top : 0;
  record.w = has_bitmap(glyph) ? std::min(glyph.width, MAX_U8) : 0;
  record.h = has_bitmap(glyph) ? std::min(glyph.rows, MAX_U8) : 0;
  record.left = std::clamp(glyph.bitmap_left, -128, 127);
  record.top = std::clamp(wanted_top, -128, 127);
  record.advance = std::clamp(glyph.advance, 0, MAX_U8);
  // Size is compared only for glyphs with a bitmap; left, top and advance count for blank ones
  // too. An advance of 300 is stored as 255 and returns false.
  return (record.w == 0 || (record.w == glyph.width && record.h == glyph.rows)) &&
         record.left == glyph.bitmap_left && record.top == wanted_top && record.advance == glyph.advance;
}

}  // namespace

Sif2BuildResult assemble_sif2(const RasterFont& font, const std::vector<CodeRange>& ranges, int bpp) {
  check_layout(ranges, bpp);
  if (font.glyphs.size() != code_count(ranges)) {
    throw std::invalid_argument(fmt::format("{} glyphs for {} codes", font.glyphs.size(), code_count(ranges)));
  }
  Sif2BuildResult result;
  const int top = line_top(font);
  result.max_height = std::min(line_height(font, top), MAX_U8);

  Bytes& file = result.file;
  file.assign(SIF2_MAGIC.begin(), SIF2_MAGIC.end());
  put_le(file, result.max_height, 1);
  put_le(file, 0, 1);
  put_le(file, bpp, 1);
  put_le(file, ranges.size(), 1);
  for (const CodeRange& range : ranges) {
    put_le(file, range.first, 2);
    put_le(file, range.last, 2);
  }

  Bytes bitmaps;
  std::vector<Record> records;
  const std::size_t data_start = records_end(ranges);
  for (const RasterGlyph& glyph : font.glyphs) {
    // Signs are tested before the casts, as a negative size would turn into a huge unsigned one.
    // The exact coverage size keeps pack_coverage within the buffer.
    if (glyph.width < 0 || glyph.rows < 0 ||
        glyph.coverage.size() != static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows)) {
      throw std::invalid_argument(fmt::format("glyph U+{:04X} has no {} x {} coverage", glyph.code,
                                              glyph.width, glyph.rows));
    }
    Record record;
    // A missing code still gets its record below; dropping it would shift every later glyph to the
    // wrong code.
    if (!glyph.present) result.missing_codes.push_back(glyph.code);
    if (!fit_metrics(glyph, top, record)) result.clipped_codes.push_back(glyph.code);
    if (record.w > 0 && record.h > 0) {
      record.data_offset = data_start + bitmaps.size();
      // Only the start of a bitmap must fit 16 bits, so the last one may run past byte 65535.
      if (record.data_offset > MAX_DATA_OFFSET) {
        throw std::runtime_error(fmt::format(
            "bitmap of glyph U+{:04X} would start at byte {}, beyond the 16-bit data offset "
            "(65535): use fewer code ranges, a smaller pixel size or fewer bits per pixel",
            glyph.code, record.data_offset));
      }
      // The stride stays the full glyph width even when record.w was cut: a glyph 300 wide gives
      // the first 255 pixels of each 300-byte row.
      const Bytes packed = pack_coverage(glyph.coverage.data(), record.w, record.h,
                                         static_cast<std::size_t>(glyph.width), bpp);
      const Bytes encoded = rle_encode(packed);
      // A tie stays raw. Four equal packed bytes shrink to a tag and a value, while a single byte
      // would grow to two.
      record.rle = encoded.size() < packed.size();
      const Bytes& chosen = record.rle ? encoded : packed;
      bitmaps.insert(bitmaps.end(), chosen.begin(), chosen.end());
      ++result.drawn_glyphs;
      if (record.rle) ++result.rle_glyphs;
    }
    records.push_back(record);
  }
  for (const Record& record : records) put_record(file, record);
  file.insert(file.end(), bitmaps.begin(), bitmaps.end());
  return result;
}

Sif2BuildResult build_sif2(const std::filesystem::path& font_file, const Sif2BuildOptions& options) {
  if (options.pixel_size < 1 || options.pixel_size > SIF2_MAX_PIXEL_SIZE) {
    throw std::invalid_argument(fmt::format("pixel size {} is not within 1..{}", options.pixel_size,
                                            SIF2_MAX_PIXEL_SIZE));
  }
  // Repeats the check made in assemble_sif2 so that bad ranges or depth fail before the font is
  // rasterised.
  check_layout(options.ranges, options.bpp);
  return assemble_sif2(rasterise_glyphs(font_file, options.pixel_size, options.ranges),
                       options.ranges, options.bpp);
}

}  // namespace ostrelws
