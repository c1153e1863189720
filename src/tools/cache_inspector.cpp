#include "tools/cache_inspector.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codecs/font_table.h"
#include "codecs/packed_png.h"
#include "codecs/png_codec.h"
#include "codecs/sif2_font.h"
#include "scene/cache_persistence.h"

namespace ostrelws {
namespace {

constexpr std::string_view ZUK_MAGIC = "ZUK ";
constexpr std::string_view CACHE_SUFFIX = ".bin";

// No upload is larger than the cache's cap, so a bigger file is not read at all.
std::string read_file(const std::filesystem::path& path) {
  const std::uintmax_t size = std::filesystem::file_size(path);
  if (size > MAX_CACHE_FILE_BYTES) {
    throw std::runtime_error(fmt::format("{} bytes is more than any cached asset holds", size));
  }
  std::string data(size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(data.size())) {
    throw std::runtime_error(fmt::format("could not read {}", path.string()));
  }
  return data;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error(fmt::format("could not write {}", path.string()));
}

// The file name without ".bin", when it is a cache file of the given kind.
std::optional<std::string> cache_stem(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(CACHE_SUFFIX)) return std::nullopt;
  return std::string(name.substr(0, name.size() - CACHE_SUFFIX.size()));
}

void inspect_image(const std::filesystem::path& file, const std::string& name,
                   const std::filesystem::path& out_path) {
  fmt::print("Processing image: {}\n", name);
  try {
    const std::string data = read_file(file);
    // The packed-image decoder returns data it does not recognise as given; decoding its
    // result again keeps anything but a picture from being saved as PNG.
    const std::string png = transcode_to_png(data.starts_with(ZUK_MAGIC) ? decode_zuk_image(data) : data);
    write_file(out_path, png);
    fmt::print("  -> Saved to {}\n", out_path.string());
  } catch (const std::exception& e) {
    fmt::print("  -> Error decoding image {}: {}\n", name, e.what());
  }
}

void inspect_font(const std::filesystem::path& file, const std::string& name,
                  const std::filesystem::path& out_path) {
  fmt::print("Processing font: {}\n", name);
  try {
    Sif2Font font(read_file(file));
    if (!font.parse_error.empty()) fmt::print("{}\n", font.parse_error);
    render_font_table(font, out_path, [](const std::string& line) { fmt::print("{}\n", line); });
  } catch (const std::exception& e) {
    fmt::print("  -> Error decoding font {}: {}\n", name, e.what());
  }
}

}  // namespace

bool inspect_dir(const std::filesystem::path& directory) {
  std::error_code ec;
  if (!std::filesystem::is_directory(directory, ec)) {
    fmt::print("Error: Directory {} does not exist.\n", directory.string());
    return false;
  }
  fmt::print("Inspecting cache directory: {}\n", directory.string());
  const std::filesystem::path out_dir = directory / "inspected";
  // A folder that cannot be made shows up as a write error for each file.
  std::filesystem::create_directories(out_dir, ec);

  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    const std::string name = file.filename().string();
    if (auto stem = cache_stem(name, "image_")) {
      inspect_image(file, name, out_dir / (*stem + ".png"));
    } else if (auto stem = cache_stem(name, "font_")) {
      inspect_font(file, name, out_dir / (*stem + "_table.png"));
    }
  }
  std::fflush(stdout);
  return true;
}

}  // namespace ostrelws
