// The microphone capturing from a mic file: what the phone decodes is the file's sound,
// with the user's gain and the chosen echo handling.
#include <gtest/gtest.h>

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "audio/resampler.h"
#include "audio_test_support.h"
#include "mic_fixture.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

// The file as the microphone should hear it: 16 kHz mono, converted in one go (the
// microphone converts block by block, as it reads).
std::vector<int16_t> source_at_16k(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr || info.channels != 1) throw std::runtime_error("want a mono file");
  std::vector<float> in(static_cast<std::size_t>(info.frames));
  sf_readf_float(file, in.data(), info.frames);
  sf_close(file);
  std::vector<float> out;
  Resampler(16000.0 / info.samplerate).process(in, true, out);
  std::vector<int16_t> pcm(out.size());
  src_float_to_short_array(out.data(), pcm.data(), static_cast<int>(pcm.size()));
  return pcm;
}

// Speech from espeak-ng when it is installed, else a warbling tone; returns its path.
std::filesystem::path make_speech(const test::TempDir& dir) {
  const auto path = dir / "speech.wav";
  const std::string command = "espeak-ng -w '" + path.string() + "' 'the quick brown fox' >/dev/null 2>&1";
  if (std::system("command -v espeak-ng >/dev/null 2>&1") == 0 && std::system(command.c_str()) == 0) return path;
  std::vector<int16_t> warble(22050);
  for (std::size_t i = 0; i < warble.size(); ++i) {
    const double t = i / 22050.0;
    warble[i] = static_cast<int16_t>(9000.0 * std::sin(2 * M_PI * (300.0 * t + 40.0 * std::sin(2 * M_PI * 3 * t))));
  }
  test::write_wav(path, warble, 22050, 1);
  return path;
}

// Signal-to-noise ratio of `decoded` against `source` in dB, at the codec delay that
// lines them up best; `delay` gets that delay in samples.
double aligned_snr_db(const std::vector<int16_t>& source, const std::vector<int16_t>& decoded, int& delay) {
  double best = -1.0;
  const std::size_t n = std::min(source.size(), decoded.size()) - 400;
  for (int d = 0; d < 400; ++d) {
    double dot = 0.0;
    for (std::size_t i = 0; i < n; ++i) dot += static_cast<double>(source[i]) * decoded[i + d];
    if (dot > best) {
      best = dot;
      delay = d;
    }
  }
  double signal = 0.0;
  double noise = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = source[i];
    const double e = decoded[i + delay] - s;
    signal += s * s;
    noise += e * e;
  }
  return 10.0 * std::log10(signal / noise);
}

TEST(MicCapture, MicFileReachesThePhoneOnEveryEnabledMicrophone) {
  test::TempDir dir;
  const auto speech = make_speech(dir);
  const auto source = source_at_16k(speech);
  test::MicFixture f(AudioRoute::wav_file(speech));
  test::LogCapture log(f.app.log);
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.enable(DEV_TYPE_MIC1, 1, 0);
  const auto needed = std::chrono::milliseconds(source.size() / 16 + 200);
  f.run_for(needed);

  ASSERT_EQ(log.count("MIC_START mode=real ops=['0x9', '0xc'] sr=16000 frame=10ms out=40B req_kbps=32 echo=off"), 1);
  for (const test::SentPacket& p : f.sink.packets) {
    ASSERT_EQ(p.bytes.size(), 42u);
    ASSERT_TRUE(p.bytes[0] == IN_OPCODE_DOWNLOAD_MIC0 || p.bytes[0] == IN_OPCODE_DOWNLOAD_MIC1);
  }
  const auto mic0 = f.sink.frames(IN_OPCODE_DOWNLOAD_MIC0);
  EXPECT_EQ(mic0, f.sink.frames(IN_OPCODE_DOWNLOAD_MIC1));
  ASSERT_GE(mic0.size() * 160, source.size());

  int delay = 0;
  const double snr = aligned_snr_db(source, test::lc3_decode_all(mic0), delay);
  std::cout << "mic file through the uplink at 32 kbit/s: SNR " << snr << " dB after aligning by " << delay
            << " samples\n";
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GT(snr, 8.0);
  EXPECT_LT(delay, 160);
}

// A 16 kHz mono tone file, so what the microphone reads is exactly the file.
struct ToneFile {
  test::TempDir dir;
  std::filesystem::path path = dir / "tone.wav";
  std::vector<int16_t> pcm = test::tone(1000.0, 8000.0, 160 * 100);
  ToneFile() { test::write_wav(path, pcm, 16000, 1); }
};

TEST(MicCapture, GainScalesTheFramesAndTheLevelFollows) {
  ToneFile tone;
  test::MicFixture f(AudioRoute::wav_file(tone.path));
  f.app.scene.device.mic_gain = 2.0;
  f.enable(DEV_TYPE_MIC0, 1, 64);
  f.run_for(400ms);
  const auto decoded = test::lc3_decode_all(f.sink.frames(IN_OPCODE_DOWNLOAD_MIC0));
  ASSERT_GT(decoded.size(), 160u * 20);
  const std::vector<int16_t> steady(decoded.begin() + 800, decoded.end());
  const double expected_rms = 16000.0 / std::sqrt(2.0);
  EXPECT_NEAR(test::rms(steady), expected_rms, 0.05 * expected_rms);
  EXPECT_NEAR(f.app.scene.device.mic_level, expected_rms / 32768.0, 0.01);
}

// The speaker plays a tone into its file while the microphone captures another.
TEST(MicCapture, EchoHandlingByMode) {
  struct Case {
    const char* name;
    EchoMode mode;
    bool speaker_on;
    enum { as_captured, silent, cancelled } expect;
  };
  const Case cases[] = {
      {"off while playing", EchoMode::off, true, Case::as_captured},
      {"gate while playing", EchoMode::gate, true, Case::silent},
      {"gate with the speaker off", EchoMode::gate, false, Case::as_captured},
      {"aec with the speaker off", EchoMode::aec, false, Case::as_captured},
      {"aec while playing", EchoMode::aec, true, Case::cancelled},
  };
  for (const Case& c : cases) {
    ToneFile tone;
    test::MicFixture f(AudioRoute::wav_file(tone.path), AudioRoute::wav_file(tone.dir / "speaker.wav"));
    f.app.devices.echo_mode = c.mode;
    if (c.speaker_on) {
      f.speaker.start(100);
      for (const Bytes& frame : test::lc3_frames(test::tone(450.0, 6000.0, 160 * 150), 40)) f.speaker.play(frame);
      ASSERT_TRUE(test::wait_until([&] { return f.speaker.is_playing(); })) << c.name;
    }
    f.enable(DEV_TYPE_MIC0, 1, 32);
    f.run_for(300ms);
    const auto sent = f.sink.frames(IN_OPCODE_DOWNLOAD_MIC0);
    ASSERT_GT(sent.size(), 10u) << c.name;
    const auto plain = test::lc3_frames(tone.pcm, 40);
    const std::vector<Bytes> plain_start(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(sent.size()));
    const auto decoded = test::lc3_decode_all(sent);
    switch (c.expect) {
      case Case::as_captured:
        EXPECT_EQ(sent, plain_start) << c.name;
        break;
      case Case::silent:
        EXPECT_LT(test::rms(decoded), 2.0) << c.name;
        break;
      case Case::cancelled:
        // The residual suppressor's latency: three frames of silence, then processed audio.
        EXPECT_LT(test::rms(std::vector<int16_t>(decoded.begin(), decoded.begin() + 480)), 2.0) << c.name;
        EXPECT_NE(sent, plain_start) << c.name;
        EXPECT_GT(test::rms(std::vector<int16_t>(decoded.begin() + 1600, decoded.end())), 1000.0) << c.name;
        // The far-end copy ends with the loop although the speaker plays on.
        f.mic.stop();
        f.drain();
        while (f.speaker.get_farend_block()) {
        }
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(f.speaker.is_playing()) << c.name;
        EXPECT_EQ(f.speaker.get_farend_block(), std::nullopt) << c.name;
        break;
    }
  }
}

TEST(MicCapture, ViewerModeEndsRealCapture) {
  ToneFile tone;
  test::MicFixture f(AudioRoute::wav_file(tone.path));
  test::LogCapture log(f.app.log);
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.run_for(100ms);
  f.app.viewer.viewer_mode = true;
  f.run_for(100ms);
  EXPECT_EQ(log.count("MIC_STOP ops=['0xc']"), 1);
  EXPECT_EQ(log.count("MIC_START mode=silent"), 0);
}

}  // namespace
}  // namespace ostrelws
