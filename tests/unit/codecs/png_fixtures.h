#pragma once
// Real PNG files for the codecs' tests: written by OpenCV, or assembled chunk by chunk
// with zlib for the layouts OpenCV does not write (palette, grey with alpha), plus the
// insertion of a private chunk with its CRC.
#include <zlib.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelws::test {

inline void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

inline uint32_t get_be32(std::string_view b, std::size_t i) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(b[i + k]);
  return v;
}

inline std::string png_chunk(std::string_view type, std::string_view data) {
  std::string chunk;
  put_be32(chunk, static_cast<uint32_t>(data.size()));
  chunk.append(type).append(data);
  const auto* typed = reinterpret_cast<const Bytef*>(chunk.data() + 4);
  put_be32(chunk, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(4 + data.size()))));
  return chunk;
}

// The file with a chunk of `type` inserted right after the first chunk of type `after`.
inline std::string insert_chunk(std::string_view png, std::string_view after, std::string_view type,
                                std::string_view data = "x") {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t end = at + 12 + get_be32(png, at);
    if (png.substr(at + 4, 4) == after) {
      return std::string(png.substr(0, end)) + png_chunk(type, data) + std::string(png.substr(end));
    }
    at = end;
  }
  throw std::invalid_argument("no such chunk");
}

inline std::string encode_with_opencv(const cv::Mat& image) {
  std::vector<uchar> out;
  if (!cv::imencode(".png", image, out)) throw std::runtime_error("imencode failed");
  return std::string(out.begin(), out.end());
}

// A PNG of the given IHDR fields; `rows` are the unfiltered scanlines, each prefixed here
// with filter type 0. `before_idat` chunks (e.g. PLTE) go between IHDR and IDAT.
inline std::string assemble_png(uint32_t width, uint32_t height, int bit_depth, int colour_type,
                                const std::vector<std::string>& rows, const std::string& before_idat = "") {
  std::string ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr += {static_cast<char>(bit_depth), static_cast<char>(colour_type), 0, 0, 0};
  std::string raw;
  for (const std::string& row : rows) raw += '\0' + row;
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + before_idat + png_chunk("IDAT", packed) +
         png_chunk("IEND", "");
}

// The same PNG claiming another size in its IHDR (CRC fixed, pixel data untouched).
inline std::string with_declared_size(std::string_view png, uint32_t width, uint32_t height) {
  std::string ihdr(png.substr(16, 13));
  ihdr.replace(0, 8, [&] {
    std::string s;
    put_be32(s, width);
    put_be32(s, height);
    return s;
  }());
  return std::string(png.substr(0, 8)) + png_chunk("IHDR", ihdr) + std::string(png.substr(8 + 12 + 13));
}

}  // namespace ostrelws::test
