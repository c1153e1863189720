/*
 * Turns the text of a Host header into a host string and a port number, using defaults instead of
 * reporting errors.
 */
#include "viewer/snapshot_host.h"

#include <charconv>

namespace ostrelws {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Blank text has no first character, and substr at npos would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int parse_port(std::string_view text) {
  text = trim(text);
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be consumed: "80a" stops at the a and gives the default, and so does
  // 70000, which fits an int but not the port range.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 0 || port > 65535) {
    return DEFAULT_VIEW_PORT;
  }
  return port;
}

}  // namespace

HostPort _host_port_from_request(std::string_view host_header) {
  std::string_view header = trim(host_header);
  if (header.empty()) header = DEFAULT_HOST_HEADER;
  // An IPv6 literal has colons of its own; splitting inside it would leave "[" as the host.
  std::size_t colon = header.find(':');
  if (header.front() == '[') {
    // In "[::1]:9000" the bracket is at 4 and the search from there finds the colon at 5. For
    // "[::1]" it finds none, so the whole text is the host.
    const std::size_t bracket = header.find(']');
    if (bracket != std::string_view::npos) colon = header.find(':', bracket);
  }
  if (colon == std::string_view::npos) return {std::string(header), DEFAULT_VIEW_PORT};
  return {std::string(header.substr(0, colon)), parse_port(header.substr(colon + 1))};
}

}  // namespace ostrelws
