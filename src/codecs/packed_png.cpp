/*
 * Turns a PNG whose grey samples are really packed colours into an ordinary RGBA PNG. The marker
 * chunk decides whether anything is done and which index2color function applies; the header's
 * colour type decides how the samples are decoded. unpack_rows then converts them one by one into
 * a buffer that is encoded again.
 */
#include "codecs/packed_png.h"

#include <fmt/format.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>  // the flags only: the library itself is loaded on first use

#include <algorithm>
#include <array>
#include <stdexcept>

#include "codecs/image_library.h"
#include "codecs/image_header.h"
#include "codecs/png_codec.h"

namespace ostrelws {
namespace {

constexpr std::array<std::string_view, 3> MARKER_TYPES{"edXX", "edDX", "edDA"};

// Swaps the low two bytes: 0x00F8 becomes 0xF800, and an 8-bit 0x34 becomes 0x3400.
uint32_t colour_word(uint32_t sample) { return ((sample >> 8) & 0xFFu) | ((sample & 0xFFu) << 8); }

// Cuts the fraction off, so 4 gives 145 (from 145.7), whereas bits5 and bits6 add half the divisor
// to round to nearest: bits5 of 16 gives 132 (from 131.6).
uint8_t bits3(uint32_t v) { return static_cast<uint8_t>(v * 255 / 7); }
uint8_t bits5(uint32_t v) { return static_cast<uint8_t>((255 * v + 16) / 31); }
uint8_t bits6(uint32_t v) { return static_cast<uint8_t>((255 * v + 32) / 63); }

// T must match the matrix's depth, and out must already hold cols x rows pixels. Each row is
// fetched by ptr because matrix rows may be padded, while the output runs on without gaps.
template <class T>
void unpack_rows(const cv::Mat& samples, Rgba (*to_colour)(uint32_t), RgbaImage& out) {
  uint8_t* px = out.pixels.data();
  for (int y = 0; y < samples.rows; ++y) {
    const T* row = samples.ptr<T>(y);
    for (int x = 0; x < samples.cols; ++x, px += 4) {
      const Rgba c = to_colour(row[x]);
      std::copy(c.begin(), c.end(), px);
    }
  }
}

}  // namespace

std::optional<std::string> get_zuk_chunk_type(std::string_view png) {
  // The first marker in file order wins. It is returned as a copy, independent of the PNG's bytes.
  for (const std::string_view type : png_chunk_types_before_idat(png)) {
    for (const std::string_view marker : MARKER_TYPES) {
      if (type == marker) return std::string(type);
    }
  }
  return std::nullopt;
}

Rgba index2color_RGB332(uint32_t sample) {
  // Only the low byte counts: 0xE3 is 7, 0, 3 and gives 255, 0, 255.
  const uint32_t c = sample & 0xFFu;
  return {bits3(c >> 5), bits3((c >> 2) & 7u), static_cast<uint8_t>((c & 3u) * 85), 255};
}

Rgba index2color_RGB565(uint32_t sample) {
  const uint32_t c = colour_word(sample);
  return {bits5(c >> 11), bits6((c >> 5) & 0x3Fu), bits5(c & 0x1Fu), 255};
}

Rgba index2color_RGBA4444(uint32_t sample) {
  // Multiplying by 17 spreads 0..15 over 0..255. Sample 0x34F8 becomes the word 0xF834, thus red
  // 255, green 136, blue 51, alpha 68.
  const uint32_t c = colour_word(sample);
  return {static_cast<uint8_t>((c >> 12) * 17), static_cast<uint8_t>(((c >> 8) & 0xFu) * 17),
          static_cast<uint8_t>(((c >> 4) & 0xFu) * 17), static_cast<uint8_t>((c & 0xFu) * 17)};
}

std::string decode_zuk_image(std::string_view png) {
  const auto marker = get_zuk_chunk_type(png);
  if (!marker) return std::string(png);
  const auto header = read_png_header(png);
  if (!header) throw std::runtime_error("packed PNG without a header");
  // A palette becomes grey by the library's luma; grey samples are taken as stored.
  int flags = cv::IMREAD_UNCHANGED;
  if (header->colour_type == PNG_PALETTE) {
    flags = cv::IMREAD_GRAYSCALE;
  } else if (header->colour_type != PNG_GREY) {
    throw std::runtime_error(fmt::format("packed PNG of colour type {} has no single samples", header->colour_type));
  }
  cv::Mat samples;
  decode_image(png, flags, samples);
  // Checked on the decoded matrix as well as in the header, because unpack_rows reads exactly one
  // value per pixel.
  if (samples.channels() != 1) throw std::runtime_error("packed PNG has no single samples");

  // The default serves "edXX", the one marker not tested below.
  Rgba (*to_colour)(uint32_t) = index2color_RGB332;
  if (*marker == "edDX") to_colour = index2color_RGB565;
  if (*marker == "edDA") to_colour = index2color_RGBA4444;
  RgbaImage out = make_rgba_image(samples.cols, samples.rows, {0, 0, 0, 0});
  if (samples.depth() == CV_16U) {
    unpack_rows<uint16_t>(samples, to_colour, out);
  } else if (samples.depth() == CV_8U) {
    unpack_rows<uint8_t>(samples, to_colour, out);
  } else {
    throw std::runtime_error("packed PNG of an unexpected sample depth");
  }
  return encode_png_rgba(out.pixels.data(), out.w, out.h);
}

}  // namespace ostrelws
