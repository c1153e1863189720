#pragma once
// The model's dice: splitmix64, small and the same on every platform and standard
// library, so one seed gives one timeline everywhere.
#include <cstdint>

namespace ostrelws {

class LinkRandom {
 public:
  explicit LinkRandom(std::uint64_t seed) : _state(seed) {}

  // Uniform in [0, 1).
  double uniform() {
    std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

  bool chance(double probability) { return probability > 0 && uniform() < probability; }

 private:
  std::uint64_t _state;
};

}  // namespace ostrelws
