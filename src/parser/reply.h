#pragma once
// What the parser hands back to the phone link after a feed: packets to send unchanged,
// and named events for the device emulation. The link pops them in order.
#include <cstdint>
#include <variant>

#include "base/bytes.h"
#include "protocol/camera_request.h"

namespace ostrelws {

struct EvEnableDevice {
  int device_type;
  int enable;
  int value;
};

struct EvBrightness {
  int brightness;  // 0..255
};

struct EvSpeakerAudio {
  Bytes frame;  // empty means reset
};

struct EvPlaySound {
  int slot;
  int flags;
  int offset;
  int duration;
};

struct EvSessionParams {
  int tick_ms;
  int interval_units;
};

// An accepted camera request, for the camera emulation.
struct EvSnapshot {
  int opcode;
  SnapRequest request;
};

struct EvOtaComplete {
  int processor;
  int64_t total_size;
};

struct EvOtaFail {};

using Reply = std::variant<Bytes, EvEnableDevice, EvBrightness, EvSpeakerAudio, EvPlaySound,
                           EvSessionParams, EvSnapshot, EvOtaComplete, EvOtaFail>;

}  // namespace ostrelws
