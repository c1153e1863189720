/*
 * Runs mono audio through a libsamplerate state block by block. The filter state carries over
 * between calls, so a stream's pieces must come in order, with `end` set on the last.
 */
#include "audio/resampler.h"

#include <samplerate.h>

#include <stdexcept>
#include <string>

namespace ostrelws {

namespace {

constexpr long OUTPUT_BLOCK = 4096;

void check(int error) {
  if (error != 0) throw std::runtime_error(std::string("libsamplerate: ") + src_strerror(error));
}

}  // namespace

Resampler::Resampler(double ratio) : state_(nullptr), ratio_(ratio) {
  // Tested before src_new, because the destructor does not run when a constructor throws.
  if (src_is_valid_ratio(ratio) == 0) throw std::runtime_error("libsamplerate: unsupported rate ratio");
  int error = 0;
  state_ = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
  check(error);
}

Resampler::~Resampler() { src_delete(state_); }

void Resampler::process(std::span<const float> in, bool end, std::vector<float>& out) {
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.src_ratio = ratio_;
  data.end_of_input = end ? 1 : 0;
  for (;;) {
    const std::size_t start = out.size();
    // A full block of room is added, then cut back to what was generated.
    out.resize(start + OUTPUT_BLOCK);
    data.data_out = out.data() + start;
    data.output_frames = OUTPUT_BLOCK;
    check(src_process(state_, &data));
    out.resize(start + static_cast<std::size_t>(data.output_frames_gen));
    data.data_in += data.input_frames_used;
    data.input_frames -= data.input_frames_used;
    // With `end`, the filter can still hold samples once the input is used up, so passes go on
    // until one generates nothing.
    if (data.input_frames == 0 && (!end || data.output_frames_gen == 0)) break;
  }
  if (end) check(src_reset(state_));
}

}  // namespace ostrelws
