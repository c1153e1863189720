// Long runs on a stepped clock: throughput against the profile table, order, and the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link_model/link_model.h"
#include "link_model/link_random.h"

namespace ostrelws {
namespace {

// Runs each test once per profile name in the instantiation below. The lookup result is
// dereferenced directly, so a name used there must exist in the profile table.
class EventProfile : public ::testing::TestWithParam<std::string> {
 protected:
  const LinkProfile& profile() const { return *find_link_profile(GetParam()); }
};

TEST_P(EventProfile, ThroughputMatchesTheTableWithinFivePercent) {
  const LinkProfile& p = profile();
  // About 2 MB: over a hundred stalls on the weak link. Messages of whole packets only.
  const double seconds = 2e6 / p.expected_bytes_per_s;
  const std::size_t message = 8 * att_payload(p);
  LinkDirection link(p, 42);
  double sent = 0;
  double last = 0;
  // A sender that keeps about a second queued, stepped every 10 ms.
  for (double now = 0; last < seconds; now += 0.010) {
    // submit returns the arrival time of the message, so this tops up the queue until the last
    // arrival lies a second ahead of now. The link then has no idle time that would lower the
    // measured rate.
    while (last < now + 1.0) {
      last = link.submit(message, now);
      sent += static_cast<double>(message);
    }
  }
  // Divides by the last arrival, not by now, because sent also counts the messages still queued
  // when the loop ends.
  EXPECT_NEAR(sent / last, p.expected_bytes_per_s, p.expected_bytes_per_s * 0.05);
}

TEST_P(EventProfile, EachDirectionKeepsItsOrder) {
  LinkModel link(profile(), 11);
  LinkRandom sizes(12);
  double up_last = 0;
  double down_last = 0;
  for (double now = 0; now < 60.0; now += 0.005) {
    if (sizes.chance(0.3)) {
      const double at = link.to_glasses.submit(1 + static_cast<std::size_t>(sizes.uniform() * 600), now);
      // The max covers two rules at once: a message arrives neither before the previous one of its
      // direction nor before it was submitted.
      EXPECT_GE(at, std::max(up_last, now));
      up_last = at;
    }
    if (sizes.chance(0.1)) {
      const double at = link.to_phone.submit(1 + static_cast<std::size_t>(sizes.uniform() * 100), now);
      EXPECT_GE(at, std::max(down_last, now));
      down_last = at;
    }
  }
}

// Builds a new model per call, so equal seeds start from equal state. The list interleaves both
// directions: 4000 arrivals from about 14 s of submissions.
std::vector<double> timeline(const LinkProfile& p, std::uint64_t seed) {
  LinkModel link(p, seed);
  std::vector<double> arrivals;
  for (int i = 0; i < 2000; ++i) {
    const double now = i * 0.007;
    arrivals.push_back(link.to_glasses.submit(40 + i % 300, now));
    arrivals.push_back(link.to_phone.submit(20 + i % 50, now));
  }
  return arrivals;
}

TEST_P(EventProfile, TheSameSeedGivesTheSameTimeline) {
  EXPECT_EQ(timeline(profile(), 77), timeline(profile(), 77));
  if (profile().retransmit_prob > 0) {
    EXPECT_NE(timeline(profile(), 77), timeline(profile(), 78));
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, EventProfile,
                         ::testing::Values("phone-good", "phone-busy", "weak-signal"),
                         [](const auto& info) {
                           // GoogleTest parameter names may hold only letters, digits and
                           // underscores, so phone-good becomes phone_good.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace ostrelws
