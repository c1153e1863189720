/*
 * Checks how PNGs whose grey samples carry packed colour are expanded to RGBA. A private marker
 * chunk (edXX, edDX or edDA) names the packing: get_zuk_chunk_type finds it and decode_zuk_image
 * unpacks accordingly. packed_row builds the inputs through the shared PNG fixtures, and
 * rgba_pixels turns the decoded output back into tuples to compare. The index2color functions are
 * also tested directly, field by field. The remaining tests cover where a marker counts, and
 * marked pictures that cannot be unpacked and must throw.
 */
#include "codecs/packed_png.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "png_fixtures.h"

namespace ostrelws {
namespace {

using namespace std::string_literals;

// The decoded RGBA PNG as R G B A tuples, row by row.
std::vector<Rgba> rgba_pixels(const std::string& png) {
  // The matrix only borrows the string's bytes, hence the const_cast; imdecode reads them without
  // writing.
  const cv::Mat raw(1, static_cast<int>(png.size()), CV_8U, const_cast<char*>(png.data()));
  const cv::Mat bgra = cv::imdecode(raw, cv::IMREAD_UNCHANGED);
  // at<cv::Vec4b> below reads four bytes per pixel, so the output must have an alpha channel even
  // when every pixel is opaque.
  EXPECT_EQ(bgra.type(), CV_8UC4);
  std::vector<Rgba> out;
  for (int y = 0; y < bgra.rows; ++y) {
    for (int x = 0; x < bgra.cols; ++x) {
      // OpenCV stores B G R A, so indices 2, 1, 0, 3 give R G B A.
      const auto p = bgra.at<cv::Vec4b>(y, x);
      out.push_back({p[2], p[1], p[0], p[3]});
    }
  }
  return out;
}

// A one-row grey PNG of the samples, 8 or 16 bits, with the marker chunk after IHDR.
std::string packed_row(const char* marker, int depth, const std::vector<uint16_t>& samples) {
  cv::Mat row(1, static_cast<int>(samples.size()), depth == 16 ? CV_16U : CV_8U);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (depth == 16) {
      row.at<uint16_t>(0, static_cast<int>(i)) = samples[i];
    } else {
      row.at<uint8_t>(0, static_cast<int>(i)) = static_cast<uint8_t>(samples[i]);
    }
  }
  return test::insert_chunk(test::encode_with_opencv(row), "IHDR", marker);
}

// 0xE3 is 111 000 11 in RGB332: red 7 and blue 3 are full, giving 255, 0, 255. At 16 bits only the
// low byte matters there, so 0x12E3 gives the same colour. The edDX and edDA words are
// byte-swapped: 0x00F8 becomes 0xF800, pure red. An 8-bit sample is swapped as well and so fills
// the high byte: 0x07 becomes 0x0700, whose green field is 56 of 63, or 227, and 0xF0 in edDA
// leaves alpha at 0.
TEST(PackedPng, ExpandsEachFormatAndSampleWidth) {
  const struct {
    const char* marker;
    int depth;
    std::vector<uint16_t> samples;
    std::vector<Rgba> expected;
  } cases[] = {
      {"edXX", 8, {0xE3, 0x49}, {{255, 0, 255, 255}, {72, 72, 85, 255}}},
      {"edXX", 16, {0x12E3, 0xFF49}, {{255, 0, 255, 255}, {72, 72, 85, 255}}},
      {"edDX", 16, {0x00F8, 0x1F00, 0xE007}, {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}},
      {"edDX", 8, {0xF8, 0x07}, {{255, 0, 0, 255}, {0, 227, 0, 255}}},
      {"edDA", 16, {0x0FF0, 0x0F0F, 0x0000, 0x3412}, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0},
                                                      {17, 34, 51, 68}}},
      {"edDA", 8, {0xF0}, {{255, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    const std::string png = packed_row(c.marker, c.depth, c.samples);
    EXPECT_EQ(get_zuk_chunk_type(png), c.marker);
    EXPECT_EQ(rgba_pixels(decode_zuk_image(png)), c.expected) << c.marker << " " << c.depth;
  }
}

TEST(PackedPng, FieldExpansionTables) {
  for (uint32_t v = 0; v < 8; ++v) {
    // Three-bit fields are scaled with truncation: 2 becomes 510 / 7 = 72.
    EXPECT_EQ(index2color_RGB332(v << 5)[0], v * 255 / 7) << v;
    EXPECT_EQ(index2color_RGB332(v << 2)[1], v * 255 / 7) << v;
  }
  for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(index2color_RGB332(v)[2], v * 85) << v;
  // Samples hold the colour word byte-swapped.
  const auto swapped = [](uint32_t word) { return ((word & 0xFF) << 8) | (word >> 8); };
  for (uint32_t v = 0; v < 32; ++v) {
    EXPECT_EQ(index2color_RGB565(swapped(v << 11))[0], (255 * v + 16) / 31) << v;
    EXPECT_EQ(index2color_RGB565(swapped(v))[2], (255 * v + 16) / 31) << v;
  }
  for (uint32_t v = 0; v < 64; ++v) EXPECT_EQ(index2color_RGB565(swapped(v << 5))[1], (255 * v + 32) / 63) << v;
  for (uint32_t v = 0; v < 16; ++v) {
    // Multiplying by 0x1111 puts the same nibble in all four fields, so the swap changes nothing
    // here; the edDA rows of the format test cover the byte order.
    EXPECT_EQ(index2color_RGBA4444(swapped(v * 0x1111)), (Rgba{uint8_t(v * 17), uint8_t(v * 17), uint8_t(v * 17),
                                                                uint8_t(v * 17)}));
  }
  // 255 x 11 / 31 is 90.48, but adding 16 makes 2821, exactly 31 x 91, so the result is 91 and not
  // the nearest value.
  EXPECT_EQ(index2color_RGB565(swapped(11 << 11))[0], 91);  // rounds (255 v + 16) / 31 down
  // The high byte is no part of an RGB332 sample, and alpha stays opaque.
  EXPECT_EQ(index2color_RGB332(0xFF00)[3], 255);
}

TEST(PackedPng, APaletteBecomesGreyByLumaFirst) {
  // The s suffix keeps the zero bytes, where a plain literal would end at the first one. Entry 0
  // is grey 0xE3, which unpacks like the sample 0xE3; entry 1 is pure red.
  const std::string palette = test::png_chunk("PLTE", "\xE3\xE3\xE3\xFF\x00\x00"s);
  const std::string png = test::insert_chunk(
      test::assemble_png(2, 1, 8, 3, {"\x00\x01"s}, palette), "IHDR", "edXX");
  // Red has luma 0.299 x 255 = 76: RGB332 red 2, green 3, blue 0.
  EXPECT_EQ(rgba_pixels(decode_zuk_image(png)), (std::vector<Rgba>{{255, 0, 255, 255}, {72, 109, 0, 255}}));
}

TEST(PackedPng, OnlyAMarkerBeforeTheImageDataCounts) {
  const std::string plain = test::encode_with_opencv(cv::Mat(2, 2, CV_8U, cv::Scalar(0xE3)));
  const std::string after_idat = test::insert_chunk(plain, "IDAT", "edXX");
  // The signature and IHDR take 33 bytes, so cutting at 40 leaves the tEXt chunk with its length
  // and three of its four type letters.
  const std::string cut = test::insert_chunk(plain, "IHDR", "tEXt").substr(0, 40);
  for (const std::string& png : {plain, after_idat, cut, "not a png"s, ""s}) {
    EXPECT_EQ(get_zuk_chunk_type(png), std::nullopt);
    // Without a marker that counts, the input comes back byte for byte, even when it is no PNG.
    EXPECT_EQ(decode_zuk_image(png), png);
  }
  // Each insertion lands directly behind IHDR, so the later one comes first in the file: edDA
  // precedes edXX and wins. In behind_text the tEXt chunk precedes the marker and has to be
  // stepped over.
  const std::string two = test::insert_chunk(test::insert_chunk(plain, "IHDR", "edXX"), "IHDR", "edDA");
  EXPECT_EQ(get_zuk_chunk_type(two), "edDA");
  const std::string behind_text = test::insert_chunk(test::insert_chunk(plain, "IHDR", "edDX"), "IHDR", "tEXt");
  EXPECT_EQ(get_zuk_chunk_type(behind_text), "edDX");
}

// A marker is present in each case, but the pixels have three, four or two channels, so there is
// no single sample to take as a packed word.
TEST(PackedPng, PixelsThatAreNotSingleSamplesCannotBeUnpacked) {
  const std::string cases[] = {
      test::encode_with_opencv(cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3))),
      test::encode_with_opencv(cv::Mat(2, 2, CV_8UC4, cv::Scalar(1, 2, 3, 4))),
      test::assemble_png(1, 1, 8, 4, {"\x10\x20"s}),
  };
  for (const std::string& png : cases) {
    EXPECT_THROW(decode_zuk_image(test::insert_chunk(png, "IHDR", "edDX")), std::runtime_error);
  }
}

TEST(PackedPng, BrokenOrOversizedPicturesThrow) {
  const std::string png = packed_row("edXX", 8, {0xE3, 0xE3});
  // The cut removes the 12-byte IEND and 18 bytes before it. The second case has a valid CRC over
  // its false IHDR, so the claimed size itself has to be refused.
  const std::string cases[] = {
      png.substr(0, png.size() - 30),
      test::with_declared_size(png, 60000, 60000),
  };
  for (const std::string& bad : cases) {
    // Unmarked input would be returned unchanged, so the marker must still be found for the throw
    // to say anything about decoding.
    ASSERT_EQ(get_zuk_chunk_type(bad), "edXX");
    EXPECT_THROW(decode_zuk_image(bad), std::runtime_error);
  }
}

}  // namespace
}  // namespace ostrelws
