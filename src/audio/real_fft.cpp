#include "audio/real_fft.h"

#include <algorithm>
#include <mutex>

namespace ostrelws {
namespace {

// FFTW's planner is not thread-safe: every plan of the process is made and destroyed under this.
// A static, not an owned member: the planner it guards is the library's, one per process.
std::mutex& planner_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

RealFft::RealFft(int n)
    : n_(n),
      time_(fftw_alloc_real(n)),
      freq_(fftw_alloc_complex(n / 2 + 1)) {
  std::lock_guard lock(planner_mutex());
  forward_ = fftw_plan_dft_r2c_1d(n_, time_, freq_, FFTW_ESTIMATE);
  inverse_ = fftw_plan_dft_c2r_1d(n_, freq_, time_, FFTW_ESTIMATE);
}

RealFft::~RealFft() {
  std::lock_guard lock(planner_mutex());
  fftw_destroy_plan(forward_);
  fftw_destroy_plan(inverse_);
  fftw_free(time_);
  fftw_free(freq_);
}

void RealFft::forward(std::span<const double> time, std::span<Complex> spectrum) {
  std::copy_n(time.begin(), n_, time_);
  fftw_execute(forward_);
  std::copy_n(reinterpret_cast<const Complex*>(freq_), bins(), spectrum.begin());
}

void RealFft::inverse(std::span<const Complex> spectrum, std::span<double> time) {
  // c2r overwrites its input, which is our own buffer, never the caller's.
  std::copy_n(spectrum.begin(), bins(), reinterpret_cast<Complex*>(freq_));
  fftw_execute(inverse_);
  const double scale = 1.0 / n_;
  std::transform(time_, time_ + n_, time.begin(), [scale](double v) { return v * scale; });
}

}  // namespace ostrelws
