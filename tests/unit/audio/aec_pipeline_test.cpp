// The pipeline as the microphone loop sees it: latency, silence for a missing far end,
// parameters, and the backend create_aec picks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "aec_signals.h"
#include "audio/aec_pipeline.h"
#include "audio/echo_canceller.h"
#include "audio/pcm16.h"
#include "log_capture.h"

namespace ostrelws {
namespace {

using test::FRAME;

// Three frames of 160 samples, 30 ms at 16 kHz. The delay given to set_params is not part of it:
// the default of 1280 samples is in force here and the output is still 480 late.
constexpr int LATENCY = 480;

// Names the linear stage outright, so these tests do not depend on which backend create_aec picks.
AecPipeline nlms_pipeline() { return AecPipeline(std::make_unique<EchoCanceller>()); }

TEST(AecPipeline, SilentFarEndPassesTheMicrophone480SamplesLate) {
  struct Case {
    const char* name;
    std::size_t far_bytes;
  };
  const Case cases[] = {{"no far frame", 0}, {"far frame of 318 bytes", 318}, {"far frame of zeros", 320}};
  constexpr std::size_t FRAMES = 30;
  const std::vector<double> mic = test::white_noise(FRAMES * FRAME, 3000.0, 41);
  // Loud but the wrong length: must count as silence.
  const std::vector<double> loud = test::white_noise(FRAME, 10000.0, 42);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AecPipeline pipeline = nlms_pipeline();
    std::vector<double> out;
    for (std::size_t i = 0; i < FRAMES; ++i) {
      // Only the 320-byte case gets zeros; the others cut the loud frame to 318 or 0 bytes, one
      // sample short or nothing at all.
      Bytes far = c.far_bytes == 2 * FRAME ? Bytes(2 * FRAME) : reals_to_pcm(loud);
      far.resize(c.far_bytes);
      const Bytes block = pipeline.process_pcm(test::pcm_frame(mic, i), far);
      ASSERT_EQ(block.size(), 2u * FRAME);
      const std::vector<double> samples = pcm_to_reals(block);
      out.insert(out.end(), samples.begin(), samples.end());
    }
    for (int t = 0; t < LATENCY; ++t) ASSERT_EQ(out[t], 0.0) << "sample " << t;
    // The stream's first few samples sit under the window's near-zero edge, where the
    // window sum is floored; from there on every bin passes with gain 1.
    for (std::size_t t = LATENCY + 8; t < out.size(); ++t) {
      // The microphone went in as 16-bit PCM, hence the whole numbers; one step of tolerance
      // leaves room for rounding. The first check, t = 488, looks at input sample 8.
      ASSERT_NEAR(out[t], std::trunc(mic[t - LATENCY]), 1.0) << "sample " << t;
    }
  }
}

TEST(AecPipeline, AnswersWithAsManyBytesAsTheMicrophoneGave) {
  AecPipeline pipeline = nlms_pipeline();
  // One frame, one sample short, an odd byte count, nothing, and two frames.
  for (std::size_t size : {320u, 318u, 321u, 0u, 640u}) {
    EXPECT_EQ(pipeline.process_pcm(Bytes(size, 1), Bytes(size, 2)).size(), size) << size << " bytes";
  }
}

TEST(AecPipeline, SetParamsTurnsMillisecondsIntoSamples) {
  struct Case {
    std::optional<double> delay_ms;
    std::optional<double> strength;
    int delay;
    double oversub;
  };
  // 16 samples per millisecond: 80 ms gives 1280, and 12.34 ms gives 197.44, stored as 197. A
  // negative delay becomes 0, and nullopt leaves the default, 1280 or 2.0.
  const Case cases[] = {
      {80.0, 2.0, 1280, 2.0},        {100.0, std::nullopt, 1600, 2.0}, {std::nullopt, 3.5, 1280, 3.5},
      {12.34, 1.0, 197, 1.0},        {-5.0, std::nullopt, 0, 2.0},     {400.0, 4.0, 6400, 4.0},
  };
  for (const Case& c : cases) {
    AecPipeline pipeline = nlms_pipeline();
    pipeline.set_params(c.delay_ms, c.strength);
    EXPECT_EQ(pipeline.suppressor().delay(), c.delay) << c.delay_ms.value_or(-1);
    EXPECT_EQ(pipeline.suppressor().oversub(), c.oversub);
  }
}

TEST(AecPipeline, SetParamsRefusesValuesThatAreNotFiniteOrTooLarge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1e12 ms is finite, but its 1.6e13 samples overflow a 32-bit int. In the last pair a good delay
  // does not excuse a bad strength.
  const std::pair<std::optional<double>, std::optional<double>> cases[] = {
      {nan, std::nullopt}, {inf, 2.0}, {1e12, std::nullopt}, {80.0, nan}};
  for (const auto& [delay_ms, strength] : cases) {
    AecPipeline pipeline = nlms_pipeline();
    EXPECT_THROW(pipeline.set_params(delay_ms, strength), std::invalid_argument);
    // A refused call must leave both parameters as they were.
    EXPECT_EQ(pipeline.suppressor().delay(), SpectralEchoSuppressor::DEFAULT_DELAY);
    EXPECT_EQ(pipeline.suppressor().oversub(), SpectralEchoSuppressor::DEFAULT_OVERSUB);
  }
}

TEST(AecPipeline, NamesItsLinearStage) { EXPECT_EQ(nlms_pipeline().backend(), "nlms+spectral"); }

TEST(CreateAec, PrefersSpeexdspAndSaysSo) {
  DebugLog quiet(nullptr);
  // Attached before create_aec runs, since the line is logged during that call.
  test::LogCapture log(quiet);
  const std::unique_ptr<AecPipeline> pipeline = create_aec(quiet);
  EXPECT_EQ(pipeline->backend(), "speexdsp+spectral");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"AEC backend: speexdsp (libspeexdsp MDF) + spectral residual suppressor"});
}

}  // namespace
}  // namespace ostrelws
