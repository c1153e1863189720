/*
 * Writes each frame to disk first and then sleeps until play_end_, the time at which the frame
 * would have finished playing, so the caller is paced by write itself.
 */
#include "audio/wav_file_output.h"

#include <sndfile.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace ostrelws {

WavFileOutput::WavFileOutput(const std::filesystem::path& path) {
  SF_INFO info{};
  info.samplerate = AUDIO_SAMPLE_RATE;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
}

WavFileOutput::~WavFileOutput() { sf_close(file_); }

void WavFileOutput::write(std::span<const int16_t, AUDIO_FRAME_SAMPLES> frame) {
  // A short count, as on a full disk, throws before play_end_ moves on.
  if (sf_writef_short(file_, frame.data(), AUDIO_FRAME_SAMPLES) != AUDIO_FRAME_SAMPLES) {
    throw std::runtime_error(std::string("speaker file write failed: ") + sf_strerror(file_));
  }
  play_end_ = play_end_time(play_end_, AudioClock::now());
  std::this_thread::sleep_until(play_end_);
}

}  // namespace ostrelws
