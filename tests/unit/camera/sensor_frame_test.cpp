#include "camera/sensor_frame.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "protocol/camera_request.h"

namespace ostrelws {
namespace {

// Every pixel tells where it is: blue = column, green = row, red = column + row.
cv::Mat position_picture(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      picture.at<cv::Vec3b>(row, col) = cv::Vec3b(col % 256, row % 256, (col + row) % 256);
    }
  }
  return picture;
}

TEST(SensorFrame, AnyPictureCoversTheWholeSensor) {
  const std::vector<cv::Size> sizes = {{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}, {1000, 563},
                                       {31, 16},   {1, 1},      {2000, 300},  {400, 1000}};
  for (const cv::Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const cv::Mat sensor = sensor_frame_from_webcam(cv::Mat(size, CV_8UC3, cv::Scalar(7, 8, 9)));
    EXPECT_EQ(sensor.cols, SENSOR_WIDTH);
    EXPECT_EQ(sensor.rows, SENSOR_HEIGHT);
    EXPECT_EQ(sensor.type(), CV_8UC3);
    EXPECT_TRUE(sensor.isContinuous());
    EXPECT_EQ(sensor.at<cv::Vec3b>(540, 960), cv::Vec3b(7, 8, 9)) << "channel order";
  }
}

// At scale 1 the resize copies, so only the centre cut moves the picture.
TEST(SensorFrame, ScaleOneCutsTheCentre) {
  struct Case {
    int width, height, left, top;
  };
  const std::vector<Case> cases = {{1920, 1080, 0, 0}, {1921, 1080, 0, 0}, {1922, 1080, 1, 0},
                                   {1925, 1080, 2, 0}, {1920, 1083, 0, 1}, {1920, 1090, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const cv::Mat picture = position_picture(c.width, c.height);
    const cv::Mat sensor = sensor_frame_from_webcam(picture);
    const cv::Mat expected = picture(cv::Rect(c.left, c.top, SENSOR_WIDTH, SENSOR_HEIGHT));
    EXPECT_EQ(cv::norm(sensor, expected, cv::NORM_INF), 0.0);
  }
}

// 640 x 480 is scaled by 3 to 1920 x 1440 and rows 180..1259 stay. Bilinear sampling at
// 3 x i + 1 hits source pixel i exactly, so sensor row 3k + 1 is webcam row 60 + k.
TEST(SensorFrame, UpscaledWebcamKeepsTheMiddleRows) {
  const cv::Mat picture = position_picture(640, 480);
  const cv::Mat sensor = sensor_frame_from_webcam(picture);
  for (int k = 0; k < 360; k += 7) {
    for (int m = 0; m < 640; m += 13) {
      ASSERT_EQ(sensor.at<cv::Vec3b>(3 * k + 1, 3 * m + 1), picture.at<cv::Vec3b>(60 + k, m)) << k << "," << m;
    }
  }
}

// Between those exact rows the upscale blends neighbours by thirds: webcam rows of 0 and
// 240 alternate, and sensor row 0 (scaled row 180, webcam row 59 2/3) is a third of the way.
TEST(SensorFrame, UpscaledWebcamIsBilinear) {
  cv::Mat picture(480, 640, CV_8UC3);
  for (int row = 0; row < picture.rows; ++row) picture.row(row).setTo(cv::Scalar::all(row % 2 == 0 ? 0 : 240));
  const cv::Mat sensor = sensor_frame_from_webcam(picture);
  const std::vector<int> expected_rows = {80, 0, 80, 160, 240, 160};
  for (int row = 0; row < static_cast<int>(expected_rows.size()); ++row) {
    for (int col : {0, 960, 1919}) {
      const cv::Vec3b pixel = sensor.at<cv::Vec3b>(row, col);
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(pixel[channel], expected_rows[static_cast<size_t>(row)], 1) << row << "," << col;
      }
    }
  }
}

// 5760 x 3600 is scaled by 1/3 to 1920 x 1200 and rows 60..1139 stay. Each 3 x 3 block has
// its centre different from its mean, so area averaging and bilinear sampling disagree.
TEST(SensorFrame, DownscaledWebcamIsAreaAveraged) {
  cv::Mat picture(3600, 5760, CV_8UC3);
  for (int row = 0; row < picture.rows; ++row) {
    for (int col = 0; col < picture.cols; ++col) {
      const bool centre = row % 3 == 1 && col % 3 == 1;
      const int block = (row / 3 + col / 3) % 200;
      picture.at<cv::Vec3b>(row, col) = centre ? cv::Vec3b(block + 9, 0, 90) : cv::Vec3b(block, 9, 0);
    }
  }
  const cv::Mat sensor = sensor_frame_from_webcam(picture);
  for (int row = 0; row < SENSOR_HEIGHT; row += 37) {
    for (int col = 0; col < SENSOR_WIDTH; col += 41) {
      const int block = (row + 60 + col) % 200;
      ASSERT_EQ(sensor.at<cv::Vec3b>(row, col), cv::Vec3b(block + 1, 8, 10)) << row << "," << col;
    }
  }
}

TEST(SensorFrame, RefusesWhatIsNotABgrPicture) {
  EXPECT_THROW(sensor_frame_from_webcam(cv::Mat()), cv::Exception);
  EXPECT_THROW(sensor_frame_from_webcam(cv::Mat(480, 640, CV_8UC1, cv::Scalar(0))), cv::Exception);
  EXPECT_THROW(sensor_frame_from_webcam(cv::Mat(480, 640, CV_8UC4, cv::Scalar(0))), cv::Exception);
}

}  // namespace
}  // namespace ostrelws
