/*
 * Splits Host and Origin header values into a lower-case host, an optional port and, for an
 * origin, a scheme. parse_origin cuts off the scheme and leaves the rest to parse_host_header, so
 * both headers follow the same host and port rules. The address helpers then tell whether a host
 * is an IP literal and whether an address is loopback.
 */
#include "http/authority.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <boost/asio/ip/address.hpp>

#include "base/text.h"

namespace ostrelws::http {

namespace {

// Takes an unsigned char because the <cctype> functions are undefined for negative values.
bool name_char(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }
bool bracketed_char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

// An empty port is no port; false when the text is not one.
bool parse_port(std::string_view text, std::optional<uint16_t>& port) {
  if (text.empty()) return true;
  // Five digits at most, so the value fits `unsigned` and from_chars cannot fail; 99999 still gets
  // that far and is refused by the range check.
  if (text.size() > 5 || !std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); })) return false;
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

std::optional<Authority> parse_host_header(std::string_view text) {
  text = trim_blanks(text);
  std::string_view host = text;
  std::string_view rest;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    // `close == 1` is the empty "[]".
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    if (!std::ranges::all_of(text.substr(1, close - 1), bracketed_char)) return std::nullopt;
    // The brackets stay in the host: "[::1]:8080" splits into "[::1]" and ":8080".
    host = text.substr(0, close + 1);
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.find(':');
    // Without a colon this takes the whole text. An IPv6 address without brackets is refused:
    // "::1" leaves an empty host, and "fe80::1" leaves ":1" as the port, which is not all digits.
    host = text.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    // Drops one trailing dot, so "localhost." and "localhost" compare equal; a lone "." ends up
    // empty and is refused.
    if (host.ends_with('.')) host.remove_suffix(1);
    if (host.empty() || !std::ranges::all_of(host, name_char)) return std::nullopt;
  }
  if (!rest.empty() && rest.front() != ':') return std::nullopt;
  Authority out{ascii_lower(host), std::nullopt};
  if (!parse_port(rest.empty() ? rest : rest.substr(1), out.port)) return std::nullopt;
  return out;
}

std::optional<uint16_t> Origin::effective_port() const {
  if (authority.port) return authority.port;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

std::optional<Origin> parse_origin(std::string_view text) {
  const size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, separator);
  if (!std::ranges::all_of(scheme, [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return std::nullopt;
  }
  std::string_view authority = text.substr(separator + 3);
  // One closing slash is tolerated; a second one is caught by the next check.
  if (authority.ends_with('/')) authority.remove_suffix(1);
  if (authority.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
  auto parsed = parse_host_header(authority);
  // parse_host_header trims blanks around its text, so they have to be looked for in the untrimmed
  // authority.
  if (!parsed || authority.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return Origin{ascii_lower(scheme), std::move(*parsed)};
}

std::optional<std::string> ip_literal(const Authority& authority) {
  std::string_view host = authority.host;
  // Counts on the closing bracket being last, as parse_host_header leaves it.
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  // A bracketed host must hold an IPv6 address, a bare one must not.
  if (address.is_v6() != authority.host.starts_with('[')) return std::nullopt;
  return address.to_string();
}

bool is_loopback_address(std::string_view text) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(text, ec);
  if (ec) return false;
  // For IPv6, is_loopback holds only for ::1, so a mapped address is unwrapped and judged as IPv4.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).is_loopback();
  }
  return address.is_loopback();
}

}  // namespace ostrelws::http
