// Arbitrary bytes as a SIF2 font: the header and records are parsed, then every glyph's
// bitmap is decoded, which is what drawing text with an uploaded font does.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/sif2_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<ostrelws::Sif2Font> font;
  try {
    font.emplace(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::vector<uint32_t> codes;
  for (const auto& [code, glyph] : font->glyphs) codes.push_back(code);
  for (const uint32_t code : codes) {
    const ostrelws::Sif2Glyph* glyph = font->get_glyph(code);
    if (!glyph) std::abort();
    if (glyph->bitmap && glyph->bitmap->pixels.size() != static_cast<size_t>(glyph->w) * glyph->h) std::abort();
  }
  return 0;
}
