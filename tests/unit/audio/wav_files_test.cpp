// WAV files in place of the host's devices: the speaker file is readable while it grows,
// the mic file is converted to 16 kHz mono, looped, and read at real-time pace.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <span>
#include <stdexcept>

#include "audio/wav_file_input.h"
#include "audio/wav_file_output.h"
#include "audio_test_support.h"

namespace ostrelws {
namespace {

using Frame = std::array<int16_t, AUDIO_FRAME_SAMPLES>;

// Each read fills one whole frame and keeps the capture pace, so asking for 25 frames takes about
// a quarter of a second.
std::vector<int16_t> read_frames(WavFileInput& input, int count) {
  std::vector<int16_t> pcm;
  Frame frame{};
  for (int i = 0; i < count; ++i) {
    input.read(frame);
    pcm.insert(pcm.end(), frame.begin(), frame.end());
  }
  return pcm;
}

TEST(WavFileOutput, AValidFileAfterEveryFrameAtPlayingPace) {
  test::TempDir dir;
  const auto path = dir / "speaker.wav";
  WavFileOutput output(path);
  // The file must already be a valid, empty WAV before the first frame is written.
  EXPECT_TRUE(test::read_wav_16k_mono(path).empty());
  const auto tone = test::tone(500.0, 3000.0, 160 * 30);
  const auto started = AudioClock::now();
  for (int i = 0; i < 30; ++i) {
    output.write(std::span<const int16_t, AUDIO_FRAME_SAMPLES>(tone.data() + i * 160, 160));
    // Reads the file while the output still has it open, so the data and the sizes in the header
    // have to be brought up to date with every frame.
    ASSERT_EQ(test::read_wav_16k_mono(path).size(), static_cast<std::size_t>((i + 1) * 160)) << "after frame " << i;
  }
  // The first write need not wait, so thirty frames are held apart by 29 gaps of 10 ms.
  EXPECT_GE(AudioClock::now() - started, std::chrono::milliseconds(290));
  EXPECT_EQ(test::read_wav_16k_mono(path), tone);
}

TEST(WavFileOutput, UnwritablePathThrows) {
  test::TempDir dir;
  EXPECT_THROW(WavFileOutput(dir / "missing" / "speaker.wav"), std::runtime_error);
}

TEST(WavFileInput, SixteenKilohertzMonoLoopsUnchangedAtCapturePace) {
  test::TempDir dir;
  const auto path = dir / "mic.wav";
  const auto tone = test::tone(700.0, 9000.0, 160 * 10);
  test::write_wav(path, tone, 16000, 1);
  WavFileInput input(path);
  const auto started = AudioClock::now();
  const auto pcm = read_frames(input, 25);
  // As with the output, 25 reads contain 24 gaps of 10 ms.
  EXPECT_GE(AudioClock::now() - started, std::chrono::milliseconds(240));
  // The file holds ten frames, so 25 reads wrap around twice. Exact equality also shows that a
  // file already in the target format is not altered by resampling.
  for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], tone[i % tone.size()]) << "sample " << i;
}

TEST(WavFileInput, OtherRatesAndChannelsAreResampledAndMixedDown) {
  struct Case {
    int rate;
    int channels;
  };
  for (const Case c : {Case{48000, 2}, Case{22050, 1}, Case{8000, 3}}) {
    test::TempDir dir;
    const auto path = dir / "mic.wav";
    // Each channel the same 440 Hz sine at its own level: the mix is their mean.
    const auto sine = test::tone(440.0, 10000.0, static_cast<std::size_t>(c.rate), c.rate);
    std::vector<int16_t> interleaved;
    for (const int16_t s : sine) {
      // Channel levels rise in equal steps up to full: 1/2 and 1 for stereo, 1/3, 2/3 and 1 for
      // three channels.
      for (int ch = 0; ch < c.channels; ++ch) interleaved.push_back(static_cast<int16_t>(s * (ch + 1) / c.channels));
    }
    test::write_wav(path, interleaved, c.rate, c.channels);
    WavFileInput input(path);
    // Forty frames are 0.4 s of a one-second file, so the seam of the loop is not part of the
    // measurement.
    const auto pcm = read_frames(input, 40);
    const std::vector<int16_t> steady(pcm.begin() + 1600, pcm.end());
    // The mean of those levels is (n + 1) / 2n: 1 for mono, 0.75 for stereo and 2/3 for three
    // channels.
    const double mean_gain = (c.channels + 1) / 2.0 / c.channels;
    EXPECT_NEAR(test::zero_crossing_hz(steady), 440.0, 5.0) << c.rate << " Hz x " << c.channels;
    EXPECT_NEAR(test::rms(steady), 10000.0 * mean_gain / std::sqrt(2.0), 150.0) << c.rate << " Hz x " << c.channels;
  }
}

TEST(WavFileInput, UnreadableFilesThrow) {
  test::TempDir dir;
  // The temporary stream is closed at the end of this statement, so the text is on disk before it
  // is read.
  std::ofstream(dir / "text.wav") << "not a sound";
  // A well-formed file without samples has to be refused as well, because there is nothing to
  // loop.
  test::write_wav(dir / "empty.wav", {}, 16000, 1);
  for (const char* name : {"missing.wav", "text.wav", "empty.wav"}) {
    EXPECT_THROW(WavFileInput{dir / name}, std::runtime_error) << name;
  }
}

}  // namespace
}  // namespace ostrelws
