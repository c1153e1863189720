/*
 * Opens, reads and frees OpenCV captures through a constant table of functions; the exported entry
 * runs quiet_opencv before it returns that table, so the log level is settled before a capture is
 * opened through it.
 */
#include "webcam_module.h"

#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "quiet_opencv.h"

namespace ostrelws {

struct Webcam {
  cv::VideoCapture capture;
};

namespace {

Webcam* open(int index) {
  auto webcam = std::make_unique<Webcam>();
  if (!webcam->capture.open(index)) return nullptr;
  return webcam.release();
}

bool read(Webcam& webcam, cv::Mat& frame) { return webcam.capture.read(frame) && !frame.empty(); }

void close(Webcam* webcam) { delete webcam; }

constexpr WebcamModule MODULE{open, read, close};

}  // namespace
}  // namespace ostrelws

extern "C" __attribute__((visibility("default"))) const ostrelws::WebcamModule* ostrel_webcam_module() {
  ostrelws::quiet_opencv();
  return &ostrelws::MODULE;
}
