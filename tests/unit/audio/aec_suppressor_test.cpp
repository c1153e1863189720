// The spectral suppressor: what its gain removes, and when its delay line restarts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "aec_signals.h"
#include "audio/spectral_echo_suppressor.h"

namespace ostrelws {
namespace {

using test::FRAME;
using test::RATE;

std::vector<double> tone(std::size_t n, double hz, double amplitude) {
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / RATE);
  return out;
}

// Energy of `signal` at `hz`, by correlation with a quadrature pair.
double tone_energy(std::span<const double> signal, double hz) {
  double re = 0.0;
  double im = 0.0;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    re += signal[i] * std::cos(2.0 * std::numbers::pi * hz * i / RATE);
    im += signal[i] * std::sin(2.0 * std::numbers::pi * hz * i / RATE);
  }
  return re * re + im * im;
}

TEST(SpectralEchoSuppressor, RemovesTheBinsTheReferenceFillsAndKeepsTheRest) {
  constexpr std::size_t FRAMES = 100;
  const std::vector<double> voice = tone(FRAMES * FRAME, 1000.0, 3000.0);
  const std::vector<double> echo = tone(FRAMES * FRAME, 3000.0, 3000.0);
  std::vector<double> mic(voice.size());
  for (std::size_t i = 0; i < mic.size(); ++i) mic[i] = voice[i] + echo[i];

  SpectralEchoSuppressor suppressor(0);
  std::vector<double> out;
  for (std::size_t i = 0; i < FRAMES; ++i) {
    const std::vector<double> block = suppressor.process(std::span(mic).subspan(i * FRAME, FRAME),
                                                         std::span(echo).subspan(i * FRAME, FRAME));
    out.insert(out.end(), block.begin(), block.end());
  }
  // Compare the steady state, lined up over the 480 samples of latency.
  const auto steady_out = std::span(out).subspan(20 * FRAME, 60 * FRAME);
  const auto steady_in = std::span(mic).subspan(20 * FRAME - 480, 60 * FRAME);
  EXPECT_NEAR(test::ratio_db(tone_energy(steady_out, 1000.0), tone_energy(steady_in, 1000.0)), 0.0, 1.0);
  EXPECT_LT(test::ratio_db(tone_energy(steady_out, 3000.0), tone_energy(steady_in, 3000.0)), -30.0);
}

// A microphone that hears only the reference, 1280 samples late: suppressed while the
// delay line stays in step, heard again while a restarted line releases its zeros.
TEST(SpectralEchoSuppressor, ADelayChangeRestartsTheDelayLine) {
  struct Case {
    const char* name;
    std::optional<int> delay;
    std::optional<double> oversub;
    int expected_delay;
    bool restarts;
  };
  const Case cases[] = {
      {"same delay and strength", 1280, 2.0, 1280, false},
      {"strength only", std::nullopt, 3.0, 1280, false},
      {"longer delay", 1600, std::nullopt, 1600, true},
  };
  constexpr std::size_t FRAMES = 60;
  constexpr std::size_t SWITCH = 40;
  const std::vector<double> ref = test::white_noise(FRAMES * FRAME, 3000.0, 31);
  std::vector<double> mic(ref.size());
  std::copy(ref.begin(), ref.end() - 1280, mic.begin() + 1280);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectralEchoSuppressor suppressor;
    double before = 0.0;
    double after = 0.0;
    for (std::size_t i = 0; i < FRAMES; ++i) {
      if (i == SWITCH) suppressor.set_params(c.delay, c.oversub);
      const std::vector<double> out = suppressor.process(std::span(mic).subspan(i * FRAME, FRAME),
                                                         std::span(ref).subspan(i * FRAME, FRAME));
      // Past the 480 samples of latency, whole analysis frames after the switch.
      if (i >= SWITCH - 10 && i < SWITCH) before += test::energy(out);
      if (i >= SWITCH + 7 && i < SWITCH + 10) after += test::energy(out);
    }
    EXPECT_EQ(suppressor.delay(), c.expected_delay);
    EXPECT_EQ(suppressor.oversub(), c.oversub.value_or(2.0));
    const double echo_per_frame = test::energy(std::span(mic).subspan(SWITCH * FRAME, FRAME));
    EXPECT_LT(test::ratio_db(before / 10, echo_per_frame), -20.0);
    if (c.restarts) {
      EXPECT_GT(test::ratio_db(after / 3, echo_per_frame), -3.0);
    } else {
      EXPECT_LT(test::ratio_db(after / 3, echo_per_frame), -20.0);
    }
  }
}

}  // namespace
}  // namespace ostrelws
