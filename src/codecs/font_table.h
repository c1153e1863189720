#pragma once
// The glyph-table picture of a font (printable ASCII, 16 columns, hex labels), as the
// cache preview and the cache inspector show it.
#include <filesystem>

#include "codecs/sif2_font.h"

namespace ostrelws {

// Saves the table as PNG at output_path and returns true; false (with a printed warning)
// when the font has nothing printable to draw. Throws when the picture cannot be saved.
bool render_font_table(Sif2Font& font, const std::filesystem::path& output_path);

}  // namespace ostrelws
