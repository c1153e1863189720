#pragma once
// What one microphone loop does about the speaker's echo, by the echo mode at each frame:
// nothing ("off"), silence while the speaker plays ("gate"), or the echo canceller with
// the speaker's played frames as reference ("aec"). The canceller and the speaker's
// far-end capture live as long as the handler, that is one loop.
#include <memory>
#include <optional>
#include <utility>

#include "device_context/device_context.h"
#include "audio/aec_pipeline.h"
#include "audio/speaker_player.h"
#include "base/bytes.h"

namespace ostrelws {

class MicEchoHandler {
 public:
  MicEchoHandler(DebugLog& log, SpeakerPlayer& speaker, const DeviceSettings& settings)
      : log_(log), speaker_(speaker), settings_(settings) {}
  // Switches the far-end capture off when this handler switched it on.
  ~MicEchoHandler();
  MicEchoHandler(const MicEchoHandler&) = delete;
  MicEchoHandler& operator=(const MicEchoHandler&) = delete;

  // The captured frame as it goes on to the encoder.
  Bytes process(Bytes frame);

 private:
  Bytes cancel_echo(Bytes frame);
  void release_farend();

  DebugLog& log_;
  SpeakerPlayer& speaker_;
  const DeviceSettings& settings_;
  std::unique_ptr<AecPipeline> aec_;
  bool farend_on_ = false;
  std::optional<std::pair<double, double>> applied_params_;  // delay ms, strength
};

}  // namespace ostrelws
