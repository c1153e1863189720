#pragma once
// The dashboard's audio settings: the microphone gain (kept in the settings file) and the
// echo handling of the microphone uplink with the residual suppressor's delay and strength.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

inline constexpr double MIC_GAIN_MAX = 6.0;
inline constexpr double AEC_DELAY_MAX_MS = 400.0;
inline constexpr double AEC_STRENGTH_MIN = 1.0;
inline constexpr double AEC_STRENGTH_MAX = 4.0;

void register_audio_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
