#pragma once
// Signals, LC3 frames and WAV files for the audio tests, made with the real libraries.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "base/bytes.h"

namespace ostrelws::test {

// A sine of `freq_hz` at 16 kHz, peak `amplitude`, `samples` long.
std::vector<int16_t> tone(double freq_hz, double amplitude, std::size_t samples, int sample_rate = 16000);

// LC3 frames (10 ms, 16 kHz) of `pcm`, whose length is a multiple of 160.
std::vector<Bytes> lc3_frames(const std::vector<int16_t>& pcm, int frame_bytes);

// Decodes frames one after another with one decoder, as a receiver would.
std::vector<int16_t> lc3_decode_all(const std::vector<Bytes>& frames);

// Writes interleaved 16-bit samples as a WAV file.
void write_wav(const std::filesystem::path& path, const std::vector<int16_t>& interleaved, int sample_rate,
               int channels);

// The samples of a 16 kHz mono WAV file, read with libsndfile (throws when it is not one).
std::vector<int16_t> read_wav_16k_mono(const std::filesystem::path& path);

// Sine frequency from the zero crossings.
double zero_crossing_hz(const std::vector<int16_t>& pcm, int sample_rate = 16000);

double rms(const std::vector<int16_t>& pcm);

// Polls until `done` or the timeout; returns `done()`.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A folder of its own that disappears with the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

}  // namespace ostrelws::test
