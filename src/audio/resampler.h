#pragma once
// Streaming sample-rate conversion of mono float audio with libsamplerate.
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace ostrelws {

class Resampler {
 public:
  // Output rate / input rate; throws std::runtime_error for a ratio libsamplerate refuses.
  explicit Resampler(double ratio);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends the converted samples of `in` to `out`; `end` also flushes what the filter
  // still holds, after which the next call starts a new stream.
  void process(std::span<const float> in, bool end, std::vector<float>& out);

 private:
  SRC_STATE_tag* state_;
  double ratio_;
};

}  // namespace ostrelws
