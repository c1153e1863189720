/*
 * Plays a sound file into the microphone path as if it were live. read takes one frame from
 * pending_, calling refill while too few samples are there, and then sleeps until the frame is
 * due. refill mixes, resamples if needed and rewinds at the end.
 */
#include "audio/wav_file_input.h"

#include <samplerate.h>
#include <sndfile.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace ostrelws {

namespace {

constexpr sf_count_t READ_FRAMES = 1024;

}  // namespace

WavFileInput::WavFileInput(const std::filesystem::path& path) {
  SF_INFO info{};
  file_ = sf_open(path.c_str(), SFM_READ, &info);
  if (file_ == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  try {
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) throw std::runtime_error("no audio in the file");
    channels_ = info.channels;
    if (info.samplerate != AUDIO_SAMPLE_RATE) {
      // The ratio is output rate over input rate: a 48 kHz file gives one third.
      resampler_ = std::make_unique<Resampler>(static_cast<double>(AUDIO_SAMPLE_RATE) / info.samplerate);
    }
  } catch (...) {
    // The destructor does not run when the constructor throws, so the file is closed here.
    sf_close(file_);
    throw;
  }
  block_.resize(static_cast<std::size_t>(READ_FRAMES * channels_));
  due_ = AudioClock::now();
}

WavFileInput::~WavFileInput() { sf_close(file_); }

void WavFileInput::refill() {
  const sf_count_t frames = sf_readf_float(file_, block_.data(), READ_FRAMES);
  // A short read marks the end. A file of 2048 frames gives two full blocks and then a read of 0,
  // so a call may add no samples; read therefore asks in a loop.
  const bool end = frames < READ_FRAMES;
  mono_.assign(static_cast<std::size_t>(frames), 0.0f);
  for (sf_count_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels_; ++c) sum += block_[static_cast<std::size_t>(i * channels_ + c)];
    mono_[static_cast<std::size_t>(i)] = sum / static_cast<float>(channels_);
  }
  if (resampler_) {
    resampler_->process(mono_, end, pending_);
  } else {
    pending_.insert(pending_.end(), mono_.begin(), mono_.end());
  }
  if (end && sf_seek(file_, 0, SEEK_SET) < 0) throw std::runtime_error("mic file cannot rewind");
}

void WavFileInput::read(std::span<int16_t, AUDIO_FRAME_SAMPLES> frame) {
  while (pending_.size() < AUDIO_FRAME_SAMPLES) refill();
  src_float_to_short_array(pending_.data(), frame.data(), AUDIO_FRAME_SAMPLES);
  pending_.erase(pending_.begin(), pending_.begin() + AUDIO_FRAME_SAMPLES);
  due_ = next_capture_time(due_, AudioClock::now());
  std::this_thread::sleep_until(due_);
}

}  // namespace ostrelws
