/*
 * Looks slot records up by number and ends a stream by erasing its record or, where a picture was
 * decoded, by swapping in a fresh record that holds just that picture.
 */
#include "scene/video_slot.h"

#include <utility>

namespace ostrelws {

const VideoSlot* VideoStreams::find(int slot) const {
  const auto it = slots_.find(slot);
  return it == slots_.end() ? nullptr : &it->second;
}

VideoSlot* VideoStreams::find(int slot) {
  const auto it = slots_.find(slot);
  return it == slots_.end() ? nullptr : &it->second;
}

void VideoStreams::stop(int slot) {
  const auto it = slots_.find(slot);
  if (it == slots_.end()) return;
  if (!it->second.decoded_png) {
    slots_.erase(it);
    return;
  }
  VideoSlot stopped;
  stopped.decoded_png = std::move(it->second.decoded_png);
  it->second = std::move(stopped);
}

}  // namespace ostrelws
