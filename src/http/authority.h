#pragma once
// The "host[:port]" of a Host header and the "scheme://host[:port]" of an Origin header,
// read strictly: whatever does not parse is nullopt, so a check built on them refuses it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrelws::http {

struct Authority {
  std::string host;  // lower case, without a trailing dot; an IPv6 literal keeps its brackets
  std::optional<uint16_t> port;
};

std::optional<Authority> parse_host_header(std::string_view text);

struct Origin {
  std::string scheme;  // lower case
  Authority authority;
  // The port named or, when none is, the scheme's own (80 for http and ws, 443 for https and wss).
  std::optional<uint16_t> effective_port() const;
};

// "null" (an opaque origin) and anything with a path, query or user part are nullopt.
std::optional<Origin> parse_origin(std::string_view text);

// The host as an address ("[::1]" -> "::1"), in canonical text; nullopt for a name.
std::optional<std::string> ip_literal(const Authority& authority);

// 127.0.0.0/8, ::1 and IPv4-mapped loopback; false for anything that is not an address.
bool is_loopback_address(std::string_view address);

}  // namespace ostrelws::http
