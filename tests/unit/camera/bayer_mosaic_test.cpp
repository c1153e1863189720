/*
 * Checks how a colour sensor picture becomes a Bayer mosaic: cropped, optionally halved, exposed,
 * and reduced to one channel per cell. The tests build synthetic sensors whose pixel values can be
 * worked out by hand, pass them to render_bayer with a mode and a crop request, and compare single
 * cells with the expected numbers. Manual exposure and decimation are chosen by mode bits and can
 * be combined, so their order and rounding are tested too.
 */
#include "camera/bayer_mosaic.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace ostrelws {
namespace {

// Every pixel tells where it is: blue = column, green = 100 + row, red = 200 + column % 50
// (blue and green modulo 256).
cv::Mat position_sensor() {
  cv::Mat sensor(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3);
  for (int row = 0; row < sensor.rows; ++row) {
    for (int col = 0; col < sensor.cols; ++col) {
      sensor.at<cv::Vec3b>(row, col) = cv::Vec3b(col % 256, (100 + row) % 256, 200 + col % 50);
    }
  }
  return sensor;
}

// Cells are stored row by row. The bounds check covers the whole vector, so a column beyond the
// width would silently read from the next row.
uint16_t cell(const BayerMosaic& m, int row, int col) { return m.cells.at(static_cast<size_t>(row * m.width + col)); }

SnapRequest crop(int x, int y, int w, int h) { return SnapRequest{.x = x, .y = y, .w = w, .h = h, .quality_rate = 50}; }

TEST(RenderBayer, FullDetailTakesOneChannelPerCellInBggrOrder) {
  const cv::Mat sensor = position_sensor();
  struct Probe {
    int row, col;
    uint16_t value;
  };
  struct Case {
    std::string name;
    SnapRequest request;
    std::vector<Probe> probes;
  };
  // Even rows alternate blue and green, odd rows green and red, counted from the corner of the
  // crop. With the crop at 100, 40, cell (17, 31) lies on sensor row 57 and column 131; both
  // indices are odd, so it is red: 200 + 131 % 50 = 231.
  const std::vector<Case> cases = {
      {"corner of the sensor", crop(0, 0, 16, 16), {{0, 0, 0}, {0, 1, 100}, {1, 0, 101}, {1, 1, 201}, {15, 15, 215}}},
      {"crop offset",
       crop(100, 40, 32, 18),
       {{0, 0, 100}, {0, 1, 140}, {1, 0, 141}, {1, 1, 201}, {17, 31, 231}, {16, 30, 130}}},
      {"bottom right", crop(1904, 1064, 16, 16), {{0, 0, 1904 % 256}, {15, 14, (100 + 1079) % 256}, {15, 15, 219}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BayerMosaic m = render_bayer(sensor, CamMode::from_value(0x00), c.request);
    ASSERT_EQ(m.width, c.request.w);
    ASSERT_EQ(m.height, c.request.h);
    ASSERT_EQ(m.cells.size(), static_cast<size_t>(c.request.w * c.request.h));
    for (const Probe& p : c.probes) EXPECT_EQ(cell(m, p.row, p.col), p.value) << p.row << "," << p.col;
  }
}

// A sensor of 2 x 2 blocks with one value per channel, so the decimated pixel is exact.
TEST(RenderBayer, HalfDetailAveragesTwoByTwoBlocks) {
  // Everything outside the crop stays black, so a crop taken at the wrong place would darken the
  // averages.
  cv::Mat sensor(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3, cv::Scalar(0, 0, 0));
  const cv::Vec3b tl(10, 100, 60), tr(20, 110, 60), bl(30, 120, 100), br(40, 130, 100);
  for (int row = 0; row < 18; row += 2) {
    for (int col = 8; col < 8 + 32; col += 2) {
      sensor.at<cv::Vec3b>(4 + row, col) = tl;
      sensor.at<cv::Vec3b>(4 + row, col + 1) = tr;
      sensor.at<cv::Vec3b>(5 + row, col) = bl;
      sensor.at<cv::Vec3b>(5 + row, col + 1) = br;
    }
  }
  const BayerMosaic m = render_bayer(sensor, CamMode::from_value(MODE_X2_DECIMATE), crop(8, 4, 32, 18));
  ASSERT_EQ(m.width, 16);
  ASSERT_EQ(m.height, 9);
  // Means of the four pixels: blue (10 + 20 + 30 + 40) / 4 = 25, green 460 / 4 = 115, red 320 / 4
  // = 80. The BGGR pattern is laid over the halved picture, not over the sensor.
  const uint16_t blue = 25, green = 115, red = 80;
  EXPECT_EQ(cell(m, 0, 0), blue);
  EXPECT_EQ(cell(m, 0, 1), green);
  EXPECT_EQ(cell(m, 1, 0), green);
  EXPECT_EQ(cell(m, 1, 1), red);
  // An odd number of output rows: the last one is an even row of blue and green.
  EXPECT_EQ(cell(m, 8, 14), blue);
  EXPECT_EQ(cell(m, 8, 15), green);
}

TEST(RenderBayer, ManualExposureScalesClampsAndTruncates) {
  const cv::Mat sensor(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3, cv::Scalar(127, 128, 255));
  const CamMode manual = CamMode::from_value(MODE_MANUAL_EXP);
  struct Case {
    std::string name;
    CamMode mode;
    int exposure, gain;
    uint16_t blue, green, red;
  };
  // The runner blanks the reference variable: 2400 lines at register 24 is factor 1.
  const std::vector<Case> cases = {
      {"factor 2 saturates 128 and above", manual, 2400, 768, 254, 255, 255},
      {"factor 1 leaves the picture", manual, 2400, 384, 127, 128, 255},
      {"factor 0.5 truncates", manual, 1200, 384, 63, 64, 127},
      {"auto mode ignores exposure and gain", CamMode::from_value(0), 2, 256, 127, 128, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapRequest request = crop(0, 0, 16, 16);
    // The factor is exposure / 2400 times register / 24, where the register is gain / 16. A gain
    // of 768 is register 48 and doubles the picture: 127 becomes 254, and 128 would be 256 and is
    // held at 255. An exposure of 1200 at register 24 halves it, and 63.5 is cut to 63.
    request.exposure = c.exposure;
    request.gain = c.gain;
    const BayerMosaic m = render_bayer(sensor, c.mode, request);
    EXPECT_EQ(cell(m, 0, 0), c.blue);
    EXPECT_EQ(cell(m, 0, 1), c.green);
    EXPECT_EQ(cell(m, 1, 1), c.red);
  }
}

// Averaging first: (250 + 250 + 250 + 10) / 4 = 190, doubled and clamped gives 255; exposing
// first would give (255 + 255 + 255 + 20) / 4 = 196.
TEST(RenderBayer, ExposureAppliesAfterDecimation) {
  cv::Mat sensor(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3, cv::Scalar(250, 250, 250));
  // One dark pixel in the first 2 x 2 block makes the two possible orders give different results.
  sensor.at<cv::Vec3b>(1, 1) = cv::Vec3b(10, 10, 10);
  SnapRequest request = crop(0, 0, 16, 16);
  request.exposure = 2400;
  request.gain = 768;
  // Both mode bits are needed: one makes exposure and gain count, the other does the averaging.
  const BayerMosaic m = render_bayer(sensor, CamMode::from_value(MODE_MANUAL_EXP | MODE_X2_DECIMATE), request);
  EXPECT_EQ(cell(m, 0, 0), 255);
}

// 20 lines at register 208 is a factor of 13/180: in double 180 x factor comes out just
// below 13, in single precision just above.
TEST(RenderBayer, ExposureUsesSinglePrecision) {
  const cv::Mat sensor(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3, cv::Scalar(180, 90, 200));
  SnapRequest request = crop(0, 0, 16, 16);
  request.exposure = 20;
  // The register sits above the lowest four bits of the gain, so 208 is shifted into place.
  request.gain = 208 << 4;
  const BayerMosaic m = render_bayer(sensor, CamMode::from_value(MODE_MANUAL_EXP), request);
  // This is the cell that tells the precisions apart, since truncating a value just below 13 would
  // give 12. The other two, 6.5 and about 14.4, come out the same either way.
  EXPECT_EQ(cell(m, 0, 0), 13);
  EXPECT_EQ(cell(m, 0, 1), 6);
  EXPECT_EQ(cell(m, 1, 1), 14);
}

TEST(RenderBayer, RefusesWhatItCannotCrop) {
  const cv::Mat sensor(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3, cv::Scalar(0, 0, 0));
  // The sensor is 1920 pixels wide and this crop would end at 1924. It must be refused and not
  // shortened, because the caller counts on the size it asked for.
  EXPECT_THROW(render_bayer(sensor, CamMode::from_value(0), crop(1908, 0, 16, 16)), cv::Exception);
  // A single-channel picture has no blue, green and red to choose from, so it is refused even
  // though the crop fits.
  const cv::Mat gray(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC1, cv::Scalar(0));
  EXPECT_THROW(render_bayer(gray, CamMode::from_value(0), crop(0, 0, 16, 16)), cv::Exception);
}

}  // namespace
}  // namespace ostrelws
