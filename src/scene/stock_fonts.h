#pragma once
// The two SIF2 fonts built into the glasses, which the phone uses without uploading.
#include <filesystem>
#include <map>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr int STOCK_FONT_SLOT_SMALL = 0;
inline constexpr int STOCK_FONT_SLOT_MEDIUM = 1;

// Slot -> font bytes for each stock font file in `dir` that reads as SIF2;
// anything else, a missing folder included, is skipped.
std::map<int, Bytes> read_stock_fonts(const std::filesystem::path& dir);

// The stock fonts beside the program, read once per process.
const std::map<int, Bytes>& load_stock_fonts();

}  // namespace ostrelws
