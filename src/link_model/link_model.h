#pragma once
// Both directions of one phone link. They draw from their own dice and do not share
// connection events: each direction's packets are modelled as if the other side only
// acknowledged.
#include <cstdint>

#include "link_model/link_direction.h"

namespace ostrelws {

struct LinkModel {
  LinkModel(const LinkProfile& profile, std::uint64_t seed)
      : to_glasses(profile, seed), to_phone(profile, ~seed) {}

  // Commands from the phone, written without response, before the parser sees them.
  LinkDirection to_glasses;
  // Notifications from the glasses before the phone sees them.
  LinkDirection to_phone;

  void drop(double now) {
    to_glasses.drop(now);
    to_phone.drop(now);
  }
};

}  // namespace ostrelws
