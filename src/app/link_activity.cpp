/*
 * Shares the link's state between threads under one mutex. Changing the profile, clearing both
 * directions' figures and raising the generation happen in one locked step, so choice() returns a
 * profile and generation that belong together.
 */
#include "app/link_activity.h"

namespace ostrelws {

LinkActivity::LinkActivity() { state_.profile = find_link_profile("default"); }

LinkActivity::Choice LinkActivity::choice() const {
  std::lock_guard lock(mutex_);
  return {state_.profile, generation_};
}

void LinkActivity::set_profile(const LinkProfile& profile) {
  std::lock_guard lock(mutex_);
  // Only the address is kept, so the profile must outlive this object and the copies handed out.
  state_.profile = &profile;
  state_.to_glasses = {};
  state_.to_phone = {};
  ++generation_;
}

void LinkActivity::set_down_until(double monotonic_s) {
  std::lock_guard lock(mutex_);
  state_.down_until = monotonic_s;
}

double LinkActivity::down_until() const {
  std::lock_guard lock(mutex_);
  return state_.down_until;
}

void LinkActivity::publish(const LinkStats& to_glasses, const LinkStats& to_phone) {
  std::lock_guard lock(mutex_);
  state_.to_glasses = to_glasses;
  state_.to_phone = to_phone;
}

LinkActivityView LinkActivity::view() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace ostrelws
