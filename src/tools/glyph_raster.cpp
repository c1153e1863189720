/*
 * Renders the requested character codes of a font file through FreeType into plain 8-bit coverage
 * images with whole-pixel metrics. rasterise_glyphs opens the library and the face, sets the size,
 * then calls render_code for each code in range order; copy_coverage brings the bitmap to one
 * common form. FreeType errors go through check, which throws, and the smart pointers then release
 * the face and the library.
 */
#include "tools/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <fmt/format.h>

#include <memory>
#include <stdexcept>

namespace ostrelws {
namespace {

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// Debian's FreeType carries no error strings; the two a user meets get words.
void check(FT_Error error, const std::string& what) {
  if (error == 0) return;
  if (error == FT_Err_Cannot_Open_Resource) throw std::runtime_error(what + ": cannot open the file");
  if (error == FT_Err_Unknown_File_Format) throw std::runtime_error(what + ": not a font format FreeType reads");
  throw std::runtime_error(fmt::format("{}: FreeType error {}", what, error));
}

// Copies a rendered bitmap as 0..255 coverage. Anything but plain top-down 8-bit grey
// (embedded mono or 2/4-bit bitmaps) is converted first.
void copy_coverage(FT_Library library, const FT_Bitmap& source, RasterGlyph& glyph) {
  FT_Bitmap converted;
  FT_Bitmap_Init(&converted);
  const FT_Bitmap* bitmap = &source;
  if (source.pixel_mode != FT_PIXEL_MODE_GRAY || source.pitch < 0) {
    const FT_Error error = FT_Bitmap_Convert(library, &source, &converted, 1);
    // check throws on an error, so the target bitmap has to be released before it.
    if (error != 0) FT_Bitmap_Done(library, &converted);
    check(error, "converting a glyph bitmap");
    bitmap = &converted;
  }
  glyph.width = static_cast<int>(bitmap->width);
  glyph.rows = static_cast<int>(bitmap->rows);
  // Stretches the bitmap's own grey scale to 0..255, rounding to nearest: with 4 levels max_grey
  // is 3, and a 2 becomes (510 + 1) / 3 = 170. With 256 levels the values stay as they are.
  const int max_grey = bitmap->num_grays > 1 ? bitmap->num_grays - 1 : 1;
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
  for (int y = 0; y < glyph.rows; ++y) {
    // Rows are pitch bytes apart, which can be more than the width because of padding.
    const unsigned char* row = bitmap->buffer + static_cast<std::ptrdiff_t>(y) * bitmap->pitch;
    for (int x = 0; x < glyph.width; ++x) {
      glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] =
          static_cast<uint8_t>((row[x] * 255 + max_grey / 2) / max_grey);
    }
  }
  FT_Bitmap_Done(library, &converted);
}

RasterGlyph render_code(FT_Library library, FT_Face face, uint32_t code) {
  RasterGlyph glyph;
  glyph.code = code;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // FreeType returns index 0 for a code the font does not map. The empty glyph is still returned,
  // so the list keeps one entry per code.
  if (index == 0) return glyph;
  glyph.present = true;
  check(FT_Load_Glyph(face, index, FT_LOAD_DEFAULT), fmt::format("loading glyph U+{:04X}", code));
  check(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), fmt::format("rendering glyph U+{:04X}", code));
  const FT_GlyphSlot slot = face->glyph;
  glyph.bitmap_left = slot->bitmap_left;
  glyph.bitmap_top = slot->bitmap_top;
  // Advances are in 1/64 pixel; adding 32 rounds to nearest: 480 (7.5 pixels) gives 512 >> 6 = 8.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // The face has one glyph slot that the next load overwrites, so the pixels are copied out now.
  copy_coverage(library, slot->bitmap, glyph);
  return glyph;
}

}  // namespace

RasterFont rasterise_glyphs(const std::filesystem::path& font_file, int pixel_size,
                            const std::vector<CodeRange>& ranges) {
  FT_Library raw_library = nullptr;
  check(FT_Init_FreeType(&raw_library), "starting FreeType");
  const LibraryPtr library(raw_library);
  FT_Face raw_face = nullptr;
  check(FT_New_Face(library.get(), font_file.c_str(), 0, &raw_face),
        fmt::format("opening font {}", font_file.string()));
  // Declared after the library so that it is destroyed first; FT_Done_FreeType also frees the
  // library's faces, and closing one afterwards would touch freed memory.
  const FacePtr face(raw_face);
  // A width of 0 tells FreeType to use the same value as the height.
  check(FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixel_size)),
        fmt::format("setting pixel size {}", pixel_size));

  RasterFont font;
  const FT_Size_Metrics& metrics = face->size->metrics;
  font.ascender = static_cast<int>((metrics.ascender + 63) >> 6);
  // The shift rounds towards minus infinity: -200 (-3.125 pixels) becomes -4, so the line keeps
  // room for the lowest partial row.
  font.descender = static_cast<int>(metrics.descender >> 6);
  for (const CodeRange& range : ranges) {
    // The counter is wider than range.last: a 16-bit one would wrap from 0xFFFF to 0 and never end
    // the loop.
    for (uint32_t code = range.first; code <= range.last; ++code) {
      font.glyphs.push_back(render_code(library.get(), face.get(), code));
    }
  }
  return font;
}

}  // namespace ostrelws
