// Timing of single messages on a quiet link: how many packets a message takes, what a
// lost packet costs, what a drop discards, what the stats say.
#include "link_model/link_direction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ostrelws {
namespace {

const LinkProfile& profile(std::string_view name) {
  const LinkProfile* p = find_link_profile(name);
  EXPECT_NE(p, nullptr) << name;
  return *p;
}

// phone-good without losses: 6 packets of 244 bytes per 15 ms event.
LinkProfile lossless_good() { return profile("phone-good"); }

TEST(LinkProfiles, EveryNamedProfileIsFoundAndUnknownNamesAreNot) {
  for (std::string_view name : {"default", "ideal", "phone-good", "phone-busy", "weak-signal"})
    EXPECT_NE(find_link_profile(name), nullptr) << name;
  EXPECT_EQ(find_link_profile("phone-fast"), nullptr);
  EXPECT_EQ(find_link_profile(""), nullptr);
}

TEST(LinkProfiles, UnpacedProfilesDeliverAtOnce) {
  for (std::string_view name : {"default", "ideal"}) {
    LinkDirection link(profile(name), 1);
    EXPECT_EQ(link.submit(1 << 20, 2.5), 2.5) << name;
  }
}

struct SizeCase {
  std::string label;
  std::size_t bytes;
  int packets;       // packets the message takes
  double arrives_s;  // on an idle link with event 0 at t = 0
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }
};

class MessageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MessageSize, TakesWholePacketsAndSpillsIntoTheNextEvent) {
  const LinkProfile good = lossless_good();
  LinkDirection link(good, 7);
  EXPECT_DOUBLE_EQ(link.submit(GetParam().bytes, 0.0), GetParam().arrives_s);
  EXPECT_DOUBLE_EQ(link.stats(1.0).packets_per_s, GetParam().packets);
}

const double GOOD_PACKET_S = packet_air_time_s(*find_link_profile("phone-good"));

INSTANTIATE_TEST_SUITE_P(
    PhoneGood, MessageSize,
    ::testing::Values(SizeCase{"one_byte", 1, 1, GOOD_PACKET_S},
                      SizeCase{"exactly_one_payload", 244, 1, GOOD_PACKET_S},
                      SizeCase{"one_byte_more", 245, 2, 2 * GOOD_PACKET_S},
                      SizeCase{"a_full_event", 6 * 244, 6, 6 * GOOD_PACKET_S},
                      SizeCase{"one_byte_past_the_event", 6 * 244 + 1, 7, 0.015 + GOOD_PACKET_S}),
    [](const auto& info) { return info.param.label; });

TEST(LinkDirection, PacketAirTimeCountsFramingAckAndGaps) {
  // 2M: (266 + 11) bytes * 4 us + 300 us; 1M: (41 + 10) bytes * 8 us + 300 us.
  EXPECT_NEAR(packet_air_time_s(profile("phone-good")), 1408e-6, 1e-12);
  EXPECT_NEAR(packet_air_time_s(profile("weak-signal")), 708e-6, 1e-12);
}

struct SetbackCase {
  std::string label;
  double retransmit_prob;
  double stall_prob;
  double cost_s;  // what each loss or stall adds on the weak link
  friend void PrintTo(const SetbackCase& c, std::ostream* os) { *os << c.label; }
};

class Setback : public ::testing::TestWithParam<SetbackCase> {};

// A lone packet on an idle link: every loss moves it one 50 ms event on, every stall
// 300 ms, and nothing else moves it.
TEST_P(Setback, EachCostsItsTimeAndNothingElseDoes) {
  LinkProfile weak = profile("weak-signal");
  weak.retransmit_prob = GetParam().retransmit_prob;
  weak.stall_prob = GetParam().stall_prob;
  int set_back = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    LinkDirection link(weak, seed);
    const double arrival = link.submit(10, 0.0);
    const LinkStats stats = link.stats(arrival);
    const auto setbacks = stats.retransmissions + stats.stalls;
    set_back += setbacks > 0;
    EXPECT_NEAR(arrival, setbacks * GetParam().cost_s + packet_air_time_s(weak), 1e-9) << "seed " << seed;
  }
  EXPECT_GT(set_back, 50);
}

INSTANTIATE_TEST_SUITE_P(WeakSignal, Setback,
                         ::testing::Values(SetbackCase{"retransmission", 0.4, 0.0, 0.050},
                                           SetbackCase{"stall", 0.0, 0.4, 0.300}),
                         [](const auto& info) { return info.param.label; });

TEST(LinkDirection, APacketQueuedAfterTheEventWentIdleWaitsForTheNext) {
  LinkDirection link(lossless_good(), 3);
  EXPECT_DOUBLE_EQ(link.submit(10, 0.0), GOOD_PACKET_S);
  // The first packet went out without the "more data" flag: the event is over.
  EXPECT_DOUBLE_EQ(link.submit(10, 0.001), 0.015 + GOOD_PACKET_S);
  // Queued before the event starts: both share it.
  EXPECT_DOUBLE_EQ(link.submit(10, 0.020), 0.030 + GOOD_PACKET_S);
  EXPECT_DOUBLE_EQ(link.submit(10, 0.020), 0.030 + 2 * GOOD_PACKET_S);
}

TEST(LinkDirection, DropDiscardsWhatIsInFlightAndTheNextMessageDoesNotWaitBehindIt) {
  LinkDirection link(lossless_good(), 5);
  std::vector<double> arrivals;
  for (int i = 0; i < 100; ++i) arrivals.push_back(link.submit(1000, 0.0));
  const double drop_at = 0.1;
  std::size_t in_flight = 0;
  for (double a : arrivals) in_flight += a > drop_at;
  ASSERT_GT(in_flight, 0u);

  EXPECT_EQ(link.drop(drop_at), in_flight);
  EXPECT_DOUBLE_EQ(link.submit(10, drop_at), 0.105 + GOOD_PACKET_S);
  const LinkStats stats = link.stats(1.0);
  EXPECT_EQ(stats.drops, 1u);
  EXPECT_EQ(stats.discarded_messages, in_flight);
}

TEST(LinkDirection, StatsCoverTheLastTenSeconds) {
  LinkDirection link(lossless_good(), 9);
  // 30 s of one 244-byte packet every 20 ms, then 5 s of silence.
  for (int step = 0; step < 1500; ++step) link.submit(244, step * 0.020);
  const LinkStats busy = link.stats(30.0);
  EXPECT_NEAR(busy.bytes_per_s, 244 * 50, 244 * 50 * 0.01);
  EXPECT_NEAR(busy.packets_per_s, 50, 0.5);
  // A packet waits for the next event at most, then takes its air time.
  EXPECT_GE(busy.delay_median_s, GOOD_PACKET_S);
  EXPECT_LE(busy.delay_p99_s, 0.015 + GOOD_PACKET_S);
  EXPECT_LT(busy.delay_median_s, busy.delay_p99_s);

  const LinkStats quiet = link.stats(45.0);
  EXPECT_EQ(quiet.bytes_per_s, 0);
  EXPECT_EQ(quiet.delay_p99_s, 0);
}

}  // namespace
}  // namespace ostrelws

namespace ostrelws {
namespace {

TEST(LinkDirection, PacedMessagesCountWithTheDelayTheirPacerGaveThem) {
  LinkDirection link(profile("default"), 1);
  // 100 messages of 1000 bytes over 1 s, each paced 10 ms.
  for (int i = 0; i < 100; ++i) link.note_paced(1000, i * 0.010, i * 0.010 + 0.010);
  const LinkStats stats = link.stats(1.0);
  EXPECT_NEAR(stats.bytes_per_s, 100000, 1000);
  EXPECT_NEAR(stats.packets_per_s, 100, 1);
  EXPECT_NEAR(stats.delay_median_s, 0.010, 1e-9);
  EXPECT_NEAR(stats.delay_p99_s, 0.010, 1e-9);
}

}  // namespace
}  // namespace ostrelws
