#pragma once
// libostrel_webcam: OpenCV's video capture (videoio, with GStreamer, libavformat and the
// ~240 libraries it pulls in), loaded when a webcam is first opened.
namespace cv {
class Mat;
}

namespace ostrelws {

struct Webcam;

struct WebcamModule {
  // The webcam of `index` opened as cv::VideoCapture does, or null when it does not open.
  // Throws what OpenCV throws.
  Webcam* (*open)(int index);
  // The next picture into `frame`; false when none came.
  bool (*read)(Webcam& webcam, cv::Mat& frame);
  void (*close)(Webcam* webcam);
};

}  // namespace ostrelws

inline constexpr const char* WEBCAM_MODULE_FILE = "libostrel_webcam.so";
inline constexpr const char* WEBCAM_MODULE_ENTRY = "ostrel_webcam_module";
extern "C" const ostrelws::WebcamModule* ostrel_webcam_module();
