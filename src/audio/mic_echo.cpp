#include "audio/mic_echo.h"

#include <fmt/format.h>

#include "audio/mic_frame.h"
#include "base/debug_log.h"

namespace ostrelws {

MicEchoHandler::~MicEchoHandler() { release_farend(); }

void MicEchoHandler::release_farend() {
  if (!farend_on_) return;
  speaker_.enable_farend_capture(false);
  farend_on_ = false;
}

Bytes MicEchoHandler::process(Bytes frame) {
  const EchoMode mode = settings_.echo_mode;
  if (mode == EchoMode::aec) return cancel_echo(std::move(frame));
  release_farend();
  if (mode == EchoMode::gate && speaker_.is_playing()) return Bytes(MIC_FRAME_BYTES, 0);
  return frame;
}

Bytes MicEchoHandler::cancel_echo(Bytes frame) {
  if (!aec_) aec_ = create_aec(log_, MIC_FRAME_SAMPLES, MIC_SR);
  if (!farend_on_) {
    speaker_.enable_farend_capture(true);
    farend_on_ = true;
  }
  const std::pair<double, double> params{settings_.aec_delay_ms, settings_.aec_strength};
  if (params != applied_params_) {
    applied_params_ = params;
    try {
      aec_->set_params(params.first, params.second);
    } catch (const std::exception&) {
      // Out-of-range settings leave the canceller as it was.
    }
  }
  if (!speaker_.enabled() || frame.size() != MIC_FRAME_BYTES) return frame;
  const std::optional<Bytes> far = speaker_.get_farend_block();
  try {
    return aec_->process_pcm(frame, far ? ByteView(*far) : ByteView{});
  } catch (const std::exception& e) {
    log_(fmt::format("MIC: AEC process error: {}", e.what()));
    return frame;
  }
}

}  // namespace ostrelws
