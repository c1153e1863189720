// Time to rasterise and encode one 40-character line with each stock font, as the text
// endpoint does per request (target: under 1 ms for the 22 px font at scale 1).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codecs/text_rasteriser.h"

namespace ostrelws {
namespace {

constexpr std::string_view LINE = "Heading 270 deg, 12.5 km/h, next: 300 m!";
static_assert(LINE.size() == 40);

std::string stock_font(const char* name) {
  std::ifstream in(std::filesystem::path(STOCK_FONTS_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_TextLine(benchmark::State& state, const char* font_name, double scale) {
  const std::string font = stock_font(font_name);
  if (font.empty()) {
    state.SkipWithError("stock font missing");
    return;
  }
  std::size_t png_bytes = 0;
  for (auto _ : state) {
    const RenderedText text = render_text_png(font, LINE, scale, 0, 0xFFFFFFFF);
    png_bytes = text.png.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["png_bytes"] = static_cast<double>(png_bytes);
}
BENCHMARK_CAPTURE(BM_TextLine, slot0_22px_scale1, "stock_slot0_22px.sif2", 1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextLine, slot0_22px_scale2, "stock_slot0_22px.sif2", 2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextLine, slot1_43px_scale1, "stock_slot1_43px.sif2", 1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TextLine, slot1_43px_scale2, "stock_slot1_43px.sif2", 2.0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
