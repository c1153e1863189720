/*
 * Makes test audio, passes it through LC3 or WAV files and measures what comes back. Tones are
 * encoded to frames and decoded again, each direction with a single codec object for the whole
 * sequence, and the result is judged by its frequency and level. A polling wait and a
 * self-deleting folder support tests that involve threads and files.
 */
#include "audio_test_support.h"

#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>
#include <thread>

#include "audio/lc3_codec.h"

namespace ostrelws::test {

std::vector<int16_t> tone(double freq_hz, double amplitude, std::size_t samples, int sample_rate) {
  std::vector<int16_t> pcm(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    // The rounded value must fit 16 bits, so the amplitude may not exceed 32767.
    pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * freq_hz * i / sample_rate)));
  }
  return pcm;
}

std::vector<Bytes> lc3_frames(const std::vector<int16_t>& pcm, int frame_bytes) {
  // One encoder serves all frames because LC3 carries state from each frame to the next.
  Lc3Encoder encoder;
  std::vector<Bytes> frames;
  // Only whole frames are encoded: 400 samples give two frames and the last 80 are left out.
  for (std::size_t at = 0; at + LC3_FRAME_SAMPLES <= pcm.size(); at += LC3_FRAME_SAMPLES) {
    frames.push_back(encoder.encode(std::span<const int16_t, LC3_FRAME_SAMPLES>(pcm.data() + at, LC3_FRAME_SAMPLES),
                                    frame_bytes));
  }
  return frames;
}

std::vector<int16_t> lc3_decode_all(const std::vector<Bytes>& frames) {
  Lc3Decoder decoder;
  std::vector<int16_t> pcm(frames.size() * LC3_FRAME_SAMPLES);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    decoder.decode(frames[i], std::span<int16_t, LC3_FRAME_SAMPLES>(pcm.data() + i * LC3_FRAME_SAMPLES,
                                                                    LC3_FRAME_SAMPLES));
  }
  return pcm;
}

void write_wav(const std::filesystem::path& path, const std::vector<int16_t>& interleaved, int sample_rate,
               int channels) {
  SF_INFO info{};
  info.samplerate = sample_rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // With no handle to ask, a null argument makes libsndfile report why the open failed.
  if (file == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  // The count is in single samples over all channels, not in frames, so it has to be a multiple of
  // the channel count.
  sf_write_short(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()));
  sf_close(file);
}

std::vector<int16_t> read_wav_16k_mono(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  if (info.samplerate != 16000 || info.channels != 1) {
    sf_close(file);
    throw std::runtime_error("not 16 kHz mono");
  }
  std::vector<int16_t> pcm(static_cast<std::size_t>(info.frames));
  // Shrinks the buffer to the frames really read; in mono a frame is one sample.
  pcm.resize(static_cast<std::size_t>(sf_readf_short(file, pcm.data(), info.frames)));
  sf_close(file);
  return pcm;
}

double zero_crossing_hz(const std::vector<int16_t>& pcm, int sample_rate) {
  int crossings = 0;
  for (std::size_t i = 1; i < pcm.size(); ++i) {
    if ((pcm[i - 1] < 0) != (pcm[i] < 0)) ++crossings;
  }
  // A sine crosses zero twice per period: 2000 crossings in 16000 samples at 16 kHz give 1000 Hz.
  return crossings / 2.0 * sample_rate / static_cast<double>(pcm.size());
}

double rms(const std::vector<int16_t>& pcm) {
  double sum = 0.0;
  for (const int16_t s : pcm) sum += static_cast<double>(s) * s;
  return pcm.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(pcm.size()));
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so it is checked at least once even with a zero
  // timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter separates folders within
  // one.
  dir_ = std::filesystem::temp_directory_path() /
         ("ostrel_audio_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace ostrelws::test
