#include "link_model/link_profile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrelws {

namespace {

// Where the figures come from.
// - PHY rates 1 and 2 Msym/s, the 150 us inter-frame space, the packet layout and the
//   payload limits are the Bluetooth Core 5 link-layer limits.
// - MTU 23 is the ATT default (a phone that never exchanged MTUs); 23 + 4 bytes of L2CAP
//   header is exactly the 27-byte link-layer payload of a link without data length
//   extension. 185 is what iPhones commonly ask for; 247 is the largest MTU that fits one
//   251-byte extended payload, which current phones negotiate.
// - Intervals: 15 ms is the shortest an iPhone grants an accessory and what Android's
//   high-priority request gets; 30 ms is the low end of Android's balanced setting, which
//   a phone busy with other links falls back to; 50 ms is its high end.
// - Packets per event: a phone with a free radio lets 4-6 packets through per event; we
//   take 6. A phone that shares its radio with Wi-Fi, earbuds or a watch closes the event
//   early: 3. On a weak signal the phone is not busy but the losses end events: 4.
// - Losses and stalls: 2 % on a crowded 2.4 GHz band; 8 % and a silence of 300 ms about
//   every 10 s (1 in 200 events at 50 ms) when the glasses are at the edge of range.
//
// expected_bytes_per_s, with V = mtu - 3, N packets per event, loss p, interval T:
//   an event carries packets until the first loss or N, so on average
//   E = sum_{k=1..N} (1-p)^k packets; with a stall chance q per event and a stall of
//   S intervals, the rate is (1-q) * E * V / ((q * S + 1 - q) * T).
//   phone-good:  6 * 244 / 0.015                                  = 97600 B/s
//   phone-busy:  E = 2.881592, 2.881592 * 182 / 0.030             = 17482 B/s
//   weak-signal: E = 3.261481, S = 6, 0.995 * 3.261481 * 20 / (1.025 * 0.050) = 1266 B/s
constexpr std::array<LinkProfile, 5> PROFILES{{
    {"default", LinkKind::pacer, 0, 0, 0, 0, 0, 0, 0, 0},
    {"ideal", LinkKind::unlimited, 0, 0, 0, 0, 0, 0, 0, 0},
    {"phone-good", LinkKind::events, 2e6, 247, 15, 6, 0.0, 0.0, 0, 97600},
    {"phone-busy", LinkKind::events, 1e6, 185, 30, 3, 0.02, 0.0, 0, 17482},
    {"weak-signal", LinkKind::events, 1e6, 23, 50, 4, 0.08, 0.005, 300, 1266},
}};

constexpr double INTER_FRAME_S = 150e-6;
// Access address 4, header 2, CRC 3; the preamble is one byte long per Msym/s.
constexpr double PDU_FRAME_BYTES = 4 + 2 + 3;
// L2CAP header 4, ATT opcode and handle 3, MIC 4 (the link is encrypted).
constexpr double DATA_OVERHEAD_BYTES = 4 + 3 + 4;

}  // namespace

std::span<const LinkProfile> link_profiles() { return PROFILES; }

const LinkProfile* find_link_profile(std::string_view name) {
  auto it = std::find_if(PROFILES.begin(), PROFILES.end(),
                         [name](const LinkProfile& p) { return p.name == name; });
  return it == PROFILES.end() ? nullptr : &*it;
}

std::string link_profile_names() {
  std::string names;
  for (const LinkProfile& p : PROFILES) names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}

std::size_t att_payload(const LinkProfile& profile) { return profile.mtu - 3; }

// data packet + inter-frame space + empty packet back + inter-frame space, where a packet
// is preamble + frame + payload at 8 bits a byte on the PHY. The empty packet has no MIC.
double packet_air_time_s(const LinkProfile& profile) {
  const double preamble = profile.phy_bps / 1e6;
  const double empty = preamble + PDU_FRAME_BYTES;
  const double data = empty + DATA_OVERHEAD_BYTES + static_cast<double>(att_payload(profile));
  return (data + empty) * 8 / profile.phy_bps + 2 * INTER_FRAME_S;
}

int event_capacity(const LinkProfile& profile) {
  const double fit = std::floor(profile.interval_ms / 1000 / packet_air_time_s(profile));
  return std::max(1, std::min(profile.packets_per_event, static_cast<int>(fit)));
}

}  // namespace ostrelws
