// Host and Origin headers read strictly: what does not parse is refused by the gate.
#include "http/authority.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace ostrelws::http {
namespace {

struct HostCase {
  const char* text;
  std::optional<std::string> host;  // nullopt: not a Host header
  std::optional<uint16_t> port = std::nullopt;
};

// An accepted host comes back in lower case, without outer blanks or its trailing dot. Brackets
// stay on an IPv6 address and are refused around a name.
TEST(HostHeader, ParsesNamesAddressesAndPortsStrictly) {
  const HostCase cases[] = {
      {"localhost", "localhost"},
      {"LocalHost:8765", "localhost", 8765},
      {"  devbox.local.:80 ", "devbox.local", 80},
      {"127.0.0.1:", "127.0.0.1"},
      {"[::1]:8765", "[::1]", 8765},
      {"[FE80::1]", "[fe80::1]"},
      {"a_b-c.example:65535", "a_b-c.example", 65535},
      {"", std::nullopt},
      {":80", std::nullopt},
      {"host:65536", std::nullopt},
      {"host:80:81", std::nullopt},
      {"host:+80", std::nullopt},
      {"ho st", std::nullopt},
      {"me@host", std::nullopt},
      {"host/path", std::nullopt},
      {"[::1", std::nullopt},
      {"[]", std::nullopt},
      {"[::1]x", std::nullopt},
      {"[evil.example]", std::nullopt},
  };
  for (const HostCase& c : cases) {
    const auto parsed = parse_host_header(c.text);
    // Presence is asserted first, so the dereferences below happen only when both sides hold a
    // value.
    ASSERT_EQ(parsed.has_value(), c.host.has_value()) << '"' << c.text << '"';
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, *c.host) << c.text;
    EXPECT_EQ(parsed->port, c.port) << c.text;
  }
}

// Without a written port the scheme supplies it: 80 for http, 443 for https and wss, none for a
// scheme without a known default. One closing slash is accepted; a longer path, a user part or a
// query refuses the whole origin.
TEST(OriginHeader, SchemeHostAndTheSchemesDefaultPort) {
  const struct {
    const char* text;
    std::optional<std::string> host;
    std::optional<uint16_t> effective_port;
  } cases[] = {
      {"http://127.0.0.1:8765", "127.0.0.1", 8765},
      {"HTTP://Example.com", "example.com", 80},
      {"https://example.com", "example.com", 443},
      {"wss://example.com/", "example.com", 443},
      {"chrome-extension://abcdef", "abcdef", std::nullopt},
      {"null", std::nullopt, std::nullopt},
      {"http://", std::nullopt, std::nullopt},
      {"http://example.com/path", std::nullopt, std::nullopt},
      {"http://user@example.com", std::nullopt, std::nullopt},
      {"http://example.com?x", std::nullopt, std::nullopt},
      {"://example.com", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto origin = parse_origin(c.text);
    ASSERT_EQ(origin.has_value(), c.host.has_value()) << c.text;
    if (!origin) continue;
    EXPECT_EQ(origin->authority.host, *c.host) << c.text;
    EXPECT_EQ(origin->effective_port(), c.effective_port) << c.text;
  }
}

TEST(Addresses, LiteralsAndLoopback) {
  // The literal loses its brackets and takes its shortest form, so two spellings of one address
  // compare equal as strings. A name gives nothing, and neither does IPv4 in brackets.
  EXPECT_EQ(ip_literal({"[0:0:0:0:0:0:0:1]", std::nullopt}), "::1");
  EXPECT_EQ(ip_literal({"10.0.0.1", 80}), "10.0.0.1");
  EXPECT_EQ(ip_literal({"devbox", 80}), std::nullopt);
  EXPECT_EQ(ip_literal({"[10.0.0.1]", 80}), std::nullopt);
  for (const char* loopback : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(is_loopback_address(loopback)) << loopback;
  }
  // The function judges address text and resolves no names, so "localhost" is as false as the
  // empty string.
  for (const char* other : {"10.0.0.1", "::ffff:10.0.0.1", "fe80::1", "", "localhost"}) {
    EXPECT_FALSE(is_loopback_address(other)) << other;
  }
}

}  // namespace
}  // namespace ostrelws::http
