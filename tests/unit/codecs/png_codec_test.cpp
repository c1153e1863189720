/*
 * Tests the PNG encoders for raw RGB and RGBA pixels and the conversion of PNG or JPEG bytes to
 * PNG. Results are read back with OpenCV through decode, so expected colours are written blue
 * first, while the encoders take red first. Inputs for the conversion come from OpenCV's own
 * encoders, some of them then cut short or given a false size. Refusals show as exceptions:
 * invalid_argument for a zero width, runtime_error for bytes that cannot be converted.
 */
#include "codecs/png_codec.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/image_header.h"
#include "png_fixtures.h"

namespace ostrelws {
namespace {

// IMREAD_UNCHANGED keeps the alpha channel and 16-bit samples, which the tests compare; the
// default mode would reduce both to 8-bit BGR. Undecodable bytes give an empty matrix.
cv::Mat decode(const std::string& bytes) {
  const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.data()));
  return cv::imdecode(raw, cv::IMREAD_UNCHANGED);
}

std::string encode_jpeg(const cv::Mat& image) {
  std::vector<uchar> out;
  cv::imencode(".jpg", image, out);
  return std::string(out.begin(), out.end());
}

TEST(PngCodec, EncodersKeepTheChannelOrderAndSize) {
  // 3 x 2 pixels, every channel distinct.
  const std::vector<uint8_t> rgba{1, 2, 3, 4, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160,
                                  170, 180, 190, 200};
  std::vector<uint8_t> rgb;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    // Dropping each fourth byte leaves the same colours without alpha, 18 bytes for the 6 pixels.
    if (i % 4 != 3) rgb.push_back(rgba[i]);
  }
  for (int level : {0, 1, 9}) {
    const cv::Mat four = decode(encode_png_rgba(rgba.data(), 3, 2, level));
    ASSERT_EQ(four.type(), CV_8UC4);
    ASSERT_EQ(four.size(), cv::Size(3, 2));
    // Row 1, column 2 is the last pixel, 170 180 190 200 in the input, so a wrong stride or row
    // order would show here.
    EXPECT_EQ(four.at<cv::Vec4b>(1, 2), cv::Vec4b(190, 180, 170, 200)) << level;  // blue first

    const cv::Mat three = decode(encode_png_rgb(rgb.data(), 3, 2, level));
    ASSERT_EQ(three.type(), CV_8UC3);
    EXPECT_EQ(three.at<cv::Vec3b>(0, 1), cv::Vec3b(30, 20, 10)) << level;
  }
  EXPECT_THROW(encode_png_rgba(rgba.data(), 0, 2), std::invalid_argument);
}

TEST(PngCodec, SuccessivePicturesOfAnySizeComeOutIntact) {
  // Big enough that the encoder's kept buffers are given back in between.
  const struct {
    // Large and small pictures alternate, as do channel counts and levels, so state left from one
    // call would spoil the next. The first has 4.4 million bytes of pixels, the second 84.
    int w, h, channels, level;
  } cases[] = {{1100, 1000, 4, 1}, {7, 3, 4, 9}, {1, 1, 3, 0}, {1500, 900, 3, 3}, {5, 2, 3, 6}};
  for (const auto& c : cases) {
    cv::Mat pixels(c.h, c.w, CV_8UC(c.channels));
    // Random bytes hardly compress, so the large pictures also give large outputs; the upper bound
    // 256 is exclusive.
    cv::randu(pixels, 0, 256);
    const std::string png = c.channels == 4 ? encode_png_rgba(pixels.data, c.w, c.h, c.level)
                                            : encode_png_rgb(pixels.data, c.w, c.h, c.level);
    cv::Mat back = decode(png);
    // The comparison below needs matrices of equal size, so a mismatch has to stop here.
    ASSERT_EQ(back.size(), pixels.size()) << c.w;
    cv::cvtColor(back, back, c.channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
    // countNonZero accepts one channel only, hence the reshape.
    EXPECT_EQ(cv::countNonZero(back.reshape(1) != pixels.reshape(1)), 0) << c.w;
  }
}

TEST(PngCodec, TranscodesPngAndJpegIgnoringBytesAfterThePng) {
  const cv::Mat bgr(4, 5, CV_8UC3, cv::Scalar(10, 200, 90));
  const std::string png = test::encode_with_opencv(bgr);
  for (const std::string& input : {png, png + "\x12\x34\x56\x78", encode_jpeg(bgr)}) {
    const std::string out = transcode_to_png(input);
    ASSERT_TRUE(out.starts_with("\x89PNG"));
    const cv::Mat back = decode(out);
    ASSERT_EQ(back.size(), bgr.size());
    const cv::Vec3b p = back.at<cv::Vec3b>(2, 2);
    // JPEG is lossy, so the colour may drift by a few levels; the same tolerance serves the PNG
    // inputs.
    EXPECT_NEAR(p[0], 10, 3);
    EXPECT_NEAR(p[1], 200, 3);
    EXPECT_NEAR(p[2], 90, 3);
  }
  // 0x1234 has two different non-zero bytes, so a reduction to 8 bits or a swapped byte order
  // would show.
  const cv::Mat grey16(2, 2, CV_16U, cv::Scalar(0x1234));
  EXPECT_EQ(decode(transcode_to_png(test::encode_with_opencv(grey16))).at<uint16_t>(1, 1), 0x1234);
}

TEST(PngCodec, RefusesWhatDoesNotDecodeOrIsTooLarge) {
  const std::string png = test::encode_with_opencv(cv::Mat(2, 2, CV_8U, cv::Scalar(7)));
  std::string huge_jpeg = encode_jpeg(cv::Mat(8, 8, CV_8U, cv::Scalar(7)));
  // Reading 8 x 8 first shows the header is sound before its size is patched.
  const auto [w, h] = read_jpeg_size(huge_jpeg).value();
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 8u);
  const std::size_t sof = huge_jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // After the two marker bytes come a two-byte length and one byte of precision, so height and
  // width start at offset 5, two bytes each, high byte first.
  huge_jpeg.replace(sof + 5, 4, "\xFF\xF0\xFF\xF0");  // 65520 x 65520
  // The 20-byte cut ends inside IHDR, right after the width. The 50000 x 50000 PNG has a correct
  // CRC, so its size is what must be refused.
  const std::string cases[] = {"", "not an image", png.substr(0, 20), test::with_declared_size(png, 50000, 50000),
                               huge_jpeg};
  for (const std::string& bad : cases) EXPECT_THROW(transcode_to_png(bad), std::runtime_error) << bad.size();
}

}  // namespace
}  // namespace ostrelws
