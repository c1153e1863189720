#pragma once
// Fonts the tools' tests build from: DejaVu comes with the build's Debian packages.
#include <filesystem>
#include <string>

#include "base/bytes.h"

namespace ostrelws::test {

inline const std::filesystem::path DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string as_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace ostrelws::test
