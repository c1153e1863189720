#pragma once
// The phone link as the pages see it: the chosen link profile, whether the link is down
// after a drill, and each direction's figures over the last seconds. The server writes it;
// status handlers and the scene document read a copy from any thread.
#include <mutex>
#include <string_view>

#include "link_model/link_direction.h"
#include "link_model/link_profile.h"

namespace ostrelws {

struct LinkActivityView {
  const LinkProfile* profile = nullptr;
  double down_until = 0.0;  // monotonic seconds; new phones are refused before it
  LinkStats to_glasses;
  LinkStats to_phone;
};

class LinkActivity {
 public:
  LinkActivity();

  struct Choice {
    const LinkProfile* profile;
    unsigned generation;  // raised by every change: a connection rebuilds its model on a new one
  };
  Choice choice() const;
  void set_profile(const LinkProfile& profile);

  void set_down_until(double monotonic_s);
  double down_until() const;

  void publish(const LinkStats& to_glasses, const LinkStats& to_phone);

  LinkActivityView view() const;

 private:
  mutable std::mutex mutex_;
  LinkActivityView state_;
  unsigned generation_ = 0;
};

}  // namespace ostrelws
