#pragma once
// The hex labels of the glyph table: a TrueType face at the label height when one loads,
// else the image library's built-in stroke font, scaled to the same height.
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "codecs/rgba_image.h"

namespace ostrelws {

inline constexpr int LABEL_PX = 22;

// DejaVuSansMono.ttf, DejaVuSans.ttf, Arial.ttf wherever they are found in the usual
// font folders, in that order of preference.
const std::vector<std::filesystem::path>& label_font_candidates();

class LabelFont {
 public:
  // The first candidate FreeType loads at LABEL_PX, else the built-in font.
  explicit LabelFont(const std::vector<std::filesystem::path>& candidates);
  ~LabelFont();
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;

  bool truetype() const { return face_ != nullptr; }
  // Pen advance of the text; 0 with the built-in font, whose width is fixed by the table.
  int text_width(std::string_view text) const;
  // Ink in `colour` with the text's top-left at (x, y).
  void draw(RgbaImage& image, int x, int y, std::string_view text, Rgba colour) const;

 private:
  struct Face;
  std::unique_ptr<Face> face_;
};

}  // namespace ostrelws
