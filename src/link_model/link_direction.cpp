#include "link_model/link_direction.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrelws {

namespace {

// Keeps a time that is a whole number of intervals from rounding up to the next event.
constexpr double EVENT_EPSILON = 1e-9;
constexpr std::size_t MAX_DELAY_SAMPLES = 4096;

double quantile(std::vector<double>& values, double q) {
  auto nth = values.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), nth, values.end());
  return *nth;
}

}  // namespace

LinkDirection::LinkDirection(const LinkProfile& profile, std::uint64_t seed)
    : _profile(profile), _random(seed) {
  if (profile.kind != LinkKind::events) return;
  _interval_s = profile.interval_ms / 1000;
  _packet_s = packet_air_time_s(profile);
  _capacity = event_capacity(profile);
  _payload = att_payload(profile);
  _stall_events = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(profile.stall_ms / profile.interval_ms)));
}

double LinkDirection::submit(std::size_t bytes, double now) {
  // The pacer's and the unlimited link's messages leave the model at once, in one piece.
  double arrival = now;
  std::size_t packets = 1;
  if (_profile.kind == LinkKind::events) {
    // An empty write still takes one packet.
    packets = std::max<std::size_t>(1, (bytes + _payload - 1) / _payload);
    for (std::size_t i = 0; i < packets; ++i) arrival = send_packet(now);
  }
  record(bytes, packets, now, arrival);
  return arrival;
}

void LinkDirection::note_paced(std::size_t bytes, double now, double arrival) { record(bytes, 1, now, arrival); }

void LinkDirection::record(std::size_t bytes, std::size_t packets, double now, double arrival) {
  if (_first_submit < 0) _first_submit = now;
  while (!_arrivals.empty() && _arrivals.front().at <= now - STATS_WINDOW_S) _arrivals.pop_front();
  _arrivals.push_back({arrival, arrival - now, bytes, packets});
}

double LinkDirection::send_packet(double now) {
  for (;;) {
    if (!_event_open || _slot >= _capacity || now > _join_deadline) open_event(now);
    const double start = static_cast<double>(_event) * _interval_s + _slot * _packet_s;
    // A lost packet is not acknowledged; the event ends and it goes first in the next one,
    // so nothing behind it can overtake it.
    if (_random.chance(_profile.retransmit_prob)) {
      ++_counts.retransmissions;
      _event_open = false;
      continue;
    }
    ++_slot;
    _join_deadline = start;
    return start + _packet_s;
  }
}

void LinkDirection::open_event(double now) {
  auto event = std::max(_event + 1, static_cast<std::int64_t>(std::ceil(now / _interval_s - EVENT_EPSILON)));
  // Stalls are drawn only for events that have something to carry: an idle link's
  // silences go unnoticed.
  while (_random.chance(_profile.stall_prob)) {
    ++_counts.stalls;
    event += _stall_events;
  }
  _event = event;
  _slot = 0;
  _join_deadline = static_cast<double>(event) * _interval_s;
  _event_open = true;
}

std::size_t LinkDirection::drop(double now) {
  std::size_t discarded = 0;
  while (!_arrivals.empty() && _arrivals.back().at > now) {
    _arrivals.pop_back();
    ++discarded;
  }
  ++_counts.drops;
  _counts.discarded_messages += discarded;
  // A new connection starts from the events after `now`, with nothing queued ahead.
  if (_profile.kind == LinkKind::events) {
    _event = static_cast<std::int64_t>(std::ceil(now / _interval_s - EVENT_EPSILON)) - 1;
    _event_open = false;
  }
  return discarded;
}

LinkStats LinkDirection::stats(double now) const {
  LinkStats out = _counts;
  const double span = _first_submit < 0 ? 0 : std::min(STATS_WINDOW_S, now - _first_submit);
  if (span <= 0) return out;
  // A busy link keeps some 100,000 arrivals in the window: the percentiles come from an even
  // sample of them, so asking stays cheap on the caller's thread.
  const std::size_t stride = std::max<std::size_t>(1, _arrivals.size() / MAX_DELAY_SAMPLES);
  std::vector<double> delays;
  double bytes = 0;
  double packets = 0;
  std::size_t index = 0;
  for (const Arrival& a : _arrivals) {
    if (a.at > now) break;
    if (a.at <= now - STATS_WINDOW_S) continue;
    bytes += static_cast<double>(a.bytes);
    packets += static_cast<double>(a.packets);
    if (index++ % stride == 0) delays.push_back(a.delay);
  }
  out.bytes_per_s = bytes / span;
  out.packets_per_s = packets / span;
  if (!delays.empty()) {
    out.delay_median_s = quantile(delays, 0.5);
    out.delay_p99_s = quantile(delays, 0.99);
  }
  return out;
}

}  // namespace ostrelws
