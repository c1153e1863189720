// ostrel-sif2-build: writes a SIF2 bitmap font rendered from an outline font.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "tools/sif2_builder.h"

namespace {

using namespace ostrelws;

constexpr const char* USAGE =
    "usage: ostrel-sif2-build --size PX [--ranges 0x20-0x7E,0xA0-0xFF] [--bpp 1|2|4|8 (default 4)] -o OUT.sif2 FONT\n"
    "  FONT: TrueType, OpenType or WOFF file\n";

struct Arguments {
  Sif2BuildOptions options;
  std::string font_file;
  std::string output;
};

// Accepts a decimal number only if it fills the whole text, so "12px" and "" give nullopt. A minus
// sign parses; the range checks are left to build_sif2.
std::optional<int> parse_int(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Options and the font file may come in any order, and a repeated option replaces the earlier
// value. Any nullopt makes main print the usage text.
std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that ends the command line has no value, misses its branch and falls through to
    // the final else.
    const bool has_value = i + 1 < argc;
    if ((arg == "--size" || arg == "--bpp") && has_value) {
      const std::optional<int> value = parse_int(argv[++i]);
      if (!value) return std::nullopt;
      (arg == "--size" ? args.options.pixel_size : args.options.bpp) = *value;
    } else if (arg == "--ranges" && has_value) {
      auto ranges = parse_code_ranges(argv[++i]);
      if (!ranges) return std::nullopt;
      args.options.ranges = std::move(*ranges);
    } else if (arg == "-o" && has_value) {
      args.output = argv[++i];
    } else if (!arg.starts_with("-") && args.font_file.empty()) {
      // Only the first plain argument is the font; a second one finds font_file filled and is
      // refused.
      args.font_file = arg;
    } else {
      return std::nullopt;
    }
  }
  // pixel_size starts at 0, so 0 stands for a missing --size; an explicit "--size 0" ends here
  // too.
  if (args.font_file.empty() || args.output.empty() || args.options.pixel_size == 0) return std::nullopt;
  return args;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the test below also sees errors that appear only at
  // that point.
  out.close();
  if (!out) throw std::runtime_error(fmt::format("could not write {}", path));
}

}  // namespace

// Exit status 2 means unusable arguments, 1 a failed build or write, and 0 a written font, even
// when codes were missing or clipped.
int main(int argc, char** argv) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  try {
    // The whole font is built in memory before the output is opened, so a failed build leaves an
    // existing file untouched.
    const Sif2BuildResult result = build_sif2(args->font_file, args->options);
    write_file(args->output, result.file);
    fmt::print("Wrote {}: {} bytes, {} glyph records ({} with bitmaps, {} run-length encoded), "
               "{} bpp, line height {}\n",
               args->output, result.file.size(), code_count(args->options.ranges), result.drawn_glyphs,
               result.rle_glyphs, args->options.bpp, result.max_height);
    if (!result.missing_codes.empty()) {
      // The format applies to each element: code 0xE9 prints as 0x00e9.
      fmt::print("Not in the font (empty records): {::#06x}\n", result.missing_codes);
    }
    if (!result.clipped_codes.empty()) {
      fmt::print("Cut to fit the record fields: {::#06x}\n", result.clipped_codes);
    }
  } catch (const std::exception& e) {
    fmt::print(stderr, "Error: {}\n", e.what());
    return 1;
  }
  return 0;
}
