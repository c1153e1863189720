#pragma once
// A real FFT of one fixed length on FFTW (double precision r2c/c2r), planned once.
#include <complex>
#include <span>

#include <fftw3.h>

namespace ostrelws {

using Complex = std::complex<double>;

class RealFft {
 public:
  explicit RealFft(int n);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  int size() const { return n_; }
  int bins() const { return n_ / 2 + 1; }

  // time holds size() reals, spectrum bins() values.
  void forward(std::span<const double> time, std::span<Complex> spectrum);
  // Scaled by 1 / size(), so inverse(forward(x)) gives x back.
  void inverse(std::span<const Complex> spectrum, std::span<double> time);

 private:
  int n_;
  double* time_;
  fftw_complex* freq_;
  fftw_plan forward_;
  fftw_plan inverse_;
};

}  // namespace ostrelws
