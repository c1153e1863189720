#pragma once
// The waits of the test API without their I/O: what a wait asks for, and its progress from
// one look at what it watches to the next on a clock it is handed. The caller looks once
// at the start and again whenever the watched change count moves or the sleep it was told
// has passed.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "scene_query/object_query.h"

namespace ostrelws::scene_query {

enum class WaitFor {
  appears,     // an object matching the filter is in the document
  disappears,  // none is
  settled,     // the scene's change count has not moved for `quiet`
  phone,       // a phone is connected and has been greeted
};

inline constexpr std::chrono::milliseconds DEFAULT_WAIT_TIMEOUT{10'000};
inline constexpr std::chrono::milliseconds MAX_WAIT_TIMEOUT{600'000};
inline constexpr std::chrono::milliseconds DEFAULT_QUIET{500};
inline constexpr std::chrono::milliseconds MAX_QUIET{60'000};

struct WaitRequest {
  WaitFor until = WaitFor::appears;
  ObjectFilter filter;  // for appears and disappears
  std::chrono::milliseconds quiet = DEFAULT_QUIET;
  std::chrono::milliseconds timeout = DEFAULT_WAIT_TIMEOUT;
};

std::string_view wait_name(WaitFor until);

// {"until": "appears" | "disappears" | "settled" | "phone", the filters of read_filter,
// "quiet_ms" (1..60000, 500), "timeout_s" (above 0, at most 600, 10)}; otherwise the error
// to answer.
std::variant<WaitRequest, std::string> read_wait_request(const nlohmann::json& body);

// Whether the objects found with the request's filter meet an appears or disappears wait.
bool objects_meet(WaitFor until, const std::vector<FoundObject>& found);

class WaitProgress {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict { met, timed_out, waiting };

  // `changes`: the watched count at the start.
  WaitProgress(const WaitRequest& request, Clock::time_point start, uint64_t changes);

  // One look: the watched count as it was when the look began and, but for a settle, whether
  // the condition held. A condition that holds at the deadline is met.
  Verdict look(Clock::time_point now, uint64_t changes, bool holds);

  // The longest sleep before the next look, unless the count moves first.
  Clock::duration sleep(Clock::time_point now) const;

  // How long the count has stood still, as of `now`.
  Clock::duration quiet_for(Clock::time_point now) const { return now - still_since_; }
  Clock::duration waited(Clock::time_point now) const { return now - start_; }

 private:
  WaitFor until_;
  std::chrono::milliseconds quiet_;
  Clock::time_point start_;
  Clock::time_point deadline_;
  uint64_t changes_;
  Clock::time_point still_since_;
};

}  // namespace ostrelws::scene_query
