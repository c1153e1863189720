/*
 * Reads a wait request from JSON and tracks the wait against a clock the caller supplies.
 * read_wait_request checks the kind first, then the object filters and the two durations, and
 * stops at the first error. WaitProgress is then driven in turns: look gives a verdict, and while
 * that is waiting, sleep tells how long the caller may pause.
 */
#include "scene_query/wait_condition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ostrelws::scene_query {

namespace {

using nlohmann::json;

constexpr std::array<std::pair<WaitFor, std::string_view>, 4> NAMES{{
    {WaitFor::appears, "appears"},
    {WaitFor::disappears, "disappears"},
    {WaitFor::settled, "settled"},
    {WaitFor::phone, "phone"},
}};

}  // namespace

std::string_view wait_name(WaitFor until) {
  for (const auto& [kind, name] : NAMES) {
    if (kind == until) return name;
  }
  return "";
}

std::variant<WaitRequest, std::string> read_wait_request(const json& body) {
  WaitRequest request;
  const auto until = body.find("until");
  if (until == body.end() || !until->is_string()) return std::string("until must be appears, disappears, settled or phone");
  const auto named = std::ranges::find(NAMES, until->get<std::string>(), &std::pair<WaitFor, std::string_view>::second);
  if (named == NAMES.end()) return std::string("until must be appears, disappears, settled or phone");
  request.until = named->first;

  auto filter = read_filter(body);
  if (auto* error = std::get_if<std::string>(&filter)) return std::move(*error);
  request.filter = std::get<ObjectFilter>(filter);

  if (const auto timeout = body.find("timeout_s"); timeout != body.end()) {
    // A value that is not a number becomes NAN, which fails both comparisons below and so gets the
    // same error as one out of range.
    const double seconds = timeout->is_number() ? timeout->get<double>() : NAN;
    if (!(seconds > 0 && seconds <= static_cast<double>(MAX_WAIT_TIMEOUT.count()) / 1000.0)) {
      return std::string("timeout_s must be a number above 0 and at most 600");
    }
    // Rounded up so that a tiny timeout stays above zero: 0.0004 s becomes 1 ms.
    request.timeout = std::chrono::milliseconds(static_cast<int64_t>(std::ceil(seconds * 1000.0)));
  }
  if (const auto quiet = body.find("quiet_ms"); quiet != body.end()) {
    const bool whole = quiet->is_number_integer() && quiet->get<int64_t>() >= 1 && quiet->get<int64_t>() <= MAX_QUIET.count();
    if (!whole) return std::string("quiet_ms must be a whole number from 1 to 60000");
    request.quiet = std::chrono::milliseconds(quiet->get<int64_t>());
  }
  return request;
}

bool objects_meet(WaitFor until, const std::vector<FoundObject>& found) {
  return until == WaitFor::disappears ? found.empty() : !found.empty();
}

WaitProgress::WaitProgress(const WaitRequest& request, Clock::time_point start, uint64_t changes)
    : until_(request.until),
      quiet_(request.quiet),
      start_(start),
      deadline_(start + request.timeout),
      changes_(changes),
      still_since_(start) {}

// For a settle with quiet 500 ms, a change seen at 300 ms restarts the stillness, so the wait is
// met from 800 ms on. The condition is tested before the deadline, so met wins when both fall on
// one look.
WaitProgress::Verdict WaitProgress::look(Clock::time_point now, uint64_t changes, bool holds) {
  if (changes != changes_) {
    changes_ = changes;
    still_since_ = now;
  }
  const bool met = until_ == WaitFor::settled ? now - still_since_ >= quiet_ : holds;
  if (met) return Verdict::met;
  return now >= deadline_ ? Verdict::timed_out : Verdict::waiting;
}

// With stillness since 300 ms, quiet 500 ms and the deadline at 10000 ms, a call at 600 ms returns
// 200 ms. A wake time already past gives zero, not a negative sleep.
WaitProgress::Clock::duration WaitProgress::sleep(Clock::time_point now) const {
  Clock::time_point wake = deadline_;
  if (until_ == WaitFor::settled) wake = std::min(wake, still_since_ + quiet_);
  return std::max(Clock::duration::zero(), wake - now);
}

}  // namespace ostrelws::scene_query
