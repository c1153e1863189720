// Both linear stages: they learn a room's echo path, and treat a far frame of the wrong
// length as silence.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "aec_signals.h"
#include "audio/echo_canceller.h"
#include "audio/pcm16.h"
#include "audio/speex_echo_canceller.h"

namespace ostrelws {
namespace {

using test::FRAME;

struct Stage {
  const char* name;
  std::function<std::unique_ptr<LinearEchoCanceller>()> make;
  double min_erle_db;  // echo reduction once converged
};

void PrintTo(const Stage& stage, std::ostream* os) { *os << stage.name; }

class LinearStage : public ::testing::TestWithParam<Stage> {};

TEST_P(LinearStage, LearnsARoomEchoPath) {
  // 20 ms of flight, then 60 ms of decaying reverberation: inside both filters' reach.
  constexpr std::size_t FRAMES = 800;
  const std::vector<double> far = test::white_noise(FRAMES * FRAME, 3000.0, 11);
  const std::vector<double> echo = test::convolve(far, test::room_response(320, 960, 0.2, 12));
  const std::unique_ptr<LinearEchoCanceller> stage = GetParam().make();
  ASSERT_EQ(stage->name(), GetParam().name);

  double echo_energy = 0.0;
  double residual_energy = 0.0;
  for (std::size_t i = 0; i < FRAMES; ++i) {
    const Bytes mic = test::pcm_frame(echo, i);
    const std::vector<double> out = pcm_to_reals(stage->process_pcm(mic, test::pcm_frame(far, i)));
    if (i < FRAMES - 200) continue;  // the last two seconds are measured
    echo_energy += test::energy(pcm_to_reals(mic));
    residual_energy += test::energy(out);
  }
  EXPECT_GT(test::ratio_db(echo_energy, residual_energy), GetParam().min_erle_db);
}

TEST_P(LinearStage, FarFrameOfAnotherLengthIsSilence) {
  // The microphone hears the far end, so a stage that saw it would change its output.
  constexpr std::size_t FRAMES = 100;
  const std::vector<double> far = test::white_noise(FRAMES * FRAME, 3000.0, 22);
  const std::vector<double> mic = test::convolve(far, test::room_response(100, 300, 0.3, 23));
  const std::unique_ptr<LinearEchoCanceller> torn = GetParam().make();
  const std::unique_ptr<LinearEchoCanceller> silent = GetParam().make();
  const std::unique_ptr<LinearEchoCanceller> playing = GetParam().make();
  const Bytes zeros(2 * FRAME);
  bool far_mattered = false;
  for (std::size_t i = 0; i < FRAMES; ++i) {
    const Bytes m = test::pcm_frame(mic, i);
    const Bytes x = test::pcm_frame(far, i);
    const Bytes reference = silent->process_pcm(m, zeros);
    ASSERT_EQ(torn->process_pcm(m, ByteView(x).first(x.size() - 2)), reference) << "frame " << i;
    far_mattered |= playing->process_pcm(m, x) != reference;
  }
  EXPECT_TRUE(far_mattered);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, LinearStage,
    ::testing::Values(Stage{"nlms", [] { return std::make_unique<EchoCanceller>(); }, 40.0},
                      Stage{"speexdsp", [] { return std::make_unique<SpeexEchoCanceller>(); }, 30.0}),
    [](const ::testing::TestParamInfo<Stage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrelws
