/*
 * Checks the parsers that turn the output of ifconfig, ip addr, ipconfig and networksetup into
 * interface addresses or the name of the Wi-Fi interface, and the filter for local addresses.
 * Longer listings come from fixture by file name, while edge cases are written inline. No command
 * is run, so the results do not depend on the host.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/address_parsers.h"
#include "test_env.h"

namespace ostrelws {
namespace {

using test::fixture;

// Expects bare line feeds; text that already has CRLF would get a second carriage return.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ParseInterfaceOutput, FixturesGiveTheAddressesOfEachInterface) {
  struct Case {
    const char* fixture;
    // A plain function pointer is enough: the ipconfig row's lambda captures nothing and so
    // converts to it. It is needed because parse_ipconfig returns the Wi-Fi name along with the
    // addresses.
    InterfaceAddresses (*parse)(std::string_view);
    // Names need not be unique: the old net-tools row expects two entries with an empty name.
    InterfaceAddresses expected;
  };
  const std::vector<Case> cases = {
      {"ifconfig_linux.txt",
       parse_ifconfig,
       {{"docker0", "172.17.0.1"}, {"enp3s0", "192.168.1.20"}, {"lo", "127.0.0.1"}, {"wlp2s0", "10.0.0.5"}}},
      {"ifconfig_macos.txt",
       parse_ifconfig,
       {{"lo0", "127.0.0.1"}, {"en0", "192.168.1.42"}, {"bridge0", "169.254.12.34"}, {"utun3", "100.64.0.7"}}},
      // Old net-tools prints no "name:" header, so the addresses come without a name.
      {"ifconfig_net_tools_old.txt", parse_ifconfig, {{"", "10.211.55.4"}, {"", "127.0.0.1"}}},
      {"ip_addr.txt",
       parse_ip_addr,
       {{"lo", "127.0.0.1"}, {"enp3s0", "192.168.1.20"}, {"wlp2s0", "10.0.0.5"}, {"docker0", "172.17.0.1"}}},
      {"ipconfig.txt",
       [](std::string_view text) { return parse_ipconfig(text).interfaces; },
       {{"Ethernet adapter Ethernet", "192.168.1.20"},
        {"Wireless LAN adapter Wi-Fi", "10.0.0.5"},
        {"Ethernet adapter vEthernet (WSL)", "169.254.80.10"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string text = fixture(c.fixture);
    EXPECT_EQ(c.parse(text), c.expected);
    EXPECT_EQ(c.parse(with_crlf(text)), c.expected) << "with CRLF line ends";
  }
}

TEST(ParseInterfaceOutput, EmptyOrForeignTextGivesNothing) {
  // The last text starts with "inet" like an IPv4 line would, but holds only an IPv6 address.
  for (const char* text : {"", "\n\n", "command not found", "inet6 fe80::1 prefixlen 64"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parse_ifconfig(text).empty());
    EXPECT_TRUE(parse_ip_addr(text).empty());
    EXPECT_TRUE(parse_ipconfig(text).interfaces.empty());
  }
}

TEST(WifiInterface, EachHostHasItsRule) {
  EXPECT_EQ(wifi_by_name_prefix(parse_ifconfig(fixture("ifconfig_linux.txt"))), "wlp2s0");
  // No name in the macOS listing has a prefix that marks Wi-Fi, so the answer is nullopt rather
  // than a guess such as en0.
  EXPECT_EQ(wifi_by_name_prefix(parse_ifconfig(fixture("ifconfig_macos.txt"))), std::nullopt);
  // The disconnected "Local Area Connection* 1" comes first but has no address.
  EXPECT_EQ(parse_ipconfig(fixture("ipconfig.txt")).wifi_interface, "Wireless LAN adapter Wi-Fi");
  EXPECT_EQ(parse_ipconfig("Wireless LAN adapter WLAN:\n   IPv4 Address. . : 10.1.1.1\n").wifi_interface,
            "Wireless LAN adapter WLAN");
  // A disconnected wireless adapter does not count, and the connected Ethernet adapter does not
  // take its place.
  EXPECT_EQ(parse_ipconfig("Ethernet adapter Ethernet:\n   IPv4 Address. . : 192.168.1.20\n\n"
                           "Wireless LAN adapter Wi-Fi:\n   Media State . . : Media disconnected\n")
                .wifi_interface,
            std::nullopt);
  EXPECT_EQ(parse_networksetup_wifi(fixture("networksetup.txt")), "en1");
  EXPECT_EQ(parse_networksetup_wifi(fixture("networksetup_no_wifi.txt")), "en0");
  // en0 is the fallback even for empty output, where the other two lookups can answer nullopt.
  EXPECT_EQ(parse_networksetup_wifi(""), "en0");
}

TEST(AddressFilter, LoopbackAndLinkLocalOnly) {
  EXPECT_TRUE(is_loopback_or_link_local("127.0.0.1"));
  EXPECT_TRUE(is_loopback_or_link_local("127.1.2.3"));
  EXPECT_TRUE(is_loopback_or_link_local("169.254.80.10"));
  EXPECT_FALSE(is_loopback_or_link_local("10.127.0.1"));
  EXPECT_FALSE(is_loopback_or_link_local("169.25.4.1"));
  EXPECT_FALSE(is_loopback_or_link_local("192.168.1.20"));
}

}  // namespace
}  // namespace ostrelws
