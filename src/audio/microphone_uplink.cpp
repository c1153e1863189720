/*
 * Keeps the set of active download opcodes and starts or stops the microphone loop as that set
 * fills and empties. on_enable edits the set before it calls ensure_mic_task or stop, and the loop
 * reads the set at each send, so a second microphone joins a running loop without a restart. The
 * loop passes each captured frame through gain_and_meter, which shares gain and level with the
 * scene under its lock.
 */
#include "audio/microphone_uplink.h"

#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include "audio/pcm16.h"
#include "audio/pcm_frame.h"
#include "scene/scene.h"
#include "base/debug_log.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

MicrophoneUplink::MicrophoneUplink(DeviceContext context, link::PacketSink& sink, link::ConnectionState& connection,
                                   boost::asio::any_io_executor loop, boost::asio::thread_pool& workers,
                                   SpeakerPlayer& speaker, AudioRoute input)
    : context_(context),
      sink_(sink),
      connection_(connection),
      loop_(std::move(loop)),
      workers_(workers),
      speaker_(speaker),
      input_(std::move(input)) {}

void MicrophoneUplink::on_enable(int device_type, int enable, int bitrate_kbps) {
  const bool mic1 = device_type == DEV_TYPE_MIC1;
  const char* name = mic1 ? "MIC1" : "MIC0";
  const int op = mic1 ? IN_OPCODE_DOWNLOAD_MIC1 : IN_OPCODE_DOWNLOAD_MIC0;
  context_.log(fmt::format("MIC: ENABLE_DEVICE dev={} (0x{:02X}) enable={} bitrate_kbps={} -> download_op=0x{:02X}",
                           name, device_type, enable, bitrate_kbps, op));
  // Any value other than 1 disables.
  if (enable == 1) {
    if (context_.viewer_mode) {
      context_.log(fmt::format("MIC: {} enable suppressed (viewer_mode; glasses are master)", name));
      return;
    }
    mic_ops_.insert(op);
    ensure_mic_task(bitrate_kbps);
    return;
  }
  mic_ops_.erase(op);
  context_.log(fmt::format("MIC: disable {}; active ops now {}", name, mic_ops_text(mic_ops_)));
  // With MIC0 and MIC1 both on, disabling one leaves the loop running for the other.
  if (mic_ops_.empty()) stop();
}

void MicrophoneUplink::ensure_mic_task(int bitrate_kbps) {
  if (context_.viewer_mode) {
    context_.log("MIC: ensure_mic_task suppressed (viewer_mode)");
    return;
  }
  if (running()) return;
  // A fresh event for each loop: the old one stays set, so a loop still ending cannot be revived
  // by this start.
  stop_ = std::make_shared<StreamStop>(loop_);
  boost::asio::co_spawn(loop_, mic_loop(stop_, lc3_out_bytes(bitrate_kbps), bitrate_kbps), boost::asio::detached);
}

void MicrophoneUplink::stop() {
  if (stop_) stop_->set();
}

Bytes MicrophoneUplink::gain_and_meter(Bytes frame) {
  if (frame.size() != MIC_FRAME_BYTES) return frame;
  try {
    std::vector<int16_t> samples = pcm_to_samples(frame);
    double gain = 1.0;
    {
      std::lock_guard lock(context_.scene.lock.for_reading);
      gain = context_.scene.device.mic_gain;
    }
    apply_mic_gain(samples, gain);
    const double rms = frame_rms(samples);
    {
      // The level reaches pages with the status values, not as a change of what is drawn.
      std::lock_guard lock(context_.scene.lock.for_reading);
      // Read and written under one lock. A level of 0.5 and an rms of 0.1 give 0.7 x 0.5 + 0.3 x
      // 0.1 = 0.38.
      context_.scene.device.mic_level = smooth_level(context_.scene.device.mic_level, rms);
    }
    return samples_to_pcm(samples);
  } catch (const std::exception&) {
    // `frame` was never modified, so the audio goes on without gain.
    return frame;
  }
}

}  // namespace ostrelws
