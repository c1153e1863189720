#pragma once
// One direction of a Bluetooth LE link, on a clock the caller gives: each message is cut
// into ATT packets, the packets ride connection events, and submit() says when the
// message is whole on the other side. Nothing here sleeps or waits.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "link_model/link_profile.h"
#include "link_model/link_random.h"

namespace ostrelws {

// Over the last STATS_WINDOW_S seconds of arrivals.
struct LinkStats {
  double bytes_per_s = 0;
  double packets_per_s = 0;  // a paced or unlimited link counts a message as one packet
  double delay_median_s = 0;  // from submit() to arrival, per message
  double delay_p99_s = 0;
  std::uint64_t retransmissions = 0;  // since construction
  std::uint64_t stalls = 0;
  std::uint64_t drops = 0;
  std::uint64_t discarded_messages = 0;  // in flight when the link dropped
};

inline constexpr double STATS_WINDOW_S = 10.0;

class LinkDirection {
 public:
  LinkDirection(const LinkProfile& profile, std::uint64_t seed);

  // A message of `bytes` handed to the link at `now`; returns when its last packet
  // arrives. Times never go back: messages arrive in the order they were submitted.
  double submit(std::size_t bytes, double now);
  // A message paced outside the model (the `default` profile's token bucket) that left at
  // `now` and arrives at `arrival`; counted like a submitted one.
  void note_paced(std::size_t bytes, double now, double arrival);
  // The link is lost: what has not arrived by `now` never will. Returns how many
  // messages were discarded.
  std::size_t drop(double now);
  LinkStats stats(double now) const;

 private:
  struct Arrival {
    double at;
    double delay;
    std::size_t bytes;
    std::size_t packets;
  };

  void record(std::size_t bytes, std::size_t packets, double now, double arrival);
  // Sends one packet submitted at `now` and returns its arrival.
  double send_packet(double now);
  // Moves to the first event at or after `now` that is not lost to a stall.
  void open_event(double now);

  LinkProfile _profile;
  LinkRandom _random;
  double _interval_s = 0;
  double _packet_s = 0;
  int _capacity = 0;
  std::size_t _payload = 0;

  std::int64_t _event = -1;  // index of the current connection event; event k starts at k * interval
  int _slot = 0;             // packets already sent in it
  // A packet queued by this time still makes the current event: the sender's "more data"
  // flag was set when its last packet went out. Later, the event has closed.
  double _join_deadline = 0;
  bool _event_open = false;  // false once the event is full or lost a packet
  std::int64_t _stall_events = 1;  // events a stall silences

  double _first_submit = -1;
  std::deque<Arrival> _arrivals;  // in arrival order
  LinkStats _counts;
};

}  // namespace ostrelws
