#pragma once
// OpenCV logs every failed open and odd file on standard error, where the caller has
// already said what happened in its own words.
#include <cstdlib>

#include <opencv2/core/utils/logger.hpp>

namespace ostrelws {

// Silences OpenCV's log for the process, unless OPENCV_LOG_LEVEL asks for it.
inline void quiet_opencv() {
  if (std::getenv("OPENCV_LOG_LEVEL") == nullptr) cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

}  // namespace ostrelws
