#include "codecs/png_codec.h"

#include <zlib.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>  // the flags only: the library itself is loaded on first use
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "codecs/image_library.h"

namespace ostrelws {
namespace {

constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
constexpr int PNG_RGB = 2;
constexpr int PNG_RGBA = 6;

// Scratch buffers kept by each thread up to this size; bigger ones are given back.
constexpr std::size_t SCRATCH_KEEP_BYTES = std::size_t{4} << 20;

// One deflate state and its buffers per thread, reset for each picture: setting them up
// afresh costs more than compressing a line of text, mostly in the kernel handing out and
// clearing new pages.
class Deflater {
 public:
  Deflater() {
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("zlib init failed");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Filled by the caller with the filtered rows before compress().
  std::vector<uint8_t>& input(std::size_t size) {
    rows_.resize(size);
    return rows_;
  }

  // The zlib stream of the input, appended to `out`.
  void compress(int level, std::string& out) {
    if (deflateReset(&stream_) != Z_OK || deflateParams(&stream_, level, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("zlib reset failed");
    }
    packed_.resize(deflateBound(&stream_, static_cast<uLong>(rows_.size())));
    stream_.next_in = rows_.data();
    stream_.avail_in = static_cast<uInt>(rows_.size());
    stream_.next_out = packed_.data();
    stream_.avail_out = static_cast<uInt>(packed_.size());
    const int result = deflate(&stream_, Z_FINISH);
    out.append(reinterpret_cast<const char*>(packed_.data()), packed_.size() - stream_.avail_out);
    if (rows_.capacity() > SCRATCH_KEEP_BYTES) {
      rows_ = {};
      packed_ = {};
    }
    if (result != Z_STREAM_END) throw std::runtime_error("zlib deflate failed");
  }

 private:
  z_stream stream_{};
  std::vector<uint8_t> rows_;
  std::vector<uint8_t> packed_;
};

void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// Length and type first; the CRC covers type and data.
void close_chunk(std::string& out, std::size_t chunk_at) {
  const std::size_t data_size = out.size() - chunk_at - 8;
  for (int k = 0; k < 4; ++k) out[chunk_at + k] = static_cast<char>(data_size >> (24 - 8 * k));
  const auto* typed = reinterpret_cast<const Bytef*>(out.data() + chunk_at + 4);
  put_be32(out, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(data_size + 4))));
}

std::size_t open_chunk(std::string& out, std::string_view type) {
  const std::size_t at = out.size();
  out.append(4, '\0').append(type);
  return at;
}

// 8-bit RGB or RGBA, every row unfiltered: text and unpacked textures compress well
// enough that way, and it is the fastest.
std::string write_png(const uint8_t* pixels, int width, int height, int channels, int zlib_level) {
  if (pixels == nullptr || width <= 0 || height <= 0) throw std::invalid_argument("empty picture");
  const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
  if (row_bytes + 1 > UINT32_MAX / static_cast<std::size_t>(height)) throw std::invalid_argument("picture too large");

  thread_local Deflater deflater;
  std::vector<uint8_t>& rows = deflater.input((row_bytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &rows[(row_bytes + 1) * y];
    row[0] = 0;
    std::memcpy(row + 1, pixels + row_bytes * y, row_bytes);
  }

  std::string out(PNG_SIGNATURE);
  std::size_t chunk = open_chunk(out, "IHDR");
  put_be32(out, static_cast<uint32_t>(width));
  put_be32(out, static_cast<uint32_t>(height));
  out += {8, static_cast<char>(channels == 4 ? PNG_RGBA : PNG_RGB), 0, 0, 0};
  close_chunk(out, chunk);

  chunk = open_chunk(out, "IDAT");
  deflater.compress(std::clamp(zlib_level, 0, 9), out);
  close_chunk(out, chunk);

  close_chunk(out, open_chunk(out, "IEND"));
  return out;
}

}  // namespace

std::string encode_png_rgba(const uint8_t* rgba, int width, int height, int zlib_level) {
  return write_png(rgba, width, height, 4, zlib_level);
}

std::string encode_png_rgb(const uint8_t* rgb, int width, int height, int zlib_level) {
  return write_png(rgb, width, height, 3, zlib_level);
}

std::string transcode_to_png(std::string_view image_bytes) {
  cv::Mat image;
  decode_image(image_bytes, cv::IMREAD_UNCHANGED, image);
  const Bytes out = encode_image(".png", image, {cv::IMWRITE_PNG_COMPRESSION, 3});
  if (out.empty()) throw std::runtime_error("PNG encoding failed");
  return std::string(out.begin(), out.end());
}

RgbaImage decode_rgba(std::string_view image_bytes) {
  cv::Mat image;
  decode_image(image_bytes, cv::IMREAD_UNCHANGED, image);
  if (image.depth() == CV_16U) image.convertTo(image, CV_8U, 1.0 / 257.0);
  if (image.depth() != CV_8U) throw std::runtime_error("unsupported sample depth");
  static constexpr int TO_RGBA[] = {-1, cv::COLOR_GRAY2RGBA, -1, cv::COLOR_BGR2RGBA, cv::COLOR_BGRA2RGBA};
  const int channels = image.channels();
  if (channels < 1 || channels > 4 || TO_RGBA[channels] < 0) throw std::runtime_error("unsupported channel count");
  RgbaImage out{image.cols, image.rows, std::vector<uint8_t>(static_cast<std::size_t>(image.cols) * image.rows * 4)};
  cv::Mat rgba(image.rows, image.cols, CV_8UC4, out.pixels.data());
  cv::cvtColor(image, rgba, TO_RGBA[channels]);
  return out;
}

}  // namespace ostrelws
