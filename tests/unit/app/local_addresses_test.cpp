/*
 * Checks how local network addresses are gathered from the output of system commands, cached for a
 * while, and used to choose the address a phone should connect to. FakeHost replaces the commands,
 * the default route and the clock, so no test depends on the real machine. Its probes go to
 * gather_local_addresses directly or to a LocalAddressCache, and its list of runs shows how often
 * commands were tried. The choice rules are mostly tested on hand-built address sets.
 */
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/local_addresses.h"
#include "test_env.h"

namespace ostrelws {
namespace {

using test::fixture;
using Outputs = std::map<std::vector<std::string>, std::string>;

// A host whose commands print canned outputs; commands not listed cannot be run.
struct FakeHost {
  explicit FakeHost(Outputs outputs_in, HostKind kind_in = HostKind::other,
                    std::optional<std::string> default_route_in = std::nullopt)
      : kind(kind_in), outputs(std::move(outputs_in)), default_route(std::move(default_route_in)) {}

  HostKind kind;
  Outputs outputs;
  std::optional<std::string> default_route;
  double now = 1000.0;
  std::mutex mutex;
  std::vector<std::vector<std::string>> runs;

  // The lambdas keep a pointer to this host, so it must outlive whatever holds the probes. They
  // read its fields at call time, which lets a test move the clock after the cache has been built.
  AddressProbes probes() {
    return AddressProbes{
        .host = kind,
        .run = [this](const std::vector<std::string>& argv) -> std::optional<std::string> {
          // Several threads may call this at once in the concurrency test, and an unguarded
          // push_back would be a data race.
          std::lock_guard guard(mutex);
          // The attempt is recorded before the lookup, so commands that cannot be run are counted
          // as well.
          runs.push_back(argv);
          const auto it = outputs.find(argv);
          if (it == outputs.end()) return std::nullopt;
          return it->second;
        },
        .default_route = [this] { return default_route; },
        .now = [this] { return now; },
    };
  }
};

// These serve as map keys, so they must match the argument lists of the code under test word for
// word. Any difference makes the command look unavailable.
const std::vector<std::string> IFCONFIG{"ifconfig"};
const std::vector<std::string> IP_ADDR{"ip", "-4", "-o", "addr"};
const std::vector<std::string> IPCONFIG{"ipconfig"};
const std::vector<std::string> NETWORKSETUP{"networksetup", "-listallhardwareports"};

TEST(GatherLocalAddresses, EachHostKindReadsItsCommands) {
  struct Case {
    const char* name;
    HostKind kind;
    Outputs outputs;
    LocalAddresses expected;
  };
  // Some cases offer output that must be ignored: eth9 is absent from the first result because
  // ifconfig is preferred to ip, and Windows does not use ifconfig. On macOS the Wi-Fi interface
  // can be one without an address, such as en1. Without networksetup it falls back to en0.
  const std::vector<Case> cases = {
      {"linux ifconfig",
       HostKind::other,
       {{IFCONFIG, fixture("ifconfig_linux.txt")}, {IP_ADDR, "2: eth9    inet 10.9.9.9/24\n"}},
       {{{"docker0", "172.17.0.1"}, {"enp3s0", "192.168.1.20"}, {"wlp2s0", "10.0.0.5"}}, "wlp2s0", "192.168.1.20"}},
      {"linux without ifconfig",
       HostKind::other,
       {{IP_ADDR, fixture("ip_addr.txt")}},
       {{{"enp3s0", "192.168.1.20"}, {"wlp2s0", "10.0.0.5"}, {"docker0", "172.17.0.1"}}, "wlp2s0", "192.168.1.20"}},
      {"no command runs", HostKind::other, {}, {{}, std::nullopt, "192.168.1.20"}},
      {"macos",
       HostKind::macos,
       {{IFCONFIG, fixture("ifconfig_macos.txt")}, {NETWORKSETUP, fixture("networksetup.txt")}},
       {{{"en0", "192.168.1.42"}, {"utun3", "100.64.0.7"}}, "en1", "192.168.1.20"}},
      {"macos without networksetup",
       HostKind::macos,
       {{IFCONFIG, fixture("ifconfig_macos.txt")}},
       {{{"en0", "192.168.1.42"}, {"utun3", "100.64.0.7"}}, "en0", "192.168.1.20"}},
      {"windows",
       HostKind::windows,
       {{IPCONFIG, fixture("ipconfig.txt")}, {IFCONFIG, fixture("ifconfig_linux.txt")}},
       {{{"Ethernet adapter Ethernet", "192.168.1.20"}, {"Wireless LAN adapter Wi-Fi", "10.0.0.5"}},
        "Wireless LAN adapter Wi-Fi",
        "192.168.1.20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(c.outputs, c.kind, "192.168.1.20");
    const LocalAddresses got = gather_local_addresses(host.probes());
    EXPECT_EQ(got.interfaces, c.expected.interfaces);
    EXPECT_EQ(got.wifi_interface, c.expected.wifi_interface);
    EXPECT_EQ(got.default_route, c.expected.default_route);
    EXPECT_EQ(got.filled_at, host.now);
  }
}

TEST(LocalAddressCache, RunsTheCommandsOncePerThirtySeconds) {
  FakeHost host({{IFCONFIG, fixture("ifconfig_linux.txt")}});
  LocalAddressCache cache(host.probes());
  EXPECT_EQ(cache.get().interfaces.size(), 3u);
  // The steps bring the age of the entry to 10, then exactly 30 seconds, which is still fresh.
  // Only at 30.5 does a second refresh run. Each refresh counts as one run here because ifconfig
  // succeeds and ip is not tried.
  host.now += 10.0;
  cache.get();
  host.now += 20.0;
  cache.get();
  EXPECT_EQ(host.runs.size(), 1u);
  host.now += 0.5;
  cache.get();
  EXPECT_EQ(host.runs.size(), 2u);
}

TEST(LocalAddressCache, AnEmptyResultIsStillCached) {
  FakeHost host({});
  LocalAddressCache cache(host.probes());
  cache.get();
  cache.get();
  // Both commands fail, yet each appears once after two calls. The two entries are one refresh
  // trying its alternatives, not two refreshes.
  EXPECT_EQ(host.runs, (std::vector<std::vector<std::string>>{IFCONFIG, IP_ADDR}));
}

TEST(LocalAddressCache, ConcurrentCallersShareOneRefresh) {
  FakeHost host({{IFCONFIG, fixture("ifconfig_linux.txt")}});
  LocalAddressCache cache(host.probes());
  std::atomic<int> seen_wifi{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (cache.get().wifi_interface == "wlp2s0") ++seen_wifi;
    });
  }
  for (std::thread& t : threads) t.join();
  // All eight callers saw the complete result, so none was handed an empty one while another
  // thread was still refreshing.
  EXPECT_EQ(seen_wifi, 8);
  EXPECT_EQ(host.runs.size(), 1u);
}

LocalAddresses addresses(std::vector<std::pair<std::string, std::string>> interfaces,
                         std::optional<std::string> wifi = std::nullopt,
                         std::optional<std::string> default_route = std::nullopt) {
  LocalAddresses out;
  out.interfaces = std::move(interfaces);
  out.wifi_interface = std::move(wifi);
  out.default_route = std::move(default_route);
  return out;
}

TEST(ChoosePhoneConnectIp, FirstMatchingRuleWins) {
  // The Wi-Fi address, the wired address and the default route all differ, so the chosen address
  // reveals which rule decided.
  const LocalAddresses home = addresses({{"wlan0", "10.0.0.5"}, {"eth0", "192.168.1.20"}}, "wlan0", "172.20.1.2");
  struct Case {
    const char* name;
    LocalAddresses local;
    std::vector<std::string> phones;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"phone on the wired subnet", home, {"192.168.1.37"}, "192.168.1.20"},
      {"phone left: wifi address", home, {}, "10.0.0.5"},
      {"phone on no local subnet", home, {"172.16.0.9"}, "10.0.0.5"},
      {"similar but different subnet", home, {"192.168.10.5"}, "10.0.0.5"},
      {"loopback and unknown phones are passed over", home, {"127.0.0.1", ""}, "10.0.0.5"},
      {"second phone matches the wired subnet", home, {"172.16.0.9", "192.168.1.8"}, "192.168.1.20"},
      {"wifi without an address: default route",
       addresses({{"eth0", "192.168.1.20"}}, "wlan0", "172.20.1.2"),
       {},
       "172.20.1.2"},
      {"no wifi, no default route: first address",
       addresses({{"eth0", "192.168.1.20"}, {"eth1", "10.1.1.1"}}),
       {"172.16.0.9"},
       "192.168.1.20"},
      {"nothing known", addresses({}), {"192.168.1.37"}, "<this-computer-ip>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_phone_connect_ip(c.local, c.phones), c.expected);
  }
}

TEST(ChoosePhoneConnectIp, OnlyLoopbackAndLinkLocalWithoutARouteGivesThePlaceholder) {
  // The host has no default route, and neither address may serve as the last-resort first address,
  // so nothing is left to offer.
  FakeHost host({{IFCONFIG, "lo: flags=73<UP>\n  inet 127.0.0.1\neth0: flags=1<UP>\n  inet 169.254.3.4\n"}});
  EXPECT_EQ(choose_phone_connect_ip(gather_local_addresses(host.probes()), {"169.254.9.9"}), "<this-computer-ip>");
}

}  // namespace
}  // namespace ostrelws
