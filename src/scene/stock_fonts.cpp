/*
 * Reads a fixed list of font files from a folder into a map from slot to bytes, keeping a file
 * only if it is readable and starts like SIF2. Each file is judged alone, so a bad one leaves the
 * other in place. The loader does this once for the program's own folder and hands every caller
 * the same map.
 */
#include "scene/stock_fonts.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "base/util.h"

namespace ostrelws {
namespace {

constexpr std::pair<int, std::string_view> STOCK_FONT_FILES[] = {
    {STOCK_FONT_SLOT_SMALL, "stock_slot0_22px.sif2"},
    {STOCK_FONT_SLOT_MEDIUM, "stock_slot1_43px.sif2"},
};

constexpr std::string_view SIF2_MAGIC = "SIF2";
constexpr std::size_t MIN_FONT_BYTES = 8;

bool looks_like_sif2(const Bytes& data) {
  // The size test comes first, so comparing the magic cannot run past the end of a short file.
  return data.size() >= MIN_FONT_BYTES &&
         std::equal(SIF2_MAGIC.begin(), SIF2_MAGIC.end(), data.begin());
}

// Anything but a readable regular file gives nothing.
std::optional<Bytes> read_regular_file(const std::filesystem::path& path) {
  // With an error code, a failed file check gives false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

}  // namespace

std::map<int, Bytes> read_stock_fonts(const std::filesystem::path& dir) {
  std::map<int, Bytes> fonts;
  for (const auto& [slot, name] : STOCK_FONT_FILES) {
    std::optional<Bytes> data = read_regular_file(dir / name);
    if (data && looks_like_sif2(*data)) fonts.emplace(slot, std::move(*data));
  }
  return fonts;
}

const std::map<int, Bytes>& load_stock_fonts() {
  // A scene without stock fonts still works, so a failure only leaves the map empty.
  static const std::map<int, Bytes> fonts = []() -> std::map<int, Bytes> {
    // An exception leaving the initialiser would reach the caller and make the next call try
    // again. Caught here, it settles on an empty map for the rest of the process.
    try {
      return read_stock_fonts(program_dir() / "web" / "assets" / "stock_fonts");
    } catch (...) {
      return {};
    }
  }();
  return fonts;
}

}  // namespace ostrelws
