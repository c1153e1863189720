#pragma once
// Turns a persisted asset cache into pictures: cached images as PNG and cached SIF2 fonts
// as glyph tables, in the folder "inspected" inside the cache folder.
#include <filesystem>

namespace ostrelws {

// Reports each file on standard output; a file that fails is reported and skipped.
// False when `directory` is not a folder.
bool inspect_dir(const std::filesystem::path& directory);

}  // namespace ostrelws
