/*
 * Draws the font's glyphs for codes 32 to 126 into a 16-column grid and saves it as PNG. The
 * glyphs are collected first, their largest width and height then help fix one cell size, and each
 * glyph is centred above a strip with its hex code. Codes the font lacks leave no gap, since cells
 * follow the collected list.
 */
#include "codecs/font_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "codecs/label_font.h"
#include "codecs/png_codec.h"
#include "codecs/rgba_image.h"

namespace ostrelws {
namespace {

constexpr uint32_t FIRST_CODE = 32;
constexpr uint32_t LAST_CODE = 126;
constexpr int COLUMNS = 16;
constexpr int LABEL_STRIP = LABEL_PX + 10;
constexpr int MARGIN = 6;
// Multiplying before dividing keeps the factor 1.4 in integer arithmetic; 14 / 10 on its own would
// be 1.
constexpr int MIN_LABEL_WIDTH = LABEL_PX * 14 / 10;
constexpr int BUILTIN_LABEL_WIDTH = LABEL_PX * 16 / 10;
constexpr int LABEL_PADDING = 18;

constexpr Rgba BACKGROUND{50, 50, 50, 255};
constexpr Rgba GLYPH_INK{255, 255, 255, 255};
constexpr Rgba GLYPH_FRAME{100, 100, 100, 255};
constexpr Rgba STRIP_FRAME{80, 80, 80, 255};
constexpr Rgba STRIP_FILL{40, 40, 40, 255};
constexpr Rgba LABEL_INK{220, 220, 220, 255};

void save(const std::filesystem::path& path, const std::string& png) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffer, so the test after it also sees write errors that surface only
  // then, as well as a failed open.
  out.close();
  if (!out) throw std::runtime_error(fmt::format("could not write {}", path.string()));
}

}  // namespace

bool render_font_table(Sif2Font& font, const std::filesystem::path& output_path, const FontTableLog& log) {
  if (font.glyphs.empty()) {
    log("WARN: Font has no glyphs.");
    return false;
  }
  std::vector<const Sif2Glyph*> drawn;
  for (auto it = font.glyphs.lower_bound(FIRST_CODE); it != font.glyphs.end() && it->first <= LAST_CODE; ++it) {
    drawn.push_back(font.get_glyph(it->first));
  }
  if (drawn.empty()) {
    log("WARN: No glyphs in 0x20-0x7E range.");
    return false;
  }
  log(fmt::format("DEBUG: Rendering font table. BPP={}, MaxH={}, Glyphs={}", font.bpp, font.max_height,
                  font.glyphs.size()));

  // Rounds up: 95 glyphs give 110 / 16 = 6 rows, and 16 give 31 / 16 = 1.
  const int rows = (static_cast<int>(drawn.size()) + COLUMNS - 1) / COLUMNS;
  const LabelFont label_font(label_font_candidates());
  int widest = 1;
  int tallest = 0;
  for (const Sif2Glyph* glyph : drawn) {
    widest = std::max(widest, glyph->w);
    tallest = std::max(tallest, glyph->h);
  }
  const int area_h = std::max({1, tallest, font.max_height});
  // One width, measured on "FF" when a TrueType font is there, serves to centre every label.
  const int label_w =
      std::max(MIN_LABEL_WIDTH, label_font.truetype() ? label_font.text_width("FF") : BUILTIN_LABEL_WIDTH);
  const int cell_w = std::max(widest + 2 * MARGIN, label_w + LABEL_PADDING);
  const int cell_h = area_h + 2 * MARGIN + LABEL_STRIP;
  RgbaImage canvas = make_rgba_image(COLUMNS * cell_w, rows * cell_h, BACKGROUND);

  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Sif2Glyph& glyph = *drawn[i];
    // Index 17 falls in column 1 of row 1. The inset of 5 leaves room for the strip and its frame,
    // which begin 2 pixels left of x.
    const int x = static_cast<int>(i % COLUMNS) * cell_w + 5;
    const int y = static_cast<int>(i / COLUMNS) * cell_h + 5;
    const int label_top = y + 2 * MARGIN + area_h;
    const int gx = x + MARGIN + std::max(0, (widest - glyph.w) / 2);
    const int gy = y + MARGIN + std::max(0, (area_h - glyph.h) / 2);
    // A glyph without a bitmap still gets its frame and label.
    if (glyph.bitmap) {
      const auto& px = glyph.bitmap->pixels;
      // all_of is also true for an empty pixel list, so a bitmap without pixels is warned about
      // too.
      if (std::all_of(px.begin(), px.end(), [](uint8_t v) { return v == 0; })) {
        log(fmt::format("WARN: Glyph {:02X} ({}x{}) has EMPTY bitmap (all zeros)!", glyph.code, glyph.w, glyph.h));
      }
      blend_mask(canvas, *glyph.bitmap, gx, gy, GLYPH_INK);
    }
    // max gives a glyph of zero width or height a visible frame.
    outline_rect(canvas, gx - 2, gy - 2, gx + std::max(1, glyph.w) + 1, gy + std::max(1, glyph.h) + 1, GLYPH_FRAME);
    fill_rect(canvas, x - 2, label_top, x + cell_w - 7, y + cell_h - 7, STRIP_FILL);
    outline_rect(canvas, x - 2, label_top, x + cell_w - 7, y + cell_h - 7, STRIP_FRAME);
    label_font.draw(canvas, x + std::max(0, (cell_w - label_w) / 2), label_top + 2, fmt::format("{:02X}", glyph.code),
                    LABEL_INK);
  }

  save(output_path, encode_png_rgba(canvas.pixels.data(), canvas.w, canvas.h));
  log(fmt::format("DEBUG: Saved font table to {}", output_path.string()));
  return true;
}

}  // namespace ostrelws
