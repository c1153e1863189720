/*
 * Numbers PNGs from 1 upward and holds the newest 16 under a mutex; a lookup hands out a copy, or
 * nothing once the number was pushed out.
 */
#include "viewer/hud_comparisons.h"

namespace ostrelws {

int64_t HudComparisons::keep(std::string png) {
  std::lock_guard lock(mutex_);
  const int64_t number = next_++;
  kept_.emplace_back(number, std::move(png));
  if (kept_.size() > KEPT_DIFFERENCE_PICTURES) kept_.pop_front();
  return number;
}

std::optional<std::string> HudComparisons::find(int64_t number) const {
  std::lock_guard lock(mutex_);
  for (const auto& [kept, png] : kept_) {
    if (kept == number) return png;
  }
  return std::nullopt;
}

}  // namespace ostrelws
