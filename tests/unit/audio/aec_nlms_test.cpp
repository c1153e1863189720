// Our NLMS canceller: when it adapts, and that reset forgets everything.
#include <gtest/gtest.h>

#include <vector>

#include "aec_signals.h"
#include "audio/echo_canceller.h"

namespace ostrelws {
namespace {

using test::FRAME;

// A far end of white noise, its echo through a short room, and a loud near-end talker.
class NlmsAdaptation : public ::testing::Test {
 protected:
  static constexpr std::size_t FRAMES = 200;
  std::vector<double> far = test::white_noise(FRAMES * FRAME, 2000.0, 1);
  std::vector<double> echo = test::convolve(far, test::room_response(40, 400, 0.3, 2));
  std::vector<double> talker = test::white_noise(FRAMES * FRAME, 20000.0, 3);
  EchoCanceller canceller;
  std::size_t next = 0;

  // Runs `count` frames, the near-end talker joining the echo when `talking`.
  void run(std::size_t count, bool talking) {
    for (std::size_t end = next + count; next < end; ++next) {
      std::vector<double> mic(echo.begin() + next * FRAME, echo.begin() + (next + 1) * FRAME);
      if (talking) {
        for (int i = 0; i < FRAME; ++i) mic[i] += talker[next * FRAME + i];
      }
      canceller.process(mic, std::span(far).subspan(next * FRAME, FRAME));
    }
  }
};

TEST_F(NlmsAdaptation, AdaptsThroughNearEndSpeechDuringTheBootstrap) {
  for (int frame = 1; frame <= EchoCanceller::BOOTSTRAP_FRAMES; ++frame) {
    run(1, true);
    ASSERT_EQ(canceller.adapted(), frame);
  }
}

TEST_F(NlmsAdaptation, NearEndSpeechFreezesTheFilterAfterTheBootstrap) {
  run(EchoCanceller::BOOTSTRAP_FRAMES, false);
  ASSERT_EQ(canceller.adapted(), EchoCanceller::BOOTSTRAP_FRAMES);
  run(20, true);
  EXPECT_EQ(canceller.adapted(), EchoCanceller::BOOTSTRAP_FRAMES);
  // The echo alone adapts again: the freeze came from the talker, not from the count.
  run(5, false);
  EXPECT_EQ(canceller.adapted(), EchoCanceller::BOOTSTRAP_FRAMES + 5);
}

TEST_F(NlmsAdaptation, SilentFarEndNeitherAdaptsNorAltersTheMicrophone) {
  const std::vector<double> silence(FRAME);
  for (std::size_t i = 0; i < 20; ++i) {
    const std::span<const double> mic = std::span(talker).subspan(i * FRAME, FRAME);
    const std::vector<double> out = canceller.process(mic, silence);
    ASSERT_EQ(out, std::vector<double>(mic.begin(), mic.end()));
  }
  EXPECT_EQ(canceller.adapted(), 0);
}

TEST_F(NlmsAdaptation, ResetForgetsTheFilterAndTheHistory) {
  run(80, false);
  canceller.reset();
  EXPECT_EQ(canceller.adapted(), 0);
  EchoCanceller fresh;
  for (std::size_t i = 0; i < 10; ++i) {
    const std::span<const double> mic = std::span(echo).subspan(i * FRAME, FRAME);
    const std::span<const double> x = std::span(far).subspan(i * FRAME, FRAME);
    ASSERT_EQ(canceller.process(mic, x), fresh.process(mic, x)) << "frame " << i;
  }
}

}  // namespace
}  // namespace ostrelws
