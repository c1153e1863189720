// The microphone loop of one connection: real capture from an input while there is one,
// else silent frames at the same rate, until its stop event.
#include <array>
#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "audio/frame_clock.h"
#include "audio/host_audio.h"
#include "audio/mic_echo.h"
#include "audio/microphone_uplink.h"
#include "audio/pcm16.h"
#include "audio/wav_file_input.h"
#include "base/on_worker.h"
#include "scene/scene.h"
#include "base/debug_log.h"
#include "base/scoped_count.h"
#include "base/util.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

// One frame in seconds: 160 samples / 16000 Hz = 0.01. It is the retry pause after a failed read
// and the polling step while an earlier loop winds down.
constexpr double FRAME_S = 0.01;

// Called on a worker thread by open_input. The none route gives null, while a file or device that
// cannot be opened is reported by exception, which open_input turns into a log line.
std::unique_ptr<AudioInput> open_audio_input(const AudioRoute& route) {
  switch (route.kind) {
    case AudioRoute::Kind::host:
      return open_host_input();
    case AudioRoute::Kind::file:
      return std::make_unique<WavFileInput>(route.file);
    case AudioRoute::Kind::none:
      return nullptr;
  }
  return nullptr;
}

// None (logged) when liblc3 refuses the setup: the uplink then sends zero bytes.
std::unique_ptr<Lc3Encoder> make_encoder(DebugLog& log) {
  try {
    return std::make_unique<Lc3Encoder>();
  } catch (const std::exception& e) {
    log(fmt::format("MIC: LC3 encoder unavailable ({}); using a silent fallback. Install liblc3 "
                    "(e.g. 'sudo apt install liblc3-1') for real capture",
                    e.what()));
    return nullptr;
  }
}

// Negative once `when` has passed: a deadline 7 ms ahead gives 0.007, one missed by 2 ms gives
// -0.002.
double seconds_until(AudioClock::time_point when) {
  return std::chrono::duration<double>(when - AudioClock::now()).count();
}

}  // namespace

// Runs detached, so no caller sees its result or its exceptions. `stop` is taken by value because
// stop_ may already point to a newer loop's event while this one is still ending.
asio::awaitable<void> MicrophoneUplink::mic_loop(std::shared_ptr<StreamStop> stop, int out_bytes, int bitrate_kbps) {
  const auto owner = connection_.keep_alive();
  Progress progress{0, context_.clock.monotonic_s()};
  {
    // Counts this loop for wait_for_earlier_loops. The inner block ends the count before
    // mark_finished, and also when an exception ends the capture.
    const ScopedCount live(live_loops_);
    try {
      co_await wait_for_earlier_loops(*stop);
      // The stop may have arrived during the wait, in which case neither the encoder nor the input
      // is opened.
      if (!stop->is_set()) {
        const std::unique_ptr<Lc3Encoder> encoder = make_encoder(context_.log);
        bool captured = false;
        // `captured` stays false without an encoder or without an input, and the silent uplink
        // then takes over. A capture that began and later ended returns true, so silence does not
        // follow it.
        if (encoder) captured = co_await real_capture(*stop, *encoder, out_bytes, bitrate_kbps, progress);
        if (!captured) co_await silent_uplink(*stop, encoder.get(), out_bytes, bitrate_kbps, progress);
      }
    } catch (const std::exception& e) {
      context_.log(fmt::format("Mic loop error: {}", e.what()));
    }
  }
  stop->mark_finished();
  context_.log(fmt::format("MIC_STOP ops={} total_frames={}", mic_ops_text(mic_ops_), progress.frames));
}

// The count includes the caller, so 1 means that it is alone. With an old loop still closing its
// device the count is 2, and this one checks again every 10 ms until it drops or its own stop is
// set.
asio::awaitable<void> MicrophoneUplink::wait_for_earlier_loops(StreamStop& stop) {
  while (live_loops_ > 1 && !stop.is_set()) co_await stop.sleep(FRAME_S);
}

asio::awaitable<std::unique_ptr<AudioInput>> MicrophoneUplink::open_input() {
  std::unique_ptr<AudioInput> input;
  try {
    // The worker uses this reference while the coroutine is suspended; it refers to a const
    // member, so nothing can change the route meanwhile.
    const AudioRoute& route = input_;
    input = co_await on_worker(workers_, [&route] { return open_audio_input(route); });
    if (!input) context_.log("MIC: no audio input; using a silent fallback");
  } catch (const AudioLibraryError& e) {
    context_.log(fmt::format("MIC: host audio unavailable ({}); using a silent fallback. Install PortAudio "
                             "(e.g. 'sudo apt install libportaudio2') for real capture",
                             e.what()));
  } catch (const std::exception& e) {
    // The route decides the message: advice about permissions and devices would mislead when a
    // file could not be read.
    if (input_.kind == AudioRoute::Kind::file) {
      context_.log(
          fmt::format("MIC: cannot read mic file {} ({}); using a silent fallback", input_.file.string(), e.what()));
    } else {
      context_.log(fmt::format(
          "MIC: cannot open the default input ({}); using a silent fallback. Grant this program "
          "(or the terminal that runs it) microphone permission and check that an input device exists",
          e.what()));
    }
  }
  co_return input;
}

// The lambda's references stay valid because this coroutine and its caller, which own the input
// and the sample buffer, are suspended until the read returns. After a false result the buffer
// must not be used.
asio::awaitable<bool> MicrophoneUplink::read_frame(AudioInput& input, std::span<int16_t, MIC_FRAME_SAMPLES> frame) {
  try {
    co_await on_worker(workers_, [&input, &frame] { input.read(frame); });
    co_return true;
  } catch (const std::exception& e) {
    context_.log(fmt::format("MIC READ ERROR: {}", e.what()));
  }
  co_return false;
}

asio::awaitable<bool> MicrophoneUplink::real_capture(StreamStop& stop, Lc3Encoder& encoder, int out_bytes,
                                                     int bitrate_kbps, Progress& progress) {
  std::unique_ptr<AudioInput> input = co_await open_input();
  if (!input) co_return false;
  context_.log(fmt::format("MIC_START mode=real ops={} sr={} frame=10ms out={}B req_kbps={} echo={}",
                           mic_ops_text(mic_ops_), MIC_SR, out_bytes, bitrate_kbps,
                           echo_mode_name(context_.settings.echo_mode)));
  try {
    // Made once for the whole capture, so the same handler sees every frame in order. It is
    // destroyed before the input is closed below.
    MicEchoHandler echo(context_.log, speaker_, context_.settings);
    std::array<int16_t, MIC_FRAME_SAMPLES> captured{};
    // Checked between frames, so a viewer taking over or a lost connection ends the capture after
    // the frame in hand.
    while (!stop.is_set() && !context_.viewer_mode && connection_.is_active()) {
      if (!co_await read_frame(*input, captured)) {
        // A failing device fails at once: retry at the frame rate, not in a tight loop.
        co_await stop.sleep(FRAME_S);
        continue;
      }
      // The read suspended this coroutine; without this second check a frame captured across a
      // stop would still be sent.
      if (stop.is_set()) break;
      Bytes frame = echo.process(samples_to_pcm(captured));
      if (frame.empty()) {
        context_.log("MIC: Got empty PCM data");
        continue;
      }
      frame = gain_and_meter(std::move(frame));
      // gain_and_meter passes a frame of another size through untouched, so it is dropped here.
      // The encoder needs 160 samples x 2 bytes = 320.
      if (frame.size() != MIC_FRAME_BYTES) continue;
      if (const std::optional<Bytes> lc3 = encode_mic_frame(context_.log, encoder, frame, out_bytes)) {
        co_await send_frame(*lc3, "real", progress);
      }
    }
  } catch (const std::exception& e) {
    // An error ends the capture but not the function: the input is still closed on a worker, and
    // the result is still true.
    context_.log(fmt::format("Mic loop error: {}", e.what()));
  }
  // Closing a device can take a while: not on the event loop.
  co_await on_worker(workers_, [&input] { input.reset(); });
  co_return true;
}

asio::awaitable<void> MicrophoneUplink::silent_uplink(StreamStop& stop, Lc3Encoder* encoder, int out_bytes,
                                                      int bitrate_kbps, Progress& progress) {
  const std::array<int16_t, MIC_FRAME_SAMPLES> zeros{};
  // Encoded once and sent again at every tick. Without an encoder the packet carries out_bytes
  // zero bytes, so its length matches what the bitrate asked for.
  const Bytes silent = encoder ? encoder->encode(zeros, out_bytes) : Bytes(static_cast<std::size_t>(out_bytes), 0);
  context_.log(fmt::format("MIC_START mode=silent ops={} out={}B req_kbps={}", mic_ops_text(mic_ops_), silent.size(),
                           bitrate_kbps));
  // Paced by a deadline one frame apart, so the rate holds however long a send takes.
  AudioClock::time_point due = AudioClock::now();
  while (!stop.is_set() && connection_.is_active()) {
    {
      // The level reaches pages with the status values, not as a change of what is drawn.
      std::lock_guard lock(context_.scene.lock.for_reading);
      context_.scene.device.mic_level = 0.0;
    }
    co_await send_frame(silent, "silent", progress);
    due = next_capture_time(due, AudioClock::now());
    // A sleep that reports false ends the loop at once, without another frame.
    if (!co_await stop.sleep(seconds_until(due))) break;
  }
}

asio::awaitable<void> MicrophoneUplink::send_frame(const Bytes& lc3_frame, const char* mode, Progress& progress) {
  // A copy, because on_enable can change mic_ops_ while send_packet is awaited, and erasing the
  // current element would invalidate the iterator. A change takes effect with the next frame.
  const std::set<int> ops = mic_ops_;
  for (const int op : ops) co_await sink_.send_packet(download_mic_packet(op, lc3_frame));
  // Counts frames, not packets: with both microphones active one frame goes out as two packets and
  // adds 1.
  ++progress.frames;
  const double now = context_.clock.monotonic_s();
  if (now - progress.last_log_s >= 1.0) {
    progress.last_log_s = now;
    context_.log(fmt::format("MIC: sent {} frames (mode={} ops={})", progress.frames, mode, mic_ops_text(ops)));
  }
}

}  // namespace ostrelws
