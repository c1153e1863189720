#pragma once
// Host and port under which a page reached the server; they form the absolute texture
// URLs of the snapshot.
#include <string>
#include <string_view>

namespace ostrelws {

inline constexpr std::string_view DEFAULT_HOST_HEADER = "127.0.0.1:8765";
inline constexpr int DEFAULT_VIEW_PORT = 8765;

struct HostPort {
  std::string host;
  int port = DEFAULT_VIEW_PORT;
};

// Splits a Host header at its first colon; a port that is not a decimal number in
// 0..65535 gives 8765, the host part is kept. A blank header counts as absent
// ("127.0.0.1:8765"). A bracketed IPv6 host ("[::1]:9000") keeps its brackets whole.
HostPort _host_port_from_request(std::string_view host_header);

}  // namespace ostrelws
