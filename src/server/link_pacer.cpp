/*
 * Refills by elapsed time up to the burst, then lets the balance go negative, so later packets
 * also wait for the debt of earlier ones.
 */
#include "server/link_pacer.h"

#include <algorithm>

namespace ostrelws {

LinkPacer::LinkPacer(double rate, double now)
    : rate(rate), burst(std::max(4096.0, rate / 10.0)), tokens(burst), last(now) {}

double LinkPacer::reserve(std::size_t bytes, double now) {
  if (rate <= 0) return 0.0;
  tokens = std::min(burst, tokens + (now - last) * rate);
  last = now;
  tokens -= static_cast<double>(bytes);
  // At 10000 bytes/s the burst is 4096, so 5096 bytes at once leave -1000 tokens and a wait of 0.1
  // s.
  return tokens < 0 ? -tokens / rate : 0.0;
}

}  // namespace ostrelws
