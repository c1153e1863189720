#pragma once
// The named Bluetooth LE links a phone may give the glasses, as one table of figures.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace ostrelws {

enum class LinkKind {
  pacer,      // `default`: the server's token bucket paces; the model adds no delay
  unlimited,  // `ideal`: every packet arrives when it is sent
  events,     // connection events on a PHY, as the figures below say
};

struct LinkProfile {
  std::string_view name;
  LinkKind kind;
  double phy_bps;             // symbol rate of the PHY, bits per second
  std::size_t mtu;            // ATT MTU; each packet carries mtu - 3 bytes of value
  double interval_ms;         // connection interval
  int packets_per_event;      // most data packets the phone lets through in one event
  double retransmit_prob;     // chance that one packet is lost and sent again next event
  double stall_prob;          // chance per connection event that the link goes silent
  double stall_ms;            // how long such a silence lasts
  double expected_bytes_per_s;  // worked out by hand in link_profile.cpp; the tests hold the model to it
};

std::span<const LinkProfile> link_profiles();
// nullptr for an unknown name.
const LinkProfile* find_link_profile(std::string_view name);
// The profiles' names in the table's order, comma-separated: what a user may choose from.
std::string link_profile_names();

// Value bytes in one ATT packet: the opcode and the handle take 3.
std::size_t att_payload(const LinkProfile& profile);
// Air time of one data packet and the empty packet that acknowledges it, both inter-frame
// spaces included: the time one packet takes out of a connection event.
double packet_air_time_s(const LinkProfile& profile);
// Packets in one event: the profile's limit, or fewer if the interval cannot hold them.
int event_capacity(const LinkProfile& profile);

}  // namespace ostrelws
