/*
 * Passes frames of one fixed size to the encoder module's function table and tracks whether the
 * file was completed. The constructor opens the file, add hands over one picture at a time, and
 * finish marks the video as whole. The destructor closes the handle and then removes the path
 * unless finish succeeded.
 */
#include "render/mp4_writer.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "base/native_library.h"
#include "mp4_module.h"

namespace ostrelws::render {
namespace {

const Mp4Module& mp4_module() {
  // Built on the first call and shared by all writers; if its constructor throws, the next call
  // tries again.
  static const NativeModule<Mp4Module> module(MP4_MODULE_FILE, MP4_MODULE_ENTRY);
  return module.table();
}

}  // namespace

Mp4Writer::Mp4Writer(const std::filesystem::path& path, int w, int h, int fps) : path_(path), w_(w), h_(h) {
  if (w <= 0 || h <= 0 || w % 2 != 0 || h % 2 != 0) throw std::runtime_error("an MP4 frame's sides must be even");
  if (fps < 1 || fps > MP4_MAX_FPS) throw std::runtime_error("the frame rate must be 1.." + std::to_string(MP4_MAX_FPS));
  file_ = mp4_module().create(path.c_str(), w, h, fps);
}

Mp4Writer::~Mp4Writer() {
  if (file_ != nullptr) mp4_module().close(file_);
  if (finished_) return;
  std::error_code ignored;  // nothing to keep: the file was never a whole video
  std::filesystem::remove(path_, ignored);
}

void Mp4Writer::add(const RgbaImage& picture) {
  if (finished_) throw std::runtime_error("the MP4 is already finished");
  if (picture.w != w_ || picture.h != h_ || picture.pixels.size() != static_cast<std::size_t>(w_) * h_ * 4) {
    throw std::runtime_error("a frame of another size than the MP4's");
  }
  mp4_module().add(*file_, picture.pixels.data());
  ++frames_;
}

void Mp4Writer::finish() {
  if (finished_) return;
  mp4_module().finish(*file_);
  // Set only once the module call has returned, so a throw there leaves the file to the
  // destructor's removal.
  finished_ = true;
}

}  // namespace ostrelws::render
