// Echo cancellation on speech through a simulated room, side by side: echo return loss
// enhancement once converged, the near-end talker's level change during double talk, and
// CPU time per 10 ms frame, for our pipelines, speexdsp alone and WebRTC's AEC.
#include <samplerate.h>
#include <sndfile.h>
#include <time.h>
#include <unistd.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "aec_signals.h"
#include "audio/aec_pipeline.h"
#include "audio/echo_canceller.h"
#include "audio/pcm16.h"
#include "audio/speex_echo_canceller.h"

namespace ostrelws {
namespace {

using test::FRAME;
using test::RATE;

// At 16 kHz this is 320000 samples, so TALK_FROM falls on sample 160000 and splits a run into 10 s
// for converging and 10 s for measuring.
constexpr std::size_t SAMPLES = 20 * RATE;
constexpr std::size_t TALK_FROM = 10 * RATE;  // the near end joins once the filters have converged
constexpr int ECHO_DELAY_MS = 80;
constexpr int ROOM_MS = 150;
constexpr double FAR_RMS = 3000.0;
constexpr double ECHO_RMS = 1500.0;
constexpr double NEAR_RMS = 1500.0;
// Against an echo of 1500 rms this noise lies about 49.5 dB lower (20 log10 of 1500 / 5), which is
// roughly the ERLE of a stage that removes the whole echo but leaves the noise.
constexpr double MIC_NOISE_RMS = 5.0;
// Also the largest latency a candidate may declare, since level_db shortens its window by this
// amount. It is 30 ms at 16 kHz.
constexpr int PIPELINE_LATENCY = 480;

// The input must not be empty, or the division is 0 / 0 and the result is NaN.
double rms(std::span<const double> v) { return std::sqrt(test::energy(v) / static_cast<double>(v.size())); }

// Silence has no usable gain: an rms of zero makes the gain infinite and turns the samples into
// NaN.
void scale_to_rms(std::vector<double>& v, double target) {
  const double gain = target / rms(v);
  for (double& s : v) s *= gain;
}

// Repeats the input from its start until n samples are filled, cutting the last copy short. The
// input must hold at least one sample because its size is the divisor of the index.
std::vector<double> looped(const std::vector<double>& v, std::size_t n) {
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = v[i % v.size()];
  return out;
}

// espeak-ng's speech resampled to 16 kHz; nothing when espeak-ng is missing or fails.
std::optional<std::vector<double>> spoken(const std::string& voice, const std::string& text) {
  // The process id keeps benches running at the same time apart, and the voice keeps the two
  // talkers of one run apart.
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / fmt::format("aec_bench_{}_{}.wav", getpid(), voice);
  // The arguments stand in single quotes for the shell, so neither the voice nor the text may
  // contain an apostrophe.
  const std::string command = fmt::format("espeak-ng -v '{}' -w '{}' '{}' 2>/dev/null", voice, wav.string(), text);
  if (std::system(command.c_str()) != 0) return std::nullopt;
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  if (file == nullptr) return std::nullopt;
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  std::filesystem::remove(wav);

  std::vector<float> mono(static_cast<std::size_t>(info.frames));
  // The samples are interleaved, so stepping by the channel count keeps the first channel and
  // drops the others.
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = frames[i * info.channels];
  const double ratio = static_cast<double>(RATE) / info.samplerate;
  // The product is rounded down, so one extra frame leaves the resampler room for its last
  // samples. A 22050 Hz file has a ratio of about 0.726, and one second of it needs about 16000
  // places.
  std::vector<float> resampled(static_cast<std::size_t>(mono.size() * ratio) + FRAME);
  SRC_DATA data{};
  data.data_in = mono.data();
  data.input_frames = static_cast<long>(mono.size());
  data.data_out = resampled.data();
  data.output_frames = static_cast<long>(resampled.size());
  data.src_ratio = ratio;
  // An empty result counts as a failure too, because looped cannot repeat a signal without
  // samples.
  if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0 || data.output_frames_gen == 0) return std::nullopt;
  // Only the generated samples are kept; the rest of the buffer is spare room that would add a gap
  // of silence to each loop.
  return std::vector<double>(resampled.begin(), resampled.begin() + data.output_frames_gen);
}

// Voiced babble: harmonics of a wandering pitch under moving formants, in syllables
// with pauses between words.
std::vector<double> babble(std::size_t n, double pitch, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> out(n);
  double phase = 0.0;
  std::array<double, 3> formants{};
  double envelope_end = 0.0;
  bool voiced = false;
  std::size_t syllable_start = 0;
  // With a length of 1, sample 0 is silent and the first real syllable is drawn at sample 1. It
  // also keeps the division for t away from zero.
  std::size_t syllable_length = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= syllable_start + syllable_length) {
      syllable_start = i;
      // Gives 0.12 to 0.32 s, which is 1920 to 5120 samples at 16 kHz. About one syllable in five
      // is then left unvoiced and becomes a pause.
      syllable_length = static_cast<std::size_t>(RATE * (0.12 + 0.2 * uniform(rng)));
      voiced = uniform(rng) > 0.2;
      formants = {300 + 600 * uniform(rng), 900 + 1400 * uniform(rng), 2300 + 900 * uniform(rng)};
      envelope_end = 0.0;
    }
    const double t = static_cast<double>(i - syllable_start) / syllable_length;
    // Half a sine wave starts and ends a voiced syllable at zero, so formants can jump at the
    // boundary without a click. Unvoiced stretches stay at zero.
    const double envelope = voiced ? std::sin(std::numbers::pi * t) : envelope_end;
    // The pitch swings by 15 % either way, 0.7 times a second: 110 Hz moves between 93.5 and 126.5
    // Hz.
    const double f0 = pitch * (1.0 + 0.15 * std::sin(2.0 * std::numbers::pi * 0.7 * i / RATE));
    // The phase is accumulated rather than computed from i, so a changing pitch bends the waveform
    // without breaking it.
    phase += 2.0 * std::numbers::pi * f0 / RATE;
    double sample = 0.0;
    for (int k = 1; k * f0 < 4000.0; ++k) {
      double weight = 0.0;
      // Each formant adds 1 to a harmonic right on its centre and 0.5 to one 120 Hz away. The
      // later division by k makes higher harmonics weaker.
      for (double f : formants) weight += 1.0 / (1.0 + std::pow((k * f0 - f) / 120.0, 2));
      sample += weight * std::sin(k * phase) / k;
    }
    out[i] = envelope * sample;
  }
  return out;
}

struct Talk {
  std::vector<double> far;
  std::vector<double> near;
  std::string source;
};

Talk make_talk() {
  const std::optional<std::vector<double>> far = spoken(
      "en-us", "The weather today is mild with a light breeze from the west. Traffic on the bridge is slow "
               "near the exit. Your next meeting starts at half past ten in the small room on the third floor.");
  const std::optional<std::vector<double>> near =
      spoken("en+f3", "Hey, stop for a moment. Can you read me the last message again, and then call my sister "
                      "to tell her that I will be late tonight?");
  // Both talkers come from the same kind of source: if either voice fails, both are replaced by
  // babble. The two babble signals differ in pitch and seed, so the near end is no copy of the far
  // end.
  Talk talk = far && near ? Talk{looped(*far, SAMPLES), looped(*near, SAMPLES), "espeak-ng en-us (far), en+f3 (near)"}
                          : Talk{babble(SAMPLES, 110.0, 1), babble(SAMPLES, 210.0, 2), "synthetic babble"};
  scale_to_rms(talk.far, FAR_RMS);
  scale_to_rms(talk.near, NEAR_RMS);
  return talk;
}

// WebRTC's audio processing module with its echo canceller, as a peer to compare with.
class WebRtcAec {
 public:
  // The config takes ownership of the option objects, and Create hands over a module that apm_
  // then owns.
  WebRtcAec() {
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    apm_.reset(webrtc::AudioProcessing::Create(config));
    apm_->echo_cancellation()->enable_drift_compensation(false);
    apm_->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    apm_->echo_cancellation()->Enable(true);
  }

  // The far end goes in first so that the canceller already knows the sound whose echo is in this
  // microphone frame. The delay has to be set again before each ProcessStream call, which
  // overwrites near_ with the cleaned samples.
  Bytes process_pcm(ByteView mic, ByteView far) {
    load(far_, far);
    apm_->ProcessReverseStream(&far_);
    load(near_, mic);
    apm_->set_stream_delay_ms(ECHO_DELAY_MS);
    apm_->ProcessStream(&near_);
    return samples_to_pcm(std::span<const int16_t>(near_.data_, FRAME));
  }

 private:
  // The frame is declared FRAME samples long whatever pcm holds, so callers must pass exactly one
  // mono frame.
  static void load(webrtc::AudioFrame& frame, ByteView pcm) {
    const std::vector<int16_t> samples = pcm_to_samples(pcm);
    frame.sample_rate_hz_ = RATE;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = FRAME;
    std::copy(samples.begin(), samples.end(), frame.data_);
  }

  std::unique_ptr<webrtc::AudioProcessing> apm_;
  webrtc::AudioFrame far_;
  webrtc::AudioFrame near_;
};

using Processor = std::function<Bytes(ByteView mic, ByteView far)>;

// The lambda shares ownership of the stage, which keeps it and its adaptive state alive from frame
// to frame. std::function needs a copyable callable, which a captured unique_ptr would not give.
template <typename T>
Processor processor(std::shared_ptr<T> stage) {
  return [stage](ByteView mic, ByteView far) { return stage->process_pcm(mic, far); };
}

struct Candidate {
  std::string name;
  // A factory rather than a finished stage, so that each run starts with an unconverged filter and
  // learns nothing from the run before.
  std::function<Processor()> make;
  int latency;  // samples by which the output trails the microphone
};

// Counts the calling thread's own CPU time, so waiting and other processes do not add to it; work
// a stage hands to another thread would not be counted.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

struct Run {
  std::vector<double> out;
  double cpu_seconds = 0.0;
};

// Feeds whole frames in order through one fresh stage and joins its output. A remainder shorter
// than a frame is dropped, and far must be at least as long as mic.
Run run(const Candidate& candidate, const std::vector<double>& mic, const std::vector<double>& far) {
  const Processor process = candidate.make();
  Run result;
  for (std::size_t i = 0; i < mic.size() / FRAME; ++i) {
    const Bytes m = test::pcm_frame(mic, i);
    const Bytes x = test::pcm_frame(far, i);
    // The clock encloses only the stage's call, leaving out cutting the input frames and
    // collecting the output.
    const double start = thread_cpu_seconds();
    const Bytes cleaned = process(m, x);
    result.cpu_seconds += thread_cpu_seconds() - start;
    const std::vector<double> samples = pcm_to_reals(cleaned);
    result.out.insert(result.out.end(), samples.begin(), samples.end());
  }
  return result;
}

// Energy ratio in dB of `out` (lined up by `latency`) over `reference`, from TALK_FROM on.
double level_db(const std::vector<double>& out, const std::vector<double>& reference, int latency) {
  // Shortening the window by the largest latency lets candidates be compared over equal lengths:
  // at 16 kHz it has 159520 samples, and a latency of 480 ends it exactly at sample 320000.
  const std::size_t length = SAMPLES - TALK_FROM - PIPELINE_LATENCY;
  return test::ratio_db(test::energy(std::span(out).subspan(TALK_FROM + latency, length)),
                        test::energy(std::span(reference).subspan(TALK_FROM, length)));
}

// The result takes its length from a, so b must be at least as long.
std::vector<double> sum(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out(a.size());
  std::transform(a.begin(), a.end(), b.begin(), out.begin(), std::plus<>());
  return out;
}

int run_bench() {
  const Talk talk = make_talk();
  std::vector<double> echo =
      test::convolve(talk.far, test::room_response(RATE * ECHO_DELAY_MS / 1000, RATE * ROOM_MS / 1000, 1.0, 3));
  // Fixes the echo 6 dB below the far end whatever the gain of the room response. It also gives
  // echo and near end the same rms over their full length.
  scale_to_rms(echo, ECHO_RMS);
  const std::vector<double> echo_only = sum(echo, test::white_noise(SAMPLES, MIC_NOISE_RMS, 4));
  // The near end is zero up to TALK_FROM and keeps its own sample positions afterwards, so it
  // serves both as part of the microphone signal and as the reference for level_db.
  std::vector<double> near_from_talk(SAMPLES);
  std::copy(talk.near.begin() + TALK_FROM, talk.near.end(), near_from_talk.begin() + TALK_FROM);
  const std::vector<double> double_talk = sum(echo_only, near_from_talk);

  const std::vector<Candidate> candidates = {
      {"nlms+spectral",
       [] { return processor(std::make_shared<AecPipeline>(std::make_unique<EchoCanceller>())); },
       PIPELINE_LATENCY},
      {"speexdsp+spectral",
       [] { return processor(std::make_shared<AecPipeline>(std::make_unique<SpeexEchoCanceller>())); },
       PIPELINE_LATENCY},
      {"speexdsp", [] { return processor(std::make_shared<SpeexEchoCanceller>()); }, 0},
      {"nlms", [] { return processor(std::make_shared<EchoCanceller>()); }, 0},
      {"webrtc-apm aec", [] { return processor(std::make_shared<WebRtcAec>()); }, 0},
  };

  fmt::print("AEC bench: {} s at {} Hz; speech: {}\n", SAMPLES / RATE, RATE, talk.source);
  fmt::print("echo path: {} ms delay + {} ms room (decaying noise); far {:.0f}, echo {:.0f}, near {:.0f} rms\n",
             ECHO_DELAY_MS, ROOM_MS, FAR_RMS, ECHO_RMS, NEAR_RMS);
  fmt::print("ERLE and near-end change measured from {} s on (near end silent / talking)\n\n", TALK_FROM / RATE);
  fmt::print("{:<20} {:>9} {:>18} {:>14}\n", "backend", "ERLE dB", "near-end change dB", "CPU ms/frame");
  for (const Candidate& candidate : candidates) {
    const Run quiet = run(candidate, echo_only, talk.far);
    const Run talking = run(candidate, double_talk, talk.far);
    // The sign is turned because level_db is negative when energy was removed: a hundredth of the
    // microphone's energy left is -20 dB, an ERLE of 20 dB.
    const double erle = -level_db(quiet.out, echo_only, candidate.latency);
    // Measured against the clean near end, not the microphone, so 0 dB means the talker's level is
    // kept. Leftover echo pushes the value up and suppressed speech pulls it down.
    const double near_change = level_db(talking.out, near_from_talk, candidate.latency);
    // Both runs count, including their converging halves: 2000 frames of 10 ms each, 4000
    // together.
    const double frames = 2.0 * static_cast<double>(SAMPLES / FRAME);
    fmt::print("{:<20} {:>9.1f} {:>18.1f} {:>14.3f}\n", candidate.name, erle, near_change,
               1000.0 * (quiet.cpu_seconds + talking.cpu_seconds) / frames);
  }
  fmt::print("\ntargets: ERLE >= 20 dB for both pipelines, near-end change within 3 dB, CPU < 1 ms per frame\n");
  // The targets are only printed for the reader; missing them does not change the exit status.
  return 0;
}

}  // namespace
}  // namespace ostrelws

int main() { return ostrelws::run_bench(); }
