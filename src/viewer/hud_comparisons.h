#pragma once
// The difference pictures of the last golden comparisons (POST /api/hud/compare), kept
// under the number the comparison answered with until newer ones push them out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace ostrelws {

inline constexpr std::size_t KEPT_DIFFERENCE_PICTURES = 16;

class HudComparisons {
 public:
  // Keeps `png`; the number to fetch it by.
  int64_t keep(std::string png);
  std::optional<std::string> find(int64_t number) const;

 private:
  mutable std::mutex mutex_;
  int64_t next_ = 1;
  std::deque<std::pair<int64_t, std::string>> kept_;
};

}  // namespace ostrelws
