#pragma once
// How the simulator turns the quality a phone asks for (1..1024) into stream parameters.
#include <cstdint>

#include "gfwx_encoder.h"

namespace ostrelws::gfwx {

EncodeParams stream_params_for_quality(int32_t requested);

}  // namespace ostrelws::gfwx
