#pragma once
// The glyph-table picture of a font (printable ASCII, 16 columns, hex labels), as the
// cache preview and the cache inspector show it.
#include <filesystem>
#include <functional>
#include <string>

#include "codecs/sif2_font.h"

namespace ostrelws {

// Where the progress and warning lines go: the debug log in the server, the terminal in a tool.
using FontTableLog = std::function<void(const std::string& line)>;

// Saves the table as PNG at output_path and returns true; false (with a warning line)
// when the font has nothing printable to draw. Throws when the picture cannot be saved.
bool render_font_table(Sif2Font& font, const std::filesystem::path& output_path, const FontTableLog& log);

}  // namespace ostrelws
